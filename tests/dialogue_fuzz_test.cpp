// Long random sequences of keys must never break the dialogue: after every
// key the screen is sound, and after every recomputation the results shown
// are those of the record, which changed in one item at most.
#include "analysis/stress_check.h"
#include "dialogue/dialogue.h"
#include "format/print_format.h"
#include "result_rows.h"
#include "scripted_terminal.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tbeam {
namespace {

class CheckedTerminal : public testing::ScriptedTerminal {
public:
    using ScriptedTerminal::ScriptedTerminal;
    Key read_key(const Screen& screen) override
    {
        check_screen(screen);
        if (screen.row_text(23).starts_with(" IDENTIFICAZIONE")) new_case = true;
        return ScriptedTerminal::read_key(screen);
    }
    void check_screen(const Screen& s)
    {
        ASSERT_GE(s.row(), 1);
        ASSERT_LE(s.row(), Screen::rows);
        ASSERT_GE(s.col(), 1);
        ASSERT_LE(s.col(), Screen::cols);
        // Plain loops, one assertion: this runs after every key.
        int bad_cell = 0;
        for (int i = 0; i < Screen::rows * Screen::cols && bad_cell == 0; ++i) {
            const char ch = s.at(i / Screen::cols + 1, i % Screen::cols + 1).ch;
            if (ch < 32 || ch > 126) bad_cell = i + 1;
        }
        ASSERT_EQ(bad_cell, 0) << "row " << (bad_cell - 1) / Screen::cols + 1;
        ASSERT_EQ(s.row_text(1).substr(53, 22), " VERIFICA A FLESSIONE ");
        ASSERT_EQ(s.row_text(2).substr(53, 22), "  RETTA: TRAVE A 'T'  ");
        bool heading_reverse = true;
        for (int c = 54; c <= 75; ++c) heading_reverse = heading_reverse && s.at(1, c).reverse && s.at(2, c).reverse;
        ASSERT_TRUE(heading_reverse);
    }
    bool new_case = true;
};

std::string random_number(std::mt19937& rng)
{
    static const std::vector<std::string> fixed{
        "0", "-0", "1", "3", "4", "9", "10", "11", "12", "2.4", "0.3", "8.7", "9.2", "9.6", "10.2", "10.5",
        "10.9", "-1", "-0.2", "1e30", "-1e30", "1e-30", "3.4e38", "1e39", "2,5", ".5", "5.", "", "abc", "1e",
        "--1", "0x10", "nan", "inf", " 7 ", "12345678901234567890"};
    std::uniform_int_distribution<int> pick(0, 2);
    switch (pick(rng)) {
    case 0: return fixed[std::uniform_int_distribution<std::size_t>(0, fixed.size() - 1)(rng)];
    case 1: return std::to_string(std::uniform_int_distribution<int>(-5, 14)(rng));
    default: {
        const float v = std::uniform_real_distribution<float>(-100.0f, 100.0f)(rng);
        return std::to_string(v);
    }
    }
}

std::string random_text(std::mt19937& rng)
{
    const int length = std::uniform_int_distribution<int>(0, 14)(rng);
    std::string t;
    for (int i = 0; i < length; ++i) t += static_cast<char>(std::uniform_int_distribution<int>(32, 126)(rng));
    return t;
}

// Keys that change nothing, as several terminals send them.
const std::vector<std::string> ignored_keys{
    "\x1b[[E", "\x1b[[A", "\x1b[7$", "\x1b[2^", "\x1bO2P", "\x1bO1;2P", "\x1b[1;5D", "\x1b[15~", "\x1bOB", "\x1b[A",
    "\x1b[3~", "\x1b[200~"};

// A line as a keyboard may send it: digits and signs from the keypad in
// application mode or from the main keys, editing and function keys in
// between, an accented letter in the locale's encoding; Enter from either.
std::string as_typed(std::string_view line, Charset charset, std::mt19937& rng, bool& accent)
{
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(1, 100)(rng) <= percent; };
    std::string raw;
    for (char c : line) {
        if (chance(8)) raw += ignored_keys[std::uniform_int_distribution<std::size_t>(0, ignored_keys.size() - 1)(rng)];
        const std::string_view keypad_letters = "pqrstuvwxy";
        if (c >= '0' && c <= '9' && chance(30)) {
            raw += "\x1bO";
            raw += keypad_letters[static_cast<std::size_t>(c - '0')];
        } else if (std::string_view(".,+-").find(c) != std::string_view::npos && chance(30)) {
            raw += "\x1bO";
            raw += "nlkm"[std::string_view(".,+-").find(c)];
        } else if (c == 'e' && chance(30)) {
            // e' as the accented letter
            raw += charset == Charset::latin1 ? "\xe8" : "\xc3\xa8";
            accent = true;
        } else {
            raw += c;
        }
    }
    raw += chance(30) ? "\x1bOM" : "\r";
    return raw;
}

// What the decoder makes of raw bytes, characters and Enter only.
std::string decoded_text(std::string_view raw, Charset charset)
{
    KeyDecoder decoder(charset);
    std::vector<Key> keys;
    decoder.feed(raw, keys);
    decoder.expire(keys);
    std::string text;
    for (const Key& k : keys) {
        if (k.kind == KeyKind::character) text += k.ch;
        if (k.kind == KeyKind::enter) text += '\r';
    }
    return text;
}

// A line typed through the keyboard's bytes; they must read back as the
// line itself (an accented e as e and an apostrophe).
void type_line(CheckedTerminal& keys, const std::string& line, Charset charset, std::mt19937& rng)
{
    bool accent = false;
    const std::string raw = as_typed(line, charset, rng, accent);
    if (!accent) {
        EXPECT_EQ(decoded_text(raw, charset), line + "\r") << ::testing::PrintToString(raw);
    }
    keys.bytes(raw);
}

void type_random_keys(CheckedTerminal& keys, std::mt19937& rng, int lines, Charset charset)
{
    for (int i = 0; i < lines; ++i) {
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        if (kind == 0) {
            // A Backspace storm in the middle of an entry.
            std::string line = random_number(rng);
            line += std::string(static_cast<std::size_t>(std::uniform_int_distribution<int>(1, 30)(rng)), '\b');
            line += random_number(rng);
            keys.type(line);
        } else if (kind == 1) {
            keys.type(random_text(rng));
        } else if (kind == 2) {
            keys.type(std::string(static_cast<std::size_t>(std::uniform_int_distribution<int>(70, 100)(rng)), '7'));
        } else if (kind == 3) {
            keys.key({KeyKind::other, 0});
            keys.type(random_number(rng));
        } else if (kind == 4 && std::uniform_int_distribution<int>(0, 1)(rng) == 0) {
            // Whatever bytes a keyboard or a line might send, then Enter.
            std::string raw;
            const int length = std::uniform_int_distribution<int>(1, 24)(rng);
            for (int b = 0; b < length; ++b) raw += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
            keys.bytes(raw);
            keys.type("");
        } else if (kind == 4 && std::uniform_int_distribution<int>(0, 20)(rng) == 0) {
            // Ctrl-D: ends the run when the entry is empty, else ignored.
            keys.key({KeyKind::end_of_file, 0});
        } else if (kind == 5 || kind == 6) {
            type_line(keys, random_number(rng), charset, rng);
        } else if (kind == 7) {
            // A paste: several lines in one read.
            std::string paste;
            for (int n = std::uniform_int_distribution<int>(2, 6)(rng); n > 0; --n) paste += random_number(rng) + "\r";
            keys.bytes(paste);
        } else {
            keys.type(random_number(rng));
        }
    }
}

TEST(DialogueFuzz, NoKeySequenceBreaksTheScreenOrTheCase)
{
    std::mt19937 rng(20261222);
    std::size_t keys_read = 0;
    for (int sequence = 0; sequence < TBEAM_FUZZ_SEQUENCES; ++sequence) {
        const Charset charset = sequence % 4 == 3 ? Charset::latin1 : Charset::utf8;
        CheckedTerminal keys(charset);
        testing::RecordingPrinter printer;
        printer.refusals = sequence % 3;
        // A plausible case first, then anything at all.
        for (const char* line : {"T", "300", "900", "18", "2", "10", "40", "4", "1", "3"}) {
            type_line(keys, line, charset, rng);
        }
        type_random_keys(keys, rng, std::uniform_int_distribution<int>(0, 200)(rng), charset);
        keys_read += keys.keys_left();

        // Until every key of the script is read: an end (item 13, Ctrl-D)
        // in the middle starts the program again on the keys that follow.
        for (int run = 0; run == 0 || !keys.script_done(); ++run) {
            Screen screen;
            Dialogue dialogue(screen, keys, printer, std::chrono::milliseconds(0));
            CaseRecord previous;
            int recomputations = 0;
            keys.new_case = true;
            dialogue.on_results_shown = [&](const Dialogue& d) {
                ++recomputations;
                const StressResults expected = check(d.record());
                const Screen& s = screen;
                // Columns 55 to 79: the last column is outside every field and
                // keeps what a result too wide for the screen left there.
                for (const auto& r : testing::result_rows) {
                    std::string shown = s.row_text(r.row).substr(54, 25);
                    shown.erase(shown.find_last_not_of(' ') + 1);
                    std::string want = picture(r.picture, expected.*r.value).substr(0, 25);
                    EXPECT_EQ(shown, want) << "sequence " << sequence << " row " << r.row;
                }
                if (!keys.new_case) {
                    int changed = 0;
                    for (int i = 0; i < item::count; ++i) {
                        const float a = previous.get(i), b = d.record().get(i);
                        if (!(a == b || (a != a && b != b))) ++changed;
                    }
                    EXPECT_LE(changed, 1) << "sequence " << sequence;
                }
                keys.new_case = false;
                previous = d.record();
            };
            dialogue.run();
            if (run == 0) {
                ASSERT_GE(recomputations, 1) << "sequence " << sequence;
            }
            if (::testing::Test::HasFailure()) return;
        }
        ASSERT_TRUE(keys.script_done());
    }
    std::printf("%zu scripted keys, every one read\n", keys_read);
}

}  // namespace
}  // namespace tbeam
