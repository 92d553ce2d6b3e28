// UTF-8 as the standard has it, for every reader of the program (the
// keyboard's and the tables'): a lead byte says how many continuation
// bytes follow, and the range the first of them must lie in, which rules
// out overlong forms, surrogates and code points past U+10FFFF.
#pragma once

#include <cstddef>
#include <string_view>

namespace tbeam {

struct Utf8Lead {
    int continuations = 0;    // 0: no lead byte of a character of two bytes or more
    unsigned char low = 0x80;  // the range of the first continuation byte
    unsigned char high = 0xbf;
    unsigned char bits = 0;    // the code point's bits in the lead byte
};

inline Utf8Lead utf8_lead(unsigned char b)
{
    if (b >= 0xc2 && b <= 0xdf) return {1, 0x80, 0xbf, static_cast<unsigned char>(b & 0x1f)};
    if (b >= 0xe0 && b <= 0xef) {
        return {2, static_cast<unsigned char>(b == 0xe0 ? 0xa0 : 0x80), static_cast<unsigned char>(b == 0xed ? 0x9f : 0xbf),
                static_cast<unsigned char>(b & 0x0f)};
    }
    if (b >= 0xf0 && b <= 0xf4) {
        return {3, static_cast<unsigned char>(b == 0xf0 ? 0x90 : 0x80), static_cast<unsigned char>(b == 0xf4 ? 0x8f : 0xbf),
                static_cast<unsigned char>(b & 0x07)};
    }
    return {};
}

// The character that starts at `at` in `text`, and how many bytes it
// takes (at least 1); nothing (`valid` false) where the bytes there are no
// whole UTF-8 character, the one byte then taken.
struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 1;
    bool valid = true;
};

inline Utf8Char next_utf8(std::string_view text, std::size_t at)
{
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) return {b, 1, true};
    const Utf8Lead lead = utf8_lead(b);
    bool whole = lead.continuations > 0 && at + static_cast<std::size_t>(lead.continuations) < text.size();
    char32_t code = lead.bits;
    for (int k = 1; whole && k <= lead.continuations; ++k) {
        const auto c = static_cast<unsigned char>(text[at + static_cast<std::size_t>(k)]);
        whole = k == 1 ? c >= lead.low && c <= lead.high : (c & 0xc0) == 0x80;
        code = (code << 6) | (c & 0x3f);
    }
    if (!whole) return {0, 1, false};
    return {code, static_cast<std::size_t>(lead.continuations) + 1, true};
}

}  // namespace tbeam
