/*
 * Reduces a colour text to one grey level. parse_colour takes the first word as the model and has
 * colour_values read the rest, which must be exactly as many numbers as the model needs; a lone
 * word that is no model is looked up by named in its cmyk table. The gray model passes its value
 * through, and the other forms end in grey_of_rgb or grey_of_cmyk. A text that fails on the way
 * gives nothing, and no state is kept between calls.
 */
#include "page/colour.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "page/specials.h"

namespace ninepin {

namespace {

struct named_colour {
  std::string_view name;
  std::array<double, 4> cmyk;
};

// A colour value: a number, held to 0..1 as PostScript's colour operators hold it.
std::optional<double> colour_value(std::string_view word) {
  // The whole word must be a number, so "0.5x" is refused though from_chars reads its start.
  // from_chars also accepts "nan" and "inf", hence the isfinite test: clamp would let a NaN
  // through. Finite values out of range are pulled in, so 1.5 becomes 1 and -0.2 becomes 0.
  double value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return std::clamp(value, 0.0, 1.0);
}

template <std::size_t n>
std::optional<std::array<double, n>> colour_values(const std::vector<std::string_view>& words) {
  // The model's own word is counted too: "rgb 1 0 0" is four words for n = 3. A missing or surplus
  // value refuses the colour as a whole.
  if (words.size() != n + 1) return std::nullopt;
  std::array<double, n> values{};
  for (std::size_t i = 0; i < n; ++i) {
    const std::optional<double> value = colour_value(words[i + 1]);
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  return values;
}

// The match is exact, capitals included, so "Gray" is found here while "gray" is a model in
// parse_colour. Maroon, for example, sums to 0.59 * 0.87 + 0.11 * 0.68 + 0.32 = 0.9081 and gives
// grey 0.0919.
std::optional<grey_level> named(std::string_view name) {
  // The named colours of dvipsnam.def, all given there in cmyk.
  constexpr std::array<named_colour, 68> named_colours{{
      {"GreenYellow", {0.15, 0, 0.69, 0}},
      {"Yellow", {0, 0, 1, 0}},
      {"Goldenrod", {0, 0.10, 0.84, 0}},
      {"Dandelion", {0, 0.29, 0.84, 0}},
      {"Apricot", {0, 0.32, 0.52, 0}},
      {"Peach", {0, 0.50, 0.70, 0}},
      {"Melon", {0, 0.46, 0.50, 0}},
      {"YellowOrange", {0, 0.42, 1, 0}},
      {"Orange", {0, 0.61, 0.87, 0}},
      {"BurntOrange", {0, 0.51, 1, 0}},
      {"Bittersweet", {0, 0.75, 1, 0.24}},
      {"RedOrange", {0, 0.77, 0.87, 0}},
      {"Mahogany", {0, 0.85, 0.87, 0.35}},
      {"Maroon", {0, 0.87, 0.68, 0.32}},
      {"BrickRed", {0, 0.89, 0.94, 0.28}},
      {"Red", {0, 1, 1, 0}},
      {"OrangeRed", {0, 1, 0.50, 0}},
      {"RubineRed", {0, 1, 0.13, 0}},
      {"WildStrawberry", {0, 0.96, 0.39, 0}},
      {"Salmon", {0, 0.53, 0.38, 0}},
      {"CarnationPink", {0, 0.63, 0, 0}},
      {"Magenta", {0, 1, 0, 0}},
      {"VioletRed", {0, 0.81, 0, 0}},
      {"Rhodamine", {0, 0.82, 0, 0}},
      {"Mulberry", {0.34, 0.90, 0, 0.02}},
      {"RedViolet", {0.07, 0.90, 0, 0.34}},
      {"Fuchsia", {0.47, 0.91, 0, 0.08}},
      {"Lavender", {0, 0.48, 0, 0}},
      {"Thistle", {0.12, 0.59, 0, 0}},
      {"Orchid", {0.32, 0.64, 0, 0}},
      {"DarkOrchid", {0.40, 0.80, 0.20, 0}},
      {"Purple", {0.45, 0.86, 0, 0}},
      {"Plum", {0.50, 1, 0, 0}},
      {"Violet", {0.79, 0.88, 0, 0}},
      {"RoyalPurple", {0.75, 0.90, 0, 0}},
      {"BlueViolet", {0.86, 0.91, 0, 0.04}},
      {"Periwinkle", {0.57, 0.55, 0, 0}},
      {"CadetBlue", {0.62, 0.57, 0.23, 0}},
      {"CornflowerBlue", {0.65, 0.13, 0, 0}},
      {"MidnightBlue", {0.98, 0.13, 0, 0.43}},
      {"NavyBlue", {0.94, 0.54, 0, 0}},
      {"RoyalBlue", {1, 0.50, 0, 0}},
      {"Blue", {1, 1, 0, 0}},
      {"Cerulean", {0.94, 0.11, 0, 0}},
      {"Cyan", {1, 0, 0, 0}},
      {"ProcessBlue", {0.96, 0, 0, 0}},
      {"SkyBlue", {0.62, 0, 0.12, 0}},
      {"Turquoise", {0.85, 0, 0.20, 0}},
      {"TealBlue", {0.86, 0, 0.34, 0.02}},
      {"Aquamarine", {0.82, 0, 0.30, 0}},
      {"BlueGreen", {0.85, 0, 0.33, 0}},
      {"Emerald", {1, 0, 0.50, 0}},
      {"JungleGreen", {0.99, 0, 0.52, 0}},
      {"SeaGreen", {0.69, 0, 0.50, 0}},
      {"Green", {1, 0, 1, 0}},
      {"ForestGreen", {0.91, 0, 0.88, 0.12}},
      {"PineGreen", {0.92, 0, 0.59, 0.25}},
      {"LimeGreen", {0.50, 0, 1, 0}},
      {"YellowGreen", {0.44, 0, 0.74, 0}},
      {"SpringGreen", {0.26, 0, 0.76, 0}},
      {"OliveGreen", {0.64, 0, 0.95, 0.40}},
      {"RawSienna", {0, 0.72, 1, 0.45}},
      {"Sepia", {0, 0.83, 1, 0.70}},
      {"Brown", {0, 0.81, 1, 0.60}},
      {"Tan", {0.14, 0.42, 0.56, 0}},
      {"Gray", {0, 0, 0, 0.50}},
      {"Black", {0, 0, 0, 1}},
      {"White", {0, 0, 0, 0}},
  }};
  for (const named_colour& colour : named_colours)
    if (colour.name == name) {
      const auto& [c, m, y, k] = colour.cmyk;
      return grey_of_cmyk(c, m, y, k);
    }
  return std::nullopt;
}

}  // namespace

grey_level grey_of_rgb(double red, double green, double blue) {
  // The weights add up to 1, so equal parts of red, green and blue keep their own level. Pure red
  // gives 0.3 and counts as darker than middle_grey, pure green gives 0.59 and does not.
  return std::clamp(0.3 * red + 0.59 * green + 0.11 * blue, 0.0, 1.0);
}

grey_level grey_of_cmyk(double cyan, double magenta, double yellow, double key) {
  // Inks add darkness, and the sum is capped at 1 so that overlapping inks cannot go below black:
  // 1 1 1 1 sums to 2 and gives 0. Nothing caps the other end, so the inks must not be negative;
  // colour_value and the table keep to that.
  return 1.0 - std::min(1.0, 0.3 * cyan + 0.59 * magenta + 0.11 * yellow + key);
}

grey_level grey_of_hsb(double hue, double saturation, double brightness) {
  // The hue circle in six sectors, as PostScript's sethsbcolor turns it into red, green and blue.
  const double h = (hue >= 1.0 ? 0.0 : hue) * 6.0;
  // Hue 1 was turned into 0 above because it would land in sector 6, the default case, with f = 0,
  // and come out as (v, p, v) instead of red's (v, p, p).
  const int sector = static_cast<int>(h);
  const double f = h - sector;
  // Within a sector one part stays at v, one at p, and the third moves between them: q falls as f
  // grows, t rises. Hue 0.5 with full saturation and brightness gives h = 3, f = 0, p = 0 and q =
  // 1, so red 0, green 1, blue 1 and grey 0.7.
  const double p = brightness * (1 - saturation), q = brightness * (1 - saturation * f),
               t = brightness * (1 - saturation * (1 - f));
  const double v = brightness;
  switch (sector) {
    case 0:
      return grey_of_rgb(v, t, p);
    case 1:
      return grey_of_rgb(q, v, p);
    case 2:
      return grey_of_rgb(p, v, t);
    case 3:
      return grey_of_rgb(p, q, v);
    case 4:
      return grey_of_rgb(t, p, v);
    default:
      return grey_of_rgb(v, p, q);
  }
}

std::optional<grey_level> parse_colour(std::string_view text) {
  const std::vector<std::string_view> words = split_words(text);
  if (words.empty()) return std::nullopt;
  const std::string_view model = words[0];
  if (model == "rgb") {
    if (auto v = colour_values<3>(words)) return grey_of_rgb((*v)[0], (*v)[1], (*v)[2]);
  } else if (model == "cmyk") {
    if (auto v = colour_values<4>(words)) return grey_of_cmyk((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
  } else if (model == "gray") {
    if (auto v = colour_values<1>(words)) return (*v)[0];
  } else if (model == "hsb") {
    if (auto v = colour_values<3>(words)) return grey_of_hsb((*v)[0], (*v)[1], (*v)[2]);
  } else if (words.size() == 1) {
    // A known model with bad values never gets here: it drops out of its own branch to the final
    // return.
    return named(model);
  }
  return std::nullopt;
}

}  // namespace ninepin
