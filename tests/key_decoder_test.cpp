// The keyboard's bytes as keys: escape sequences, control keys, UTF-8 and
// the accented letters.
#include "console/key_decoder.h"
#include "scripted_terminal.h"

#include <gtest/gtest.h>

#include <string>

namespace tbeam {
namespace {

using namespace std::string_literals;
using testing::decode_keys;

// Keys written out: a character as itself, any other key by its name.
std::string spelled(const std::vector<Key>& keys)
{
    std::string s;
    for (const Key& k : keys) {
        switch (k.kind) {
        case KeyKind::character: s += k.ch; break;
        case KeyKind::backspace: s += "<bs>"; break;
        case KeyKind::enter: s += "<enter>"; break;
        case KeyKind::end_of_file: s += "<eof>"; break;
        case KeyKind::closed: s += "<closed>"; break;
        case KeyKind::redraw: s += "<redraw>"; break;
        case KeyKind::refused: s += "<refused>"; break;
        case KeyKind::other: s += "<other>"; break;
        }
    }
    return s;
}

struct DecodeCase {
    std::string name;
    std::string bytes;
    std::string keys;
    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

class KeyDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(KeyDecoding, GivesTheKeys) { EXPECT_EQ(spelled(decode_keys(GetParam().bytes)), GetParam().keys); }

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoding,
    ::testing::Values(
        DecodeCase{"PrintableAscii", "T1 x'~", "T1 x'~"},
        DecodeCase{"EnterBackspaceCtrlD", "\r\n\x7f\x08\x04", "<enter><enter><bs><bs><eof>"},
        DecodeCase{"CtrlLRedraws", "\x0c", "<redraw>"},
        DecodeCase{"OtherControlKeysAreIgnored", "\x13\x11\x09\x00x"s, "<other><other><other><other>x"},
        DecodeCase{"CsiWithParameters", "\x1b[1;5DA", "<other>A"},
        DecodeCase{"HomeAsTmuxSendsIt", "\x1b[1~5", "<other>5"},
        DecodeCase{"ArrowInNormalCursorMode", "\x1b[B", "<other>"},
        DecodeCase{"Ss3Arrow", "\x1bOB7", "<other>7"},
        DecodeCase{"KeypadEnterInApplicationMode", "\x1bOM", "<enter>"},
        DecodeCase{"AltDigit", "\x1b" "5" "6", "<other>6"},
        DecodeCase{"LoneEscape", "\x1b", "<other>"},
        DecodeCase{"AltWithASequence", "\x1b\x1b[A1", "<other>1"},
        DecodeCase{"CsiCutShortByAControlKey", "\x1b[12\r", "<other><enter>"},
        DecodeCase{"AccentedSmallLetters", "àèéìòóù", "a'e'e'i'o'o'u'"},
        DecodeCase{"AccentedCapitals", "ÀÈÉÌÒÓÙ", "A'E'E'I'O'O'U'"},
        DecodeCase{"AccentInAName", "Travè", "Trave'"},
        DecodeCase{"OtherCharactersAreRefused", "€ñ😀x", "<refused><refused><refused>x"},
        DecodeCase{"AltWithAnAccentedLetter", "\x1bè1", "<other>1"},
        DecodeCase{"StrayContinuationByte", "\x80" "1", "<refused>1"},
        DecodeCase{"ImpossibleBytes", "\xc0\xff\xfe", "<refused><refused><refused>"},
        DecodeCase{"CharacterCutShort", "\xc3" "A", "<refused>A"},
        DecodeCase{"OverlongForm", "\xe0\x80\xaf", "<refused><refused><refused>"},
        DecodeCase{"Surrogate", "\xed\xa0\x80", "<refused><refused><refused>"},
        DecodeCase{"PastTheLastCodePoint", "\xf4\x90\x80\x80", "<refused><refused><refused><refused>"},
        DecodeCase{"CharacterCutShortAtTheEnd", "1\xe2\x82", "1<refused>"}),
    [](const auto& info) { return info.param.name; });

TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey)
{
    KeyDecoder decoder;
    std::vector<Key> keys;
    decoder.feed("\x1b", keys);
    EXPECT_TRUE(decoder.incomplete());
    decoder.feed("[1;", keys);
    EXPECT_TRUE(decoder.incomplete());
    EXPECT_TRUE(keys.empty());
    decoder.feed("5D", keys);
    EXPECT_FALSE(decoder.incomplete());
    EXPECT_EQ(spelled(keys), "<other>");
    keys.clear();
    decoder.feed("\xc3", keys);
    EXPECT_TRUE(decoder.incomplete());
    decoder.feed("\xa8", keys);
    EXPECT_EQ(spelled(keys), "e'");
}

TEST(KeyDecoder, ExpiryEndsWhatWasBegun)
{
    KeyDecoder decoder;
    std::vector<Key> keys;
    decoder.feed("\x1b", keys);
    decoder.expire(keys);
    decoder.feed("5", keys);  // after the delay: a plain 5, not Alt+5
    EXPECT_EQ(spelled(keys), "<other>5");
    EXPECT_FALSE(decoder.incomplete());
}

}  // namespace
}  // namespace tbeam
