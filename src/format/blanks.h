// A text without the blanks at its ends: a figure out of its field, a
// column's name, a beam's identifier as typed.
#pragma once

#include <string_view>

namespace tbeam {

inline std::string_view trimmed(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace tbeam
