// The switch reader's dimensions, called directly: the strings of -x and -y.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/messages.h"
#include "printer/device.h"
#include "switches/dimensions.h"
#include "switches/options.h"
#include "test_support.h"

namespace ninepin {
namespace {

using namespace ninepin::testing;

// --- dimension strings ---

struct dimension_case {
  // Passed to parse_dimension() whole, and shown when a check on it fails.
  const char* text;
  // The expected size, left as an expression where a unit is not a round part of an inch: 6pc is
  // 72pt, so 72.0 / 72.27.
  double inches;
};

// Covers upper, lower and mixed case, signs, leading zeros and a missing part on either side of
// the point. A unit without digits counts as zero.
TEST(dimensions, NineUnitsInAnyCase) {
  const dimension_case cases[] = {
      {"1in", 1.0},
      {"2.54cm", 1.0},
      {"72.27pt", 1.0},
      {"72bp", 1.0},
      {"1cc", 0.1776685169020093},
      {"12dd", 12 * 0.014805709741834108},
      {"1157dd", 1157 * 0.014805709741834108},
      {"25.4mm", 1.0},
      {"6pc", 72.0 / 72.27},
      {"4736286.72sp", 1.0},
      {"65536sp", 1.0 / 72.27},
      {"25.4MM", 1.0},
      {"1IN", 1.0},
      {"1In", 1.0},
      {"3Cm", 3.0 / 2.54},
      {"10PT", 10.0 / 72.27},
      {"36Bp", 0.5},
      {"2CC", 2 * 0.1776685169020093},
      {"1Dd", 0.014805709741834108},
      {"1PC", 12.0 / 72.27},
      {"1SP", 1.0 / 4736286.72},
      {"-0.5in", -0.5},
      {"+3cm", 3.0 / 2.54},
      {"-72bp", -1.0},
      {"1.in", 1.0},
      {".5in", 0.5},
      {"in", 0.0},
      {"-in", 0.0},
      {"0.125in", 0.125},
      {"007in", 7.0},
      {"1.01in", 1.01},
  };
  for (const dimension_case& c : cases) {
    // The ASSERT below ends the test at the first refused string, since an empty optional must not
    // be dereferenced.
    const std::optional<double> inches = parse_dimension(c.text);
    ASSERT_TRUE(inches) << c.text;
    // Equal within four units in the last place, so rounding in the conversion does not matter.
    EXPECT_DOUBLE_EQ(*inches, c.inches) << c.text;
  }
}

std::string dimension_message(const std::string& text) {
  return "inch():  Unrecognized dimension string [" + text +
         "];\nexpected one of bp, cc, cm, dd, in, mm, pc, pt or sp\n";
}

// parse_dimension() gives nothing for them, and -x and -y refuse them with the dimension message and without
// the usage.
TEST(dimensions, AnythingButOneOfTheUnitsIsRefused) {
  // Several entries start with a valid dimension, such as "1inch" and "1in\t", so the whole string
  // has to match.
  const char* refused[] = {"1",      "1 in",  "1inch", "1e2in",   "",     "in ",   " 1in",   "--1in",
                           "1.5.in", "1,5in", "1i n",  "1km",     "1px",  "1ex",   "1em",    "1true",
                           "+-1in",  "1 ",    "1i",    "1.0e0cm", "cmcm", "1in\t", "1\xe9n", "1inin"};
  for (const char* text : refused) {
    EXPECT_EQ(parse_dimension(text), std::nullopt) << text;
    for (const char* letter : {"-x", "-Y"}) {
      // A new reading for each attempt, so nothing carries over from the one before.
      switch_reading reading(built_in_settings(), epson_9pin_60x72);
      try {
        // With the empty string this is the bare switch "-x", which must be refused as well.
        apply_switch(reading, letter + std::string(text));
        ADD_FAILURE() << letter << text << " was taken";
      } catch (const switch_refusal& refusal) {
        // Reporter and reason are compared joined, so where the text is split between them is not
        // tested.
        EXPECT_EQ(std::string(refusal.reporter) + refusal.reason, dimension_message(text)) << text;
        EXPECT_FALSE(refusal.after_usage) << text;
      }
    }
  }
}

}  // namespace
}  // namespace ninepin
