// The bytes a keyboard sends, turned into keys: escape sequences as one
// ignored key each, the numeric keypad as the characters it shows, text as
// one character a key in the locale's character set, the accented Italian
// letters as the plain letter and an apostrophe. No I/O: the terminal feeds
// it what it reads and the key strings its description lists; tests feed
// it what they like.
#pragma once

#include "dialogue/interfaces/terminal.h"

#include <string>
#include <string_view>
#include <vector>

namespace tbeam {

// How the keyboard's text is encoded: UTF-8 (and every character set but
// the two below), or one byte a character in ISO 8859-1 or -15, where the
// bytes 0x9b and 0x8f also begin sequences.
enum class Charset { utf8, latin1 };

// A key string a terminal's description lists, and the key it stands for:
// an ignored one, or for the numeric keypad the character it shows.
struct KnownKey {
    std::string bytes;
    Key key;
};

class KeyDecoder {
public:
    explicit KeyDecoder(Charset charset = Charset::utf8, std::vector<KnownKey> known = {});

    // Appends to `out` the keys that these bytes complete.
    void feed(std::string_view bytes, std::vector<Key>& out);
    // The bytes so far begin a longer key (ESC, a sequence, a character cut
    // short): the rest should follow within the escape delay.
    bool incomplete() const { return !pending_.empty() || needed_ > 0; }
    // Nothing more came in time: what was begun is ignored whole, or ends as
    // the longest key it already made, what followed that typed.
    void expire(std::vector<Key>& out);

private:
    void step(unsigned char byte, std::vector<Key>& out);
    void start(unsigned char byte, std::vector<Key>& out);
    // A byte that begins no key string: the dialogue's control keys, text.
    void start_alone(unsigned char byte, std::vector<Key>& out);
    void resolve(std::vector<Key>& out);
    void begin_character(unsigned char lead, std::vector<Key>& out);
    void continue_character(unsigned char byte, std::vector<Key>& out);
    void end_character(std::vector<Key>& out);
    bool starts_sequence(unsigned char byte) const;
    const KnownKey* known_exactly(std::string_view bytes) const;
    bool known_longer(std::string_view bytes) const;

    Charset charset_;
    std::vector<KnownKey> known_;  // sorted by bytes

    // A sequence being read, and the longest key it already makes.
    std::string pending_;
    std::size_t best_length_ = 0;
    Key best_key_{};

    // A UTF-8 character being read.
    bool alt_ = false;            // typed with Alt (ESC first)
    char32_t code_ = 0;
    int needed_ = 0;              // continuation bytes still to come
    unsigned char low_ = 0x80;    // the range the next continuation byte must lie in
    unsigned char high_ = 0xbf;
};

}  // namespace tbeam
