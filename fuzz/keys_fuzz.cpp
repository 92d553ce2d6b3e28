// The key decoder on any bytes: read whole or in any split into reads, it
// gives the same keys; the escape delay, passing between two keys, adds
// nothing; and a character key is always one the screen can show.
//   input: a byte of flags (character set, a terminal's key strings), a
//   byte that seeds the split, then the keyboard's bytes.
#include "dialogue/key_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

using tbeam::Charset;
using tbeam::Key;
using tbeam::KeyDecoder;
using tbeam::KeyKind;
using tbeam::KnownKey;

// Key strings as descriptions list them, some of them prefixes of the
// grammar's sequences or of one another.
const std::vector<KnownKey>& terminal_keys()
{
    static const std::vector<KnownKey> keys{
        {"\x1b[[A", {KeyKind::other, 0}},       {"\x1b[[E", {KeyKind::other, 0}},  {"\x1b[7$", {KeyKind::other, 0}},
        {"\x1bOw", {KeyKind::character, '7'}},  {"\x1b[G", {KeyKind::character, '5'}},
        {"\x1bO", {KeyKind::other, 0}},         {"\x1b[", {KeyKind::other, 0}},    {"\x1b[18", {KeyKind::other, 0}},
        {"\x9b" "A", {KeyKind::other, 0}},      {"\x9b?", {KeyKind::other, 0}},    {"\x1b" "A", {KeyKind::other, 0}},
    };
    return keys;
}

bool same(const std::vector<Key>& a, const std::vector<Key>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].ch != b[i].ch) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const Charset charset = (data[0] & 1) != 0 ? Charset::latin1 : Charset::utf8;
    const std::vector<KnownKey> none;
    const std::vector<KnownKey>& known = (data[0] & 2) != 0 ? terminal_keys() : none;
    unsigned seed = data[1];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    KeyDecoder whole(charset, known);
    std::vector<Key> at_once;
    whole.feed(bytes, at_once);
    whole.expire(at_once);

    KeyDecoder split(charset, known);
    std::vector<Key> in_reads;
    for (std::size_t at = 0; at < bytes.size();) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t length = 1 + (seed >> 16) % 7;
        split.feed(bytes.substr(at, length), in_reads);
        at += length;
        // Between two keys the delay may pass: it changes nothing.
        if (!split.incomplete()) {
            const std::size_t before = in_reads.size();
            split.expire(in_reads);
            if (in_reads.size() != before) std::abort();
        }
    }
    split.expire(in_reads);
    if (!same(at_once, in_reads)) std::abort();
    if (whole.incomplete() || split.incomplete()) std::abort();
    for (const Key& k : at_once) {
        if (k.kind == KeyKind::character && (k.ch < 32 || k.ch > 126)) std::abort();
    }
    return 0;
}
