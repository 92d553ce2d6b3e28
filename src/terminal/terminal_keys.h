// What this terminal's keyboard sends, as the decoder needs to know it: the
// key strings its description lists, and the character set of its text.
#pragma once

#include "dialogue/key_decoder.h"

#include <string_view>
#include <vector>

namespace tbeam {

// The key strings of the terminal description curses has loaded: every
// string capability whose name begins with "k", the extended ones too, of
// two bytes at least, that begins with ESC, with a C1 byte (0x80-0x9f: the
// 8-bit CSI and SS3, ti928-8's "\x9f1\x9c"), with a printable character
// (hz1500's "~^L"), or with a control byte that is no key of the dialogue
// (Enter, Backspace, Ctrl-D, Ctrl-L), with a NUL as the terminal sends it;
// not Backspace, the keypad's Enter or the mouse (kbs, kent, kmous). The
// keypad's keys stand for the characters they show; any other key is
// ignored, and wins where a keypad key sends the same string.
std::vector<KnownKey> terminal_key_strings();
// Whether DEL is the Delete key rather than Backspace: where the
// description's Backspace (kbs) is ^H, its Delete (kdch1) is DEL, and the
// tty's erase character is not DEL (vt420pc, xterm-sco...).
bool del_is_delete(std::string_view backspace, std::string_view delete_key, unsigned char erase);
// The same for the description curses has loaded.
bool del_is_delete(unsigned char erase);

// The key a capability's string stands for: the keypad's character, or an
// ignored key.
Key key_of_capability(std::string_view name);

// The keyboard's character set from the locale's (LC_CTYPE must be set):
// ISO 8859-1 and -15 are read a byte a character, everything else as UTF-8.
Charset keyboard_charset();

}  // namespace tbeam
