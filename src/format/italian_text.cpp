/*
 * Reduces UTF-8 to plain ASCII in one pass: each sequence is decoded to a code point, looked up as
 * an accented letter, and written as two characters or dropped. Trimming comes last, since line
 * breaks turned to blanks may stand at the ends.
 */
#include "format/italian_text.h"

namespace tbeam {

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

std::string as_typed(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            if (lead >= 0x20 && lead <= 0x7e) out += static_cast<char>(lead);
            if (lead == '\t' || lead == '\n' || lead == '\r') out += ' ';
            ++i;
            continue;
        }
        // A stray continuation byte (0x80 to 0xbf) gets length 1, which never counts as whole.
        const int length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
        char32_t code = length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f : lead & 0x07;
        // The length is checked against the end first, so a sequence cut short is not read past
        // it.
        bool whole = length > 1 && i + static_cast<std::size_t>(length) <= utf8.size();
        for (int k = 1; whole && k < length; ++k) {
            const auto b = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            whole = (b & 0xc0) == 0x80;
            // For à, bytes C3 A0: 3 shifted by six bits, plus 0x20, gives 0xE0.
            code = (code << 6) | (b & 0x3f);
        }
        if (whole) {
            if (const char letter = unaccented(code)) {
                out += letter;
                out += '\'';
            }
            i += static_cast<std::size_t>(length);
        } else {
            // Only the bad byte is skipped, so a plain letter right after it is still kept.
            ++i;
        }
    }
    const std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

}  // namespace tbeam
