#include "dialogue/key_decoder.h"

#include "format/italian_text.h"
#include "format/utf8.h"

#include <algorithm>

namespace tbeam {

namespace {

constexpr unsigned char esc = 0x1b;
constexpr unsigned char csi_8bit = 0x9b;
constexpr unsigned char ss3_8bit = 0x8f;

Key character(char ch) { return {KeyKind::character, ch}; }
constexpr Key ignored{KeyKind::other, 0};

bool parameter(unsigned char b) { return b >= 0x30 && b <= 0x3f; }
bool printable(char c) { return c >= 0x20 && c <= 0x7e; }
bool intermediate(unsigned char b) { return b >= 0x20 && b <= 0x2f; }
bool final_byte(unsigned char b) { return b >= 0x40 && b <= 0x7e; }

// The numeric keypad in application mode: SS3 and the key's letter.
Key keypad(unsigned char final)
{
    if (final >= 'p' && final <= 'y') return character(static_cast<char>('0' + (final - 'p')));
    switch (final) {
    case 'M': return {KeyKind::enter, 0};
    case 'n': return character('.');
    case 'l': return character(',');
    case 'k': return character('+');
    case 'm': return character('-');
    case 'j': return character('*');
    case 'o': return character('/');
    case 'X': return character('=');
    default: return ignored;
    }
}

enum class Reading { more, whole, not_one };

struct Sequence {
    Reading reading;
    Key key;  // when whole
};

// The escape sequences no description needs to list, read from their
// first byte: whether `s` is one whole, could still become one, or cannot.
//   ESC ... ESC x         Alt with a key (any number of ESCs first)
//   CSI P* I* F           parameters 0x30-0x3F, intermediates 0x20-0x2F, a final 0x40-0x7E
//   CSI [ F               the Linux console's F1 to F5 (ESC [ [ A ... E)
//   CSI digits $          rxvt's shifted editing keys ($; ^ and @ are finals anyway)
//   SS3 P* F              SS3 with parameters (ESC O 1;2 P); the keypad's letters without
// CSI is ESC [ or, in an 8-bit character set, 0x9b; SS3 ESC O or 0x8f.
Sequence read_sequence(std::string_view s, bool eight_bit)
{
    std::size_t i = 0;
    bool csi = false;
    bool ss3 = false;
    while (i < s.size() && static_cast<unsigned char>(s[i]) == esc) ++i;
    if (i == 0) {
        csi = static_cast<unsigned char>(s[0]) == csi_8bit;
        ss3 = static_cast<unsigned char>(s[0]) == ss3_8bit;
        if (!eight_bit || (!csi && !ss3)) return {Reading::not_one, {}};
        i = 1;
    } else {
        if (i == s.size()) return {Reading::more, {}};
        const auto c = static_cast<unsigned char>(s[i]);
        csi = c == '[' || (eight_bit && c == csi_8bit);
        ss3 = c == 'O' || (eight_bit && c == ss3_8bit);
        ++i;
        // Alt with a key of its own.
        if (!csi && !ss3) return {i == s.size() ? Reading::whole : Reading::not_one, ignored};
    }
    const std::size_t body = i;
    if (i == s.size()) return {Reading::more, {}};
    if (csi && s[i] == '[') {
        if (i + 1 == s.size()) return {Reading::more, {}};
        const bool whole = final_byte(static_cast<unsigned char>(s[i + 1])) && i + 2 == s.size();
        return {whole ? Reading::whole : Reading::not_one, ignored};
    }
    bool numeric = true;
    while (i < s.size() && parameter(static_cast<unsigned char>(s[i]))) {
        numeric = numeric && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';');
        ++i;
    }
    if (i == s.size()) return {Reading::more, {}};
    if (csi && numeric && i > body && s[i] == '$') return {i + 1 == s.size() ? Reading::whole : Reading::not_one, ignored};
    if (csi) {
        while (i < s.size() && intermediate(static_cast<unsigned char>(s[i]))) ++i;
        if (i == s.size()) return {Reading::more, {}};
    }
    const auto last = static_cast<unsigned char>(s[i]);
    if (!final_byte(last) || i + 1 != s.size()) return {Reading::not_one, {}};
    // The keypad's letters, unmodified.
    if (ss3 && i == body) return {Reading::whole, keypad(last)};
    return {Reading::whole, ignored};
}

}  // namespace

KeyDecoder::KeyDecoder(Charset charset, std::vector<KnownKey> known) : charset_(charset), known_(std::move(known))
{
    std::stable_sort(known_.begin(), known_.end(),
                     [](const KnownKey& a, const KnownKey& b) { return a.bytes < b.bytes; });
}

const KnownKey* KeyDecoder::known_exactly(std::string_view bytes) const
{
    const auto it = std::lower_bound(known_.begin(), known_.end(), bytes,
                                     [](const KnownKey& k, std::string_view b) { return k.bytes < b; });
    return it != known_.end() && it->bytes == bytes ? &*it : nullptr;
}

bool KeyDecoder::known_longer(std::string_view bytes) const
{
    auto it = std::upper_bound(known_.begin(), known_.end(), bytes,
                               [](std::string_view b, const KnownKey& k) { return b < k.bytes; });
    return it != known_.end() && it->bytes.size() > bytes.size() && it->bytes.starts_with(bytes);
}

bool KeyDecoder::starts_sequence(unsigned char byte) const
{
    if (byte == esc) return true;
    if (charset_ == Charset::latin1 && (byte == csi_8bit || byte == ss3_8bit)) return true;
    // A key string of the description that begins with this byte, or the
    // byte itself a key the terminal gave a meaning (its interrupt
    // character, say).
    const char c = static_cast<char>(byte);
    return known_longer(std::string_view(&c, 1)) || known_exactly(std::string_view(&c, 1)) != nullptr;
}

void KeyDecoder::feed(std::string_view bytes, std::vector<Key>& out)
{
    for (char b : bytes) step(static_cast<unsigned char>(b), out);
}

void KeyDecoder::expire(std::vector<Key>& out)
{
    if (needed_ > 0) {
        out.push_back({alt_ ? KeyKind::other : KeyKind::refused, 0});
        needed_ = 0;
        alt_ = false;
        return;
    }
    if (pending_.empty()) return;
    if (best_length_ == 0) {
        // A control byte that begins a key string, alone: that byte as it
        // would be without the string. Any other sequence cut short:
        // ignored whole.
        const auto first = static_cast<unsigned char>(pending_[0]);
        const bool lone_control = pending_.size() == 1 && first != esc && first < 0x20;
        if (printable(pending_[0])) {
            // A printable character a key string begins with, alone: typed.
            const std::string rest = pending_.substr(1);
            pending_.clear();
            out.push_back(character(static_cast<char>(first)));
            feed(rest, out);
            expire(out);
            return;
        }
        pending_.clear();
        if (lone_control) {
            start_alone(first, out);
        } else {
            out.push_back(ignored);
        }
        return;
    }
    // The longest key it made, and what followed it typed as it came: a
    // longer sequence begun and never ended is none.
    out.push_back(best_key_);
    const std::string rest = pending_.substr(best_length_);
    pending_.clear();
    best_length_ = 0;
    feed(rest, out);
    expire(out);
}

void KeyDecoder::step(unsigned char b, std::vector<Key>& out)
{
    if (needed_ > 0) {
        continue_character(b, out);
    } else if (!pending_.empty()) {
        pending_ += static_cast<char>(b);
        resolve(out);
    } else {
        start(b, out);
    }
}

// After each byte of a sequence: wait while a longer key may still come,
// else give the longest one found and read the rest anew.
void KeyDecoder::resolve(std::vector<Key>& out)
{
    const bool eight_bit = charset_ == Charset::latin1;
    // Alt with a character: the sequence ends, the character is read as
    // text and ignored as a whole.
    if (pending_.size() >= 2 && static_cast<unsigned char>(pending_[pending_.size() - 2]) == esc
        && static_cast<unsigned char>(pending_.back()) >= 0x80 && !eight_bit && !known_longer(pending_)
        && !known_exactly(pending_)) {
        const auto lead = static_cast<unsigned char>(pending_.back());
        pending_.clear();
        best_length_ = 0;
        alt_ = true;
        begin_character(lead, out);
        return;
    }
    const Sequence grammar = read_sequence(pending_, eight_bit);
    if (const KnownKey* known = known_exactly(pending_)) {
        best_length_ = pending_.size();
        best_key_ = known->key;
    } else if (grammar.reading == Reading::whole) {
        best_length_ = pending_.size();
        best_key_ = grammar.key;
    }
    if (grammar.reading == Reading::more || known_longer(pending_)) return;

    if (best_length_ > 0) {
        out.push_back(best_key_);
        const std::string rest = pending_.substr(best_length_);
        pending_.clear();
        best_length_ = 0;
        feed(rest, out);
        return;
    }
    // A printable character that began no key string after all: typed, and
    // what followed it read anew.
    if (printable(pending_[0])) {
        const std::string rest = pending_.substr(1);
        out.push_back(character(pending_[0]));
        pending_.clear();
        feed(rest, out);
        return;
    }
    // Not a sequence: what came so far is ignored, and the byte that broke
    // it (a control key, say) is read on its own.
    const auto breaker = static_cast<unsigned char>(pending_.back());
    pending_.clear();
    out.push_back(ignored);
    start(breaker, out);
}

void KeyDecoder::start(unsigned char b, std::vector<Key>& out)
{
    if (b >= 0x20 && b <= 0x7e && !known_longer(std::string_view(reinterpret_cast<const char*>(&b), 1))) {
        out.push_back(character(static_cast<char>(b)));
        return;
    }
    if (starts_sequence(b)) {
        pending_ = static_cast<char>(b);
        best_length_ = 0;
        if (b != esc) resolve(out);  // a known key of one byte more, or 8-bit CSI
        return;
    }
    start_alone(b, out);
}

void KeyDecoder::start_alone(unsigned char b, std::vector<Key>& out)
{
    switch (b) {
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
            out.push_back(ignored);  // any other control key
        } else if (charset_ == Charset::latin1) {
            // One byte, one character: an accented letter, or refused.
            const char letter = b >= 0xa0 ? unaccented(b) : 0;
            if (letter != 0) {
                out.push_back(character(letter));
                out.push_back(character('\''));
            } else {
                out.push_back({KeyKind::refused, 0});
            }
        } else {
            begin_character(b, out);
        }
        return;
    }
}

// The lead byte of a UTF-8 character, by the rules every reader of the
// program shares (format/utf8.h).
void KeyDecoder::begin_character(unsigned char lead, std::vector<Key>& out)
{
    const Utf8Lead l = utf8_lead(lead);
    needed_ = l.continuations;
    code_ = l.bits;
    low_ = l.low;
    high_ = l.high;
    if (needed_ == 0) {
        out.push_back({alt_ ? KeyKind::other : KeyKind::refused, 0});
        alt_ = false;
    }
}

void KeyDecoder::continue_character(unsigned char b, std::vector<Key>& out)
{
    if (b < low_ || b > high_) {
        // A character cut short: refused, and this byte starts anew.
        out.push_back({alt_ ? KeyKind::other : KeyKind::refused, 0});
        needed_ = 0;
        alt_ = false;
        start(b, out);
        return;
    }
    code_ = (code_ << 6) | (b & 0x3f);
    low_ = 0x80;
    high_ = 0xbf;
    if (--needed_ == 0) end_character(out);
}

void KeyDecoder::end_character(std::vector<Key>& out)
{
    if (alt_) {
        alt_ = false;
        out.push_back(ignored);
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
