// UTF-8 as the standard has it, for every reader of the program (the
// keyboard's and the tables'): a lead byte says how many continuation
// bytes follow, and the range the first of them must lie in, which rules
// out overlong forms, surrogates and code points past U+10FFFF.
#pragma once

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

}  // namespace tbeam
