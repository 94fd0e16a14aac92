/*
 * Holds the process-wide settings and bit tables and gives both their starting values. Until
 * init_defaults runs the tables are all zero; a later call discards changes made to the settings.
 */
#include "driver/settings.h"

#include "platform/process.h"

namespace ninepin {

run_settings settings;
bit_tables bits;

namespace {

void fill_bit_tables() {
  bits.fill_masks[31] = 1;
  bits.single_bit_masks[31] = 1;
  // Entry 30 becomes 3 and 2; entry 0 ends as 0xFFFFFFFF and 0x80000000.
  for (int n = 30; n >= 0; --n) {
    bits.fill_masks[n] = bits.fill_masks[n + 1] * 2 + 1;
    bits.single_bit_masks[n] = bits.single_bit_masks[n + 1] * 2;
  }
  bits.powers_of_two[0] = 1;
  for (int n = 1; n < 32; ++n) bits.powers_of_two[n] = bits.powers_of_two[n - 1] * 2;
  bits.low_bit_masks[0] = 0;
  // Needs powers_of_two filled first: entry 3 is 4 | 3 = 7.
  for (int n = 1; n <= 32; ++n) bits.low_bit_masks[n] = bits.powers_of_two[n - 1] | bits.low_bit_masks[n - 1];
}

void apply_environment(const char* name, std::string& setting) {
  if (auto value = environment_value(name)) setting = *value;
}

}  // namespace

void init_defaults() {
  fill_bit_tables();
  settings = run_settings{};
  settings.help_command = "type d:\\tex\\dvi.hlp";
  settings.input_directory = "d:\\tex\\inputs\\";
  settings.font_directory = "d:\\tex\\fonts\\";
  settings.font_formats = "PK-GF-PXL";
  settings.substitution_base_name = "texfonts";
  settings.substitution_extension = ".sub";
  // Follows the defaults, so an unset variable leaves its default standing.
  apply_environment("DVIHELP", settings.help_command);
  apply_environment("TEXINPUTS", settings.input_directory);
  apply_environment("TEXFONTS", settings.font_directory);
  apply_environment("FONTLIST", settings.font_formats);
}

}  // namespace ninepin
