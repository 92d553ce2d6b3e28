#include "format/number_entry.h"

#include <charconv>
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
    if (digits == 0) return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) normal += body[i++];
        if (take_digits() == 0) return std::nullopt;
    }
    if (i != body.size()) return std::nullopt;

    // Correctly rounded either way; from_chars is the quicker, strtof gives
    // the value of a decimal too small for a float (0 or a subnormal) where
    // from_chars only says it is out of range.
    const char* first_digit = normal.data() + (normal[0] == '+' ? 1 : 0);
    float value = 0.0f;
    const auto [end, error] = std::from_chars(first_digit, normal.data() + normal.size(), value);
    if (error == std::errc::result_out_of_range) value = std::strtof(normal.c_str(), nullptr);
    else if (error != std::errc() || end != normal.data() + normal.size()) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace tbeam
