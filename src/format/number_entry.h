// What a numeric entry typed at the keyboard means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tbeam {

// Blanks around are ignored; an optional sign, digits with '.' or ',' as the
// decimal point, an optional exponent. The empty entry is 0. The decimal is
// rounded once, straight to single precision. Anything else, or a value not
// finite in single precision, gives nothing.
std::optional<float> parse_number(std::string_view text);

// A decimal of `digits` digits, whose value as an integer is `value`, with
// `decimals` of them after the point: its digits over an exact power of
// ten, rounded once, which is the float nearest to it. Nothing when it is
// too long for that (more than 7 digits, or 10 decimals).
std::optional<float> short_decimal(std::uint32_t value, std::size_t digits, std::size_t decimals, bool negative);
inline constexpr std::size_t short_decimal_digits = 7;

}  // namespace tbeam
