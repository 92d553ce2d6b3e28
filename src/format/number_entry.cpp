#include "format/number_entry.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace tbeam {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal of at most this many digits, as nearly every entry and cell
// is, has an integer part below 2^24: exact in a float.
constexpr std::size_t exact_digits = short_decimal_digits;
// The powers of ten a float holds exactly: 10^10 is 2^10 * 5^10, and 5^10
// is below 2^24; 5^11 is not.
constexpr float exact_powers_of_ten[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

}  // namespace

std::optional<float> short_decimal(std::uint32_t value, std::size_t digits, std::size_t decimals, bool negative)
{
    if (digits > exact_digits || decimals >= std::size(exact_powers_of_ten)) return std::nullopt;
    const float v = static_cast<float>(value) / exact_powers_of_ten[decimals];
    return negative ? -v : v;
}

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
    // Every digit read, and the first few as one integer.
    std::size_t digits = 0;
    std::uint32_t digit_value = 0;
    auto take_digits = [&] {
        const std::size_t start = i;
        for (; i < body.size() && is_digit(body[i]); ++i) {
            if (digits++ < exact_digits) digit_value = 10 * digit_value + static_cast<std::uint32_t>(body[i] - '0');
        }
        return i - start;
    };
    const bool negative = !body.empty() && body[0] == '-';
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    take_digits();
    std::size_t decimals = 0;
    if (i < body.size() && (body[i] == '.' || body[i] == ',')) {
        if (body[i] == ',') comma = i;
        ++i;
        decimals = take_digits();
    }
    if (digits == 0) return std::nullopt;
    bool exponent = false;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        if (take_digits() == 0) return std::nullopt;
    }
    if (i != body.size()) return std::nullopt;

    // A short decimal is its digits, exact, over an exact power of ten: one
    // division, rounded once, which is the float nearest the decimal, as
    // from_chars would give it.
    if (!exponent) {
        if (const auto value = short_decimal(digit_value, digits, decimals, negative)) return value;
    }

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
