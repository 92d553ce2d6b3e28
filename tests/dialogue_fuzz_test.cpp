// Long random sequences of keys must never break the dialogue: after every
// key the screen is sound, and after every recomputation the results shown
// are those of the record, which changed in one item at most.
#include "analysis/stress_check.h"
#include "console/dialogue.h"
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

void type_random_keys(CheckedTerminal& keys, std::mt19937& rng, int lines)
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
        } else {
            keys.type(random_number(rng));
        }
    }
}

TEST(DialogueFuzz, NoKeySequenceBreaksTheScreenOrTheCase)
{
    std::mt19937 rng(20261222);
    for (int sequence = 0; sequence < TBEAM_FUZZ_SEQUENCES; ++sequence) {
        Screen screen;
        CheckedTerminal keys;
        testing::RecordingPrinter printer;
        printer.refusals = sequence % 3;
        // A plausible case first, then anything at all.
        keys.lines({"T", "300", "900", "18", "2", "10", "40", "4", "1", "3"});
        type_random_keys(keys, rng, std::uniform_int_distribution<int>(0, 200)(rng));
        Dialogue dialogue(screen, keys, printer, std::chrono::milliseconds(0));

        CaseRecord previous;
        int recomputations = 0;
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
        ASSERT_GE(recomputations, 1) << "sequence " << sequence;
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
}  // namespace tbeam
