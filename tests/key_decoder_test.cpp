// The keyboard's bytes as keys: escape sequences, control keys, UTF-8 and
// the accented letters.
#include "dialogue/key_decoder.h"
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
        case KeyKind::interrupt: s += "<intr>"; break;
        case KeyKind::quit: s += "<quit>"; break;
        case KeyKind::suspend: s += "<susp>"; break;
        }
    }
    return s;
}

// The keys of these bytes, whole, with a terminal's own key strings.
std::string spelled_with(const std::vector<KnownKey>& known, std::string_view bytes)
{
    KeyDecoder decoder(Charset::utf8, known);
    std::vector<Key> out;
    decoder.feed(bytes, out);
    decoder.expire(out);
    return spelled(out);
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
        DecodeCase{"CharacterCutShortAtTheEnd", "1\xe2\x82", "1<refused>"},
        // Sequences of the grammar that no description needs to list.
        DecodeCase{"LinuxConsoleF5", "1\x1b[[E2", "1<other>2"},
        DecodeCase{"LinuxConsoleF1", "1\x1b[[A2", "1<other>2"},
        DecodeCase{"RxvtShiftedHome", "1\x1b[7$2", "1<other>2"},
        DecodeCase{"RxvtControlHome", "1\x1b[7^2", "1<other>2"},
        DecodeCase{"RxvtShiftedInsert", "1\x1b[2@2", "1<other>2"},
        DecodeCase{"KonsoleShiftedF1", "1\x1bO2P2", "1<other>2"},
        DecodeCase{"GnomeShiftedF1", "1\x1bO1;2P2", "1<other>2"},
        DecodeCase{"CsiWithAnIntermediate", "1\x1b[1 q2", "1<other>2"},
        DecodeCase{"EightBitCsiIsNoSequenceInUtf8", "\x9b" "A", "<refused>A"},
        // The keypad in application mode types what it shows.
        DecodeCase{"KeypadDigits", "\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy", "0123456789"},
        DecodeCase{"KeypadSigns", "\x1bOn\x1bOl\x1bOk\x1bOm\x1bOj\x1bOo\x1bOX", ".,+-*/="},
        DecodeCase{"KeypadNineHundred", "\x1bOy\x1bOp\x1bOp\x1bOM", "900<enter>"},
        DecodeCase{"ModifiedKeypadKeyIsIgnored", "1\x1bO2p2", "1<other>2"}),
    [](const auto& info) { return info.param.name; });

// Keys in a one-byte character set: ISO 8859-1 and -15.
std::string latin1_keys(std::string_view bytes)
{
    KeyDecoder decoder(Charset::latin1);
    std::vector<Key> keys;
    decoder.feed(bytes, keys);
    decoder.expire(keys);
    return spelled(keys);
}

TEST(KeyDecoder, ReadsLatin1OneByteACharacter)
{
    EXPECT_EQ(latin1_keys("Trav\xe8"), "Trave'");
    EXPECT_EQ(latin1_keys("\xe0\xe8\xe9\xec\xf2\xf3\xf9\xc0\xc8\xc9\xcc\xd2\xd3\xd9"), "a'e'e'i'o'o'u'A'E'E'I'O'O'U'");
    // A degree or a square sign after the accent is a character of its own.
    EXPECT_EQ(latin1_keys("\xe8\xb0" "1\xe8\xb2"), "e'<refused>1e'<refused>");
    EXPECT_EQ(latin1_keys("\x80\xa4\xff" "2"), "<refused><refused><refused>2");
    // Eight-bit CSI and SS3 begin sequences here.
    EXPECT_EQ(latin1_keys("1\x9b" "15~2\x8fP3\x8fq"), "1<other>2<other>31");
    EXPECT_EQ(latin1_keys("\x1b\xe8" "5"), "<other>5");
}

// The terminal's own key strings, whole, even where the grammar alone
// would read them otherwise; the grammar's longer sequence wins.
TEST(KeyDecoder, TakesTheTerminalsOwnKeyStringsWhole)
{
    const std::vector<KnownKey> known{
        {"\x1b[[5", {KeyKind::other, 0}},        // a key the grammar cannot read
        {"\x1b" "A", {KeyKind::other, 0}},       // a VT52 arrow, Alt+A to the grammar
        {"\x1b[G", {KeyKind::character, '5'}},  // the Linux console's keypad 5
        {"\x9b" "A", {KeyKind::other, 0}},        // an 8-bit CSI in a UTF-8 locale
        {"\x1b[1", {KeyKind::other, 0}},         // shorter than the grammar's ESC [ 1 ~
    };
    auto keys = [&](std::string_view bytes) { return spelled_with(known, bytes); };
    EXPECT_EQ(keys("1\x1b[[52"), "1<other>2");
    EXPECT_EQ(keys("1\x1b" "A2"), "1<other>2");
    EXPECT_EQ(keys("1\x1b[G2"), "152");
    EXPECT_EQ(keys("1\x9b" "A2"), "1<other>2");
    EXPECT_EQ(keys("1\x1b[1~2"), "1<other>2");
    // The grammar would go on reading ESC [ 1 2 as a longer sequence, but
    // none ends: the known key, then the digit, typed.
    EXPECT_EQ(keys("1\x1b[12"), "1<other>2");
}

// Key strings that begin with a control character other than ESC (Wyse's
// ^A @ CR, Data General's ^^ q, ANSI.SYS's NUL ;), and the terminal's
// interrupt, quit and suspend characters, which may stand inside one
// (ESC ^C ESC 1): each string one ignored key; a signal character alone
// is its key, and so is a string's control byte that comes alone.
TEST(KeyDecoder, KeyStringsLedByAControlByteAndTheSignalCharacters)
{
    const std::vector<KnownKey> known{
        {"\x01@\r", {KeyKind::other, 0}},         {"\x1eq", {KeyKind::other, 0}},
        {std::string("\0;", 2), {KeyKind::other, 0}}, {"\x1b\x03\x1b" "1", {KeyKind::other, 0}},
        {"\x03", {KeyKind::interrupt, 0}},        {"\x1c", {KeyKind::quit, 0}},
        {"\x1a", {KeyKind::suspend, 0}},
    };
    auto keys = [&](std::string_view bytes) { return spelled_with(known, bytes); };
    EXPECT_EQ(keys("1\x01@\r2"), "1<other>2");
    EXPECT_EQ(keys("1\x1eq2"), "1<other>2");
    EXPECT_EQ(keys(std::string("1\0;2", 4)), "1<other>2");
    EXPECT_EQ(keys("1\x1b\x03\x1b" "12"), "1<other>2");
    EXPECT_EQ(keys("\x03"), "<intr>");
    EXPECT_EQ(keys("1\x1a" "2"), "1<susp>2");
    EXPECT_EQ(keys("\x1c"), "<quit>");
    // ^A alone, or before what is no key string: the control key it is.
    EXPECT_EQ(keys("\x01"), "<other>");
    EXPECT_EQ(keys("\x01" "5"), "<other>5");
    EXPECT_EQ(keys("\x01@x"), "<other>x");
}

TEST(KeyDecoder, ASequenceCutByTheDelayIsIgnoredWholeAndWhatFollowsIsTyped)
{
    KeyDecoder decoder;
    std::vector<Key> keys;
    decoder.feed("1\x1b[7", keys);
    EXPECT_TRUE(decoder.incomplete());
    decoder.expire(keys);
    decoder.feed("$2", keys);
    EXPECT_EQ(spelled(keys), "1<other>$2");
}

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

namespace tbeam {
namespace {

// A key string led by a C1 byte (ti928-8's End, "\x9f1\x9c") is one key in
// a UTF-8 locale, and a C1 byte that continues a character (É, C3 89) is
// still part of it; one led by a printable character (hz1500's "~^L") is
// one key, and that character alone, or before what continues no string,
// is typed; DEL as the Delete key does nothing.
TEST(KeyDecoder, KeyStringsLedByAC1ByteOrAPrintableCharacterAndDelAsDelete)
{
    const std::vector<KnownKey> known{
        {"\x9f" "1\x9c", {KeyKind::other, 0}},
        {"\x89" "A", {KeyKind::other, 0}},
        {"~\x0c", {KeyKind::other, 0}},
        {"\x7f", {KeyKind::other, 0}},
    };
    auto keys = [&](std::string_view bytes) { return spelled_with(known, bytes); };
    EXPECT_EQ(keys("1\x9f" "1\x9c" "2"), "1<other>2");
    EXPECT_EQ(keys("\xc3\x89" "A"), "E'A") << "a continuation byte is no key string's start";
    EXPECT_EQ(keys("1~\x0c" "2"), "1<other>2");
    EXPECT_EQ(keys("1~2"), "1~2");
    EXPECT_EQ(keys("1~"), "1~") << "expired";
    EXPECT_EQ(keys("1\x7f" "2"), "1<other>2");
    EXPECT_EQ(spelled_with({}, "1\x7f" "2"), "1<bs>2") << "elsewhere DEL is Backspace";
}

}  // namespace
}  // namespace tbeam
