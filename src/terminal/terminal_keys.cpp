#include "terminal/terminal_keys.h"

// For the description's capabilities only: nothing here draws.
#include <curses.h>
#include <term.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <langinfo.h>
#include <string>

namespace tbeam {

namespace {

struct KeypadKey {
    std::string_view capability;
    char shows;
};

// The numeric keypad by its capabilities: the corners and the centre of
// the standard ones, the rest as xterm's descriptions name them.
constexpr std::array<KeypadKey, 21> keypad_keys{{
    {"ka1", '7'}, {"ka3", '9'}, {"kb2", '5'}, {"kc1", '1'}, {"kc3", '3'},
    {"kpZRO", '0'}, {"kp1", '1'}, {"kp2", '2'}, {"kp3", '3'}, {"kp4", '4'}, {"kp5", '5'},
    {"kp6", '6'}, {"kp7", '7'}, {"kp8", '8'}, {"kp9", '9'},
    {"kpDOT", '.'}, {"kpCMA", ','}, {"kpADD", '+'}, {"kpSUB", '-'}, {"kpMUL", '*'}, {"kpDIV", '/'},
}};

// A key string the decoder takes whole: one that begins with ESC or an
// 8-bit CSI or SS3, or with a control byte that is no key of the dialogue
// (Enter, Backspace, Ctrl-D and Ctrl-L keep their meaning), of two bytes
// at least.
bool begins_a_sequence(std::string_view s)
{
    if (s.size() < 2) return false;
    const auto first = static_cast<unsigned char>(s[0]);
    // ESC, a C1 control (which never begins a UTF-8 character), or a
    // printable character the key string's rest follows.
    if (first == 0x1b || (first >= 0x80 && first <= 0x9f) || (first >= 0x20 && first <= 0x7e)) return true;
    constexpr std::string_view dialogue_keys = "\r\n\x08\x04\x0c";
    return first < 0x20 && dialogue_keys.find(static_cast<char>(first)) == std::string_view::npos;
}

// The string as the terminal sends it: terminfo writes a NUL as \200.
std::string sent(const char* value)
{
    std::string s(value);
    for (char& c : s) {
        if (static_cast<unsigned char>(c) == 0x80) c = '\0';
    }
    return s;
}

}  // namespace

Key key_of_capability(std::string_view name)
{
    for (const KeypadKey& k : keypad_keys) {
        if (k.capability == name) return {KeyKind::character, k.shows};
    }
    return {KeyKind::other, 0};
}

std::vector<KnownKey> terminal_key_strings()
{
    std::vector<KnownKey> keys;
    if (cur_term == nullptr) return keys;
    // The description as ncurses holds it, read only: the standard strings
    // first, then the extended ones, whose names follow the extended
    // booleans' and numbers' in ext_Names.
    const TERMTYPE& type = cur_term->type;
    const unsigned standard = static_cast<unsigned>(type.num_Strings - type.ext_Strings);
    for (unsigned i = 0; i < type.num_Strings; ++i) {
        const char* name = i < standard ? strnames[i]
                                        : type.ext_Names[i - standard + type.ext_Booleans + type.ext_Numbers];
        const char* value = type.Strings[i];
        if (name == nullptr || name[0] != 'k' || value == nullptr || value == reinterpret_cast<const char*>(-1)) continue;
        if (std::strcmp(name, "kbs") == 0 || std::strcmp(name, "kent") == 0 || std::strcmp(name, "kmous") == 0) continue;
        const std::string bytes = sent(value);
        if (!begins_a_sequence(bytes)) continue;
        keys.push_back({bytes, key_of_capability(name)});
    }
    // A string that is also an editing or function key's is that key: it
    // must never type a digit.
    std::stable_sort(keys.begin(), keys.end(), [](const KnownKey& a, const KnownKey& b) {
        return a.bytes != b.bytes ? a.bytes < b.bytes : a.key.kind == KeyKind::other && b.key.kind != KeyKind::other;
    });
    keys.erase(std::unique(keys.begin(), keys.end(), [](const KnownKey& a, const KnownKey& b) { return a.bytes == b.bytes; }),
               keys.end());
    return keys;
}

bool del_is_delete(std::string_view backspace, std::string_view delete_key, unsigned char erase)
{
    return backspace == "\x08" && delete_key == "\x7f" && erase != 0x7f;
}

bool del_is_delete(unsigned char erase)
{
    auto text = [](const char* value) {
        return value != nullptr && value != reinterpret_cast<const char*>(-1) ? std::string_view(value) : std::string_view();
    };
    return cur_term != nullptr && del_is_delete(text(key_backspace), text(key_dc), erase);
}

Charset keyboard_charset()
{
    const std::string_view codeset = nl_langinfo(CODESET);
    return codeset == "ISO-8859-1" || codeset == "ISO-8859-15" ? Charset::latin1 : Charset::utf8;
}

}  // namespace tbeam
