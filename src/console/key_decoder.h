// The bytes a keyboard sends, turned into keys: escape sequences as one
// ignored key each, UTF-8 as one character a key, the accented Italian
// letters as the plain letter and an apostrophe. No I/O: the terminal feeds
// it what it reads, tests feed it what they like.
#pragma once

#include "console/terminal.h"

#include <string_view>
#include <vector>

namespace tbeam {

class KeyDecoder {
public:
    // Appends to `out` the keys that these bytes complete.
    void feed(std::string_view bytes, std::vector<Key>& out);
    // The bytes so far begin a longer key (ESC, a sequence, a character cut
    // short): the rest should follow within the escape delay.
    bool incomplete() const { return state_ != State::ground; }
    // Nothing more came in time: what was begun ends as it stands.
    void expire(std::vector<Key>& out);

private:
    enum class State { ground, escape, csi, ss3, utf8 };

    void step(unsigned char byte, std::vector<Key>& out);
    void start(unsigned char byte, std::vector<Key>& out);
    void begin_character(unsigned char lead, std::vector<Key>& out);
    void end_character(std::vector<Key>& out);

    State state_ = State::ground;
    bool alt_ = false;            // the character was typed with Alt (ESC first)
    char32_t code_ = 0;           // the character being assembled
    int needed_ = 0;              // continuation bytes still to come
    unsigned char low_ = 0x80;    // the range the next continuation byte must lie in
    unsigned char high_ = 0xbf;
};

}  // namespace tbeam
