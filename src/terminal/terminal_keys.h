// What this terminal's keyboard sends, as the decoder needs to know it: the
// key strings its description lists, and the character set of its text.
#pragma once

#include "dialogue/key_decoder.h"

#include <string_view>
#include <vector>

namespace tbeam {

// The key strings of the terminal description curses has loaded: every
// string capability whose name begins with "k", the extended ones too,
// that begins with ESC, 0x9b or 0x8f, or with a control byte that is no key
// of the dialogue (Enter, Backspace, Ctrl-D, Ctrl-L), with a NUL as the
// terminal sends it; not Backspace, the keypad's Enter or the mouse (kbs,
// kent, kmous), and no single control byte, which are keys of their own. The keypad's keys stand for the characters they show; any
// other key is ignored, and wins where a keypad key sends the same string.
std::vector<KnownKey> terminal_key_strings();

// The key a capability's string stands for: the keypad's character, or an
// ignored key.
Key key_of_capability(std::string_view name);

// The keyboard's character set from the locale's (LC_CTYPE must be set):
// ISO 8859-1 and -15 are read a byte a character, everything else as UTF-8.
Charset keyboard_charset();

}  // namespace tbeam
