// Reading one line typed at the cursor, echoed on the screen.
#pragma once

#include "dialogue/screen.h"
#include "dialogue/interfaces/terminal.h"

#include <string>

namespace tbeam {

// Printable characters are echoed; Backspace takes back the last one; a
// character that would land on the last column is refused with the bell;
// Enter ends the line. The cursor is left right after the typed text.
// Throws InputClosed when the keyboard ends (Ctrl-D on an empty line).
std::string read_line(Screen& screen, Terminal& terminal);

// Blanks `length` cells from (row, col) and puts the cursor there.
void erase_entry(Screen& screen, int row, int col, std::size_t length);

}  // namespace tbeam
