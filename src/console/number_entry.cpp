/*
 * Checks typed text against a small decimal grammar while copying the accepted characters into a
 * second string, which goes to strtof only once the whole text has matched. Blank text counts as
 * zero; text that breaks the grammar or overflows a float gives nothing.
 */
#include "console/number_entry.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace tbeam {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<float> parse_number(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return 0.0f;
    const std::size_t last = text.find_last_not_of(' ');
    const std::string_view body = text.substr(first, last - first + 1);

    // Check the grammar here: strtof alone would also take hexadecimal,
    // "inf", "nan" and the locale's own decimal point.
    std::string normal;
    std::size_t i = 0;
    auto take_digits = [&] {
        std::size_t n = 0;
        while (i < body.size() && is_digit(body[i])) {
            normal += body[i++];
            ++n;
        }
        return n;
    };
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) normal += body[i++];
    std::size_t digits = take_digits();
    if (i < body.size() && (body[i] == '.' || body[i] == ',')) {
        normal += '.';
        ++i;
        digits += take_digits();
    }
    // Digits on both sides of the point count together, so "5." and ",5" pass while "-" or "."
    // alone is refused.
    if (digits == 0) return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) normal += body[i++];
        if (take_digits() == 0) return std::nullopt;
    }
    if (i != body.size()) return std::nullopt;

    const float value = std::strtof(normal.c_str(), nullptr);
    // "1e39" fits the grammar but overflows to infinity, so it is refused here.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace tbeam
