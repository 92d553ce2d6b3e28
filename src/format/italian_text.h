// Italian as a keyboard or a printer without accents writes it: the
// accented letter as the plain letter and an apostrophe.
#pragma once

#include <string>
#include <string_view>

namespace tbeam {

// The plain letter for à è é ì ò ó ù and their capitals (the same code
// points in Unicode and in ISO 8859-1 and -15); 0 for anything else.
char unaccented(char32_t code);

// A text as the keyboard would have typed it: printable ASCII kept, the
// accented letters as letter and apostrophe, a line break or a tab as a
// blank, any other character (and any byte that is not UTF-8) left out;
// blanks around trimmed.
std::string as_typed(std::string_view utf8);

}  // namespace tbeam
