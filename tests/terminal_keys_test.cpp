// Every key string of every terminal description on the system, typed
// between two digits: an editing or function key changes nothing, a
// keypad key types the character it shows.
#include "terminal/terminal_keys.h"

#include <curses.h>
#include <term.h>
#undef bell

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace tbeam {
namespace {

namespace fs = std::filesystem;

// Loads terminal descriptions through curses, collects the key strings each one gives, and runs
// those strings through a KeyDecoder as if typed between the digits 1 and 2. The loaded
// description is process-wide state: setupterm sets it, terminal_key_strings and the one-argument
// del_is_delete take no description and so need it loaded, and del_curterm drops it before the
// next is loaded. The first test sweeps the names found on disk, while the later ones pin down
// single descriptions, capability names and the choice between Delete and Backspace.
std::set<std::string> terminal_names()
{
    std::set<std::string> names;
    for (const char* dir : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
        std::error_code error;
        // The error_code overloads keep a missing or unreadable directory from throwing: the loop
        // ends and the next directory is tried. A name present in two directories enters the set
        // once.
        for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
            if (it->is_regular_file()) names.insert(it->path().filename().string());
        }
    }
    return names;
}

std::string typed(const KeyDecoder& prototype, const std::string& bytes)
{
    // A fresh copy for each string, so bytes left pending by one key cannot reach the next.
    KeyDecoder decoder = prototype;
    std::vector<Key> keys;
    decoder.feed(bytes, keys);
    // Both calls add to the same vector, so keys given only at expiry count too.
    decoder.expire(keys);
    std::string text;
    for (const Key& k : keys) {
        if (k.kind == KeyKind::character) {
            text += k.ch;
        } else if (k.kind != KeyKind::other) {
            // A kind that is neither a character nor other leaves a visible mark, such as 1<3>2,
            // so a key wrongly taken for an editing action fails the comparison with 12.
            text += '<';
            text += std::to_string(static_cast<int>(k.kind));
            text += '>';
        }
    }
    return text;
}

TEST(TerminalKeys, EveryDescriptionsKeysBetweenTwoDigits)
{
    const auto names = terminal_names();
    // Without this floor an empty scan would pass with nothing tested.
    ASSERT_GT(names.size(), 40u);
    std::size_t strings = 0;
    std::size_t keypad = 0;
    for (const std::string& name : names) {
        int error = 0;
        TERMINAL* before = cur_term;
        // With an error pointer given, setupterm returns on failure; with a null one it would
        // print a message and exit the test program.
        if (setupterm(name.c_str(), fileno(stdout), &error) != OK) {
            // A description curses cannot use (a broken or foreign file):
            // what it began to load is let go.
            if (cur_term != nullptr && cur_term != before) del_curterm(cur_term);
            continue;
        }
        const std::vector<KnownKey> keys = terminal_key_strings();
        for (Charset charset : {Charset::utf8, Charset::latin1}) {
            const KeyDecoder decoder(charset, keys);
            for (const KnownKey& k : keys) {
                // A keypad 7 must give 172; a key that shows nothing must give 12.
                const std::string shown = k.key.kind == KeyKind::character ? std::string(1, k.key.ch) : "";
                EXPECT_EQ(typed(decoder, "1" + k.bytes + "2"), "1" + shown + "2") << name << " " << testing::PrintToString(k.bytes);
                // Each string is tried in both charsets but counted once.
                if (charset == Charset::utf8) {
                    ++strings;
                    keypad += shown.empty() ? 0 : 1;
                }
            }
        }
        del_curterm(cur_term);
    }
    EXPECT_GT(strings, 1000u);
    EXPECT_GT(keypad, 10u);
    std::printf("%zu descriptions, %zu key strings, %zu of the keypad\n", names.size(), strings, keypad);
}

// Key strings led by a control byte other than ESC are learned too: Wyse's
// F1 (^A @ CR), Data General's (^^ q), ANSI.SYS's (NUL ;, which terminfo
// writes as \200); Backspace's ^H stays a key of its own.
TEST(TerminalKeys, StringsLedByAControlByteAreLearned)
{
    // The explicit length 2 keeps the leading NUL, where a plain C string would end at once.
    const std::pair<const char*, std::string> cases[] = {
        {"wy50", "\x01@\r"}, {"dg-generic", "\x1eq"}, {"ansi.sys", std::string("\0;", 2)}};
    for (const auto& [name, f1] : cases) {
        int error = 0;
        ASSERT_EQ(setupterm(name, fileno(stdout), &error), OK) << name;
        const std::vector<KnownKey> keys = terminal_key_strings();
        // The decoder below works from the collected keys alone, so the description can go first,
        // before any check.
        del_curterm(cur_term);
        bool found = false;
        for (const KnownKey& k : keys) {
            found = found || k.bytes == f1;
            EXPECT_NE(k.bytes, "\x08") << name;
        }
        EXPECT_TRUE(found) << name;
        EXPECT_EQ(typed(KeyDecoder(Charset::utf8, keys), "1" + f1 + "2"), "12") << name;
    }
}

TEST(TerminalKeys, TheKeypadByItsCapabilities)
{
    // ka1, kb2 and kc3 are the upper left, centre and lower right of the keypad, hence 7, 5 and 3.
    EXPECT_EQ(key_of_capability("ka1").ch, '7');
    EXPECT_EQ(key_of_capability("kb2").ch, '5');
    EXPECT_EQ(key_of_capability("kc3").ch, '3');
    EXPECT_EQ(key_of_capability("kpZRO").ch, '0');
    EXPECT_EQ(key_of_capability("kpDOT").ch, '.');
    EXPECT_EQ(key_of_capability("kpSUB").ch, '-');
    EXPECT_EQ(key_of_capability("kf5").kind, KeyKind::other);
    EXPECT_EQ(key_of_capability("kpp").kind, KeyKind::other) << "page up, not the keypad";
}

TEST(TerminalKeys, AStringOfAnEditingKeyNeverTypesADigit)
{
    int error = 0;
    ASSERT_EQ(setupterm("xterm", fileno(stdout), &error), OK);
    const std::vector<KnownKey> keys = terminal_key_strings();
    del_curterm(cur_term);
    bool found_f5 = false, found_keypad_seven = false;
    for (const KnownKey& k : keys) {
        found_f5 = found_f5 || (k.bytes == "\x1b[15~" && k.key.kind == KeyKind::other);
        found_keypad_seven = found_keypad_seven || (k.bytes == "\x1bOw" && k.key.ch == '7');
        EXPECT_NE(k.bytes, "\x7f") << "kbs is a key of its own";
        EXPECT_NE(k.bytes, "\x1bOM") << "kent is left to the grammar";
    }
    EXPECT_TRUE(found_f5);
    EXPECT_TRUE(found_keypad_seven);
}

}  // namespace
}  // namespace tbeam

namespace tbeam {
namespace {

// Where Backspace sends ^H and Delete DEL, DEL is the Delete key, unless
// the tty erases with DEL.
TEST(TerminalKeys, DelIsDeleteOnlyWhereBackspaceIsCtrlH)
{
    struct Case {
        std::string_view backspace, delete_key;
        unsigned char erase;
        bool del_is_delete;
    };
    // The first two rows differ only in the erase character, which alone turns the answer from
    // true to false. In the last, both keys send DEL, so it stays false even with ^H as erase.
    for (const Case& c : {Case{"\x08", "\x7f", 0x08, true}, Case{"\x08", "\x7f", 0x7f, false}, Case{"\x7f", "\x1b[3~", 0x7f, false},
                          Case{"\x08", "\x1b[3~", 0x08, false}, Case{"\x7f", "\x7f", 0x08, false}}) {
        EXPECT_EQ(del_is_delete(c.backspace, c.delete_key, c.erase), c.del_is_delete)
            << ::testing::PrintToString(std::string(c.backspace)) << " " << ::testing::PrintToString(std::string(c.delete_key));
    }
    int error = 0;
    ASSERT_EQ(setupterm("vt420pc", fileno(stdout), &error), OK);
    // This form takes only the erase character and gets the two key strings from the loaded
    // description, so del_curterm must wait until after both checks.
    EXPECT_TRUE(del_is_delete(0x08));
    EXPECT_FALSE(del_is_delete(0x7f));
    del_curterm(cur_term);
    ASSERT_EQ(setupterm("xterm", fileno(stdout), &error), OK);
    EXPECT_FALSE(del_is_delete(0x08)) << "xterm's Backspace is DEL";
    del_curterm(cur_term);
}

// ti928-8's End sends "\x9f1\x9c", a C1 byte first: learned, and one key.
TEST(TerminalKeys, StringsLedByAC1ByteAreLearned)
{
    int error = 0;
    ASSERT_EQ(setupterm("ti928-8", fileno(stdout), &error), OK);
    const std::vector<KnownKey> keys = terminal_key_strings();
    del_curterm(cur_term);
    bool found = false;
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the 1
    // would join \x9f.
    for (const KnownKey& k : keys) found = found || k.bytes == "\x9f" "1\x9c";
    EXPECT_TRUE(found);
    EXPECT_EQ(typed(KeyDecoder(Charset::utf8, keys), "1\x9f" "1\x9c" "2"), "12");
}

}  // namespace
}  // namespace tbeam
