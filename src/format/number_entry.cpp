#include "format/number_entry.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
    std::size_t i = 0;
    std::size_t comma = std::string_view::npos;
    auto take_digits = [&] {
        const std::size_t start = i;
        while (i < body.size() && is_digit(body[i])) ++i;
        return i - start;
    };
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    std::size_t digits = take_digits();
    if (i < body.size() && (body[i] == '.' || body[i] == ',')) {
        if (body[i] == ',') comma = i;
        ++i;
        digits += take_digits();
    }
    if (digits == 0) return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        if (take_digits() == 0) return std::nullopt;
    }
    if (i != body.size()) return std::nullopt;

    // The decimal comma as a point, in a copy only where there is one; a
    // leading + is the grammar's, not from_chars's.
    const std::string_view number = body.substr(body[0] == '+' ? 1 : 0);
    char copy[64];
    std::string long_copy;
    const char* start = number.data();
    if (comma != std::string_view::npos) {
        char* writable = copy;
        if (number.size() > sizeof copy) {
            long_copy.assign(number);
            writable = long_copy.data();
        } else {
            std::memcpy(copy, number.data(), number.size());
        }
        writable[comma - (body.size() - number.size())] = '.';
        start = writable;
    }
    const char* const stop = start + number.size();
    // Correctly rounded either way; from_chars is the quicker, strtof gives
    // the value of a decimal too small for a float (0 or a subnormal) where
    // from_chars only says it is out of range.
    float value = 0.0f;
    const auto [end, error] = std::from_chars(start, stop, value);
    if (error == std::errc::result_out_of_range) {
        value = std::strtof(std::string(start, stop).c_str(), nullptr);
    } else if (error != std::errc() || end != stop) {
        return std::nullopt;
    }
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace tbeam
