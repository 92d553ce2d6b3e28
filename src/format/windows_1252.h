// Windows-1252, the character set of old spreadsheets' tables and of the
// standard PDF fonts (which PDF calls WinAnsi): to and from UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tbeam {

// Every byte as its character; the five codes the set leaves undefined as
// U+FFFD.
std::string windows_1252_to_utf8(std::string_view bytes);

// A UTF-8 text in the set, for a page: every character the set has as its
// byte, a tab or a line break as a blank, any other character (and any
// byte that is not UTF-8) as '?'.
std::string utf8_to_windows_1252(std::string_view utf8);

}  // namespace tbeam
