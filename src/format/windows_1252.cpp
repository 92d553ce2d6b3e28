/*
 * Converts text between Windows-1252 and UTF-8, one character at a time. The table `high` serves
 * both ways: indexed by the byte towards UTF-8, searched for the code point on the way back.
 * Neither direction reports failure: a character without a counterpart is replaced and the
 * conversion goes on.
 */
#include "format/windows_1252.h"

#include "format/utf8.h"

namespace tbeam {

namespace {

// 0x80 to 0x9F; the rest of the upper half is Latin-1.
constexpr char32_t high[32] = {
    0x20ac, 0xfffd, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0xfffd, 0x017d, 0xfffd,
    0xfffd, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0xfffd, 0x017e, 0x0178,
};

// Three bytes at most, so `c` must not exceed U+FFFF; the table and Latin-1 stay below that.
// 0x20ac becomes e2 82 ac.
void put_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

// The byte of a code point, 0 where the set has none.
unsigned char byte_of(char32_t c)
{
    if ((c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c <= 0xff)) return static_cast<unsigned char>(c);
    for (unsigned i = 0; i < 32; ++i) {
        // U+FFFD only fills undefined slots; without the second test it would come back as byte
        // 0x81.
        if (high[i] == c && c != 0xfffd) return static_cast<unsigned char>(0x80 + i);
    }
    return 0;
}

}  // namespace

std::string windows_1252_to_utf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + 8);
    for (char ch : bytes) {
        // Where char is signed, bytes from 0x80 up would otherwise be negative and pass for ASCII.
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
        } else {
            put_utf8(out, b < 0xa0 ? high[b - 0x80] : static_cast<char32_t>(b));
        }
    }
    return out;
}

std::string utf8_to_windows_1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Char next = next_utf8(utf8, i);
        // Advanced before the validity test, so that `continue` cannot loop on the same byte.
        i += next.length;
        if (!next.valid) {
            out += '?';
            continue;
        }
        const char32_t code = next.code;
        if (code == '\t' || code == '\n' || code == '\r') {
            out += ' ';
        } else if (const unsigned char byte = byte_of(code)) {
            // Zero means no byte, so a NUL in the text also ends as '?'.
            out += static_cast<char>(byte);
        } else {
            out += '?';
        }
    }
    return out;
}

}  // namespace tbeam
