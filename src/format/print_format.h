// How numbers are written on the screen and on the printer.
#pragma once

#include <string>
#include <string_view>

namespace tbeam {

// A value that cannot be computed is shown as this, never as digits.
inline constexpr std::string_view not_available = "n.d.";

// Free format: a sign position (blank or "-"), the magnitude in at most seven
// significant digits, one trailing blank: " 2.5 ", "-155.2774 ", " 1E-05 ".
std::string free_format(float value);

// A figure with so many decimals, rounded half away from zero, with the
// point: "85.0", "0.87".
std::string fixed_decimals(double value, int decimals);
// A ratio with two decimals: "0.87".
std::string two_decimals(float value);

// A number through a picture such as "SIGMA Af' = #####": the text before
// the first '#' unchanged, then the value rounded half away from zero to the
// picture's decimals and right-aligned in its '#' and '.' positions. A value
// too wide is written whole.
std::string picture(std::string_view pic, float value);

// The pictures of the five results, as the screen shows them; the page
// writes the same figures.
namespace result_picture {
inline constexpr std::string_view x = "X = ##.#";
inline constexpr std::string_view sigma_cls = "SIGMA cls = ###.#";
inline constexpr std::string_view tau_cls = "Tau cls   = ##.#";
inline constexpr std::string_view sigma_af_prime = "SIGMA Af' = #####";
inline constexpr std::string_view sigma_af = "SIGMA Af  = ####";
// In N/mm2, one decimal more: the same figures a tenth the size.
inline constexpr std::string_view sigma_cls_si = "SIGMA cls = ###.##";
inline constexpr std::string_view tau_cls_si = "Tau cls   = ##.##";
inline constexpr std::string_view sigma_af_prime_si = "SIGMA Af' = ####.#";
inline constexpr std::string_view sigma_af_si = "SIGMA Af  = ####.#";
}  // namespace result_picture

// Nearest whole number, half-way values away from zero (2.5 -> 3, -2.5 -> -3).
float round_half_away(float value);

// The whole number a figure is cut to on a dot-matrix sheet: toward zero,
// in single precision, safe for huge and non-finite values.
float whole(float value);

// The shortest decimal that reads back as the same single-precision value
// ("5.2379", "1e-05"), with `decimal_mark` for its point; "n.d." for a
// value that is not finite. For a table of figures to be read again.
std::string shortest(float value, char decimal_mark = '.');
// The same, appended to `out`.
void append_shortest(std::string& out, float value, char decimal_mark = '.');

// Print zones: 14 columns wide, starting at columns 1, 15, 29, ...
inline constexpr int print_zone_width = 14;
// The first zone start strictly after column `col` (1-based).
int next_zone_column(int col);

// Whether `text` is a date as the page's foot writes one, DD/MM/YYYY, and
// a real day ("29/02/2027" is none).
bool is_date(std::string_view text);
// Today's date in the local time zone, as DD/MM/YYYY.
std::string today();

}  // namespace tbeam
