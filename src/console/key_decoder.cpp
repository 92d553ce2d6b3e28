#include "console/key_decoder.h"

namespace tbeam {

namespace {

constexpr unsigned char esc = 0x1b;

Key character(char ch) { return {KeyKind::character, ch}; }

// Italian is written with an apostrophe after the letter where a keyboard
// or a printer has no accents: è -> e', È -> E'.
char unaccented(char32_t code)
{
    switch (code) {
    case U'à': return 'a';
    case U'è': case U'é': return 'e';
    case U'ì': return 'i';
    case U'ò': case U'ó': return 'o';
    case U'ù': return 'u';
    case U'À': return 'A';
    case U'È': case U'É': return 'E';
    case U'Ì': return 'I';
    case U'Ò': case U'Ó': return 'O';
    case U'Ù': return 'U';
    default: return 0;
    }
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::vector<Key>& out)
{
    for (char b : bytes) step(static_cast<unsigned char>(b), out);
}

void KeyDecoder::expire(std::vector<Key>& out)
{
    switch (state_) {
    case State::ground:
        return;
    case State::utf8:
        out.push_back({alt_ ? KeyKind::other : KeyKind::refused, 0});
        break;
    default:  // a lone ESC or a sequence cut short: nothing the program uses
        out.push_back({KeyKind::other, 0});
        break;
    }
    state_ = State::ground;
    alt_ = false;
}

void KeyDecoder::step(unsigned char b, std::vector<Key>& out)
{
    switch (state_) {
    case State::ground:
        start(b, out);
        return;
    case State::escape:
        if (b == '[') {
            state_ = State::csi;
        } else if (b == 'O') {
            state_ = State::ss3;
        } else if (b == esc) {
            // ESC ESC: Alt with a key that is itself a sequence; one key.
        } else if (b >= 0x80) {
            alt_ = true;
            begin_character(b, out);
        } else {
            state_ = State::ground;  // Alt+key
            out.push_back({KeyKind::other, 0});
        }
        return;
    case State::csi:
        if (b >= 0x20 && b <= 0x3f) return;  // parameters and intermediates
        state_ = State::ground;
        out.push_back({KeyKind::other, 0});
        // Anything but a final byte cuts the sequence short and starts anew.
        if (b < 0x40 || b > 0x7e) start(b, out);
        return;
    case State::ss3:
        state_ = State::ground;
        // The keypad's Enter in application mode.
        out.push_back({b == 'M' ? KeyKind::enter : KeyKind::other, 0});
        return;
    case State::utf8:
        if (b < low_ || b > high_) {
            // A character cut short: refused, and this byte starts anew.
            out.push_back({alt_ ? KeyKind::other : KeyKind::refused, 0});
            state_ = State::ground;
            alt_ = false;
            start(b, out);
            return;
        }
        code_ = (code_ << 6) | (b & 0x3f);
        low_ = 0x80;
        high_ = 0xbf;
        if (--needed_ == 0) end_character(out);
        return;
    }
}

void KeyDecoder::start(unsigned char b, std::vector<Key>& out)
{
    if (b >= 0x20 && b <= 0x7e) {
        out.push_back(character(static_cast<char>(b)));
        return;
    }
    switch (b) {
    case esc:
        state_ = State::escape;
        return;
    case 0x7f:
    case 0x08:
        out.push_back({KeyKind::backspace, 0});
        return;
    case '\r':
    case '\n':
        out.push_back({KeyKind::enter, 0});
        return;
    case 0x04:  // Ctrl-D
        out.push_back({KeyKind::end_of_file, 0});
        return;
    case 0x0c:  // Ctrl-L
        out.push_back({KeyKind::redraw, 0});
        return;
    default:
        if (b < 0x80) {
            out.push_back({KeyKind::other, 0});  // any other control key
        } else {
            begin_character(b, out);
        }
        return;
    }
}

// The lead byte of a UTF-8 character: how many bytes follow, and the range
// of the first of them, which rules out overlong forms, surrogates and
// code points past U+10FFFF.
void KeyDecoder::begin_character(unsigned char lead, std::vector<Key>& out)
{
    low_ = 0x80;
    high_ = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        needed_ = 1;
        code_ = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        needed_ = 2;
        code_ = lead & 0x0f;
        if (lead == 0xe0) low_ = 0xa0;
        if (lead == 0xed) high_ = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        needed_ = 3;
        code_ = lead & 0x07;
        if (lead == 0xf0) low_ = 0x90;
        if (lead == 0xf4) high_ = 0x8f;
    } else {
        out.push_back({alt_ ? KeyKind::other : KeyKind::refused, 0});
        state_ = State::ground;
        alt_ = false;
        return;
    }
    state_ = State::utf8;
}

void KeyDecoder::end_character(std::vector<Key>& out)
{
    state_ = State::ground;
    if (alt_) {
        alt_ = false;
        out.push_back({KeyKind::other, 0});
        return;
    }
    if (const char letter = unaccented(code_)) {
        out.push_back(character(letter));
        out.push_back(character('\''));
        return;
    }
    out.push_back({KeyKind::refused, 0});
}

}  // namespace tbeam
