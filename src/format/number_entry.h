// What a numeric entry typed at the keyboard means.
#pragma once

#include <optional>
#include <string_view>

namespace tbeam {

// Blanks around are ignored; an optional sign, digits with '.' or ',' as the
// decimal point, an optional exponent. The empty entry is 0. The decimal is
// rounded once, straight to single precision. Anything else, or a value not
// finite in single precision, gives nothing.
std::optional<float> parse_number(std::string_view text);

}  // namespace tbeam
