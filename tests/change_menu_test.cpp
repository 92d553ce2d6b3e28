// The change menu: each script types the typical case, then the keys of one
// change; every row must be as the change leaves it and the rest unchanged.
#include "analysis/stress_check.h"
#include "dialogue/dialogue.h"
#include "format/print_format.h"
#include "result_rows.h"
#include "scripted_terminal.h"
#include "typical_case.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tbeam {
namespace {

using testing::RecordingPrinter;
using testing::ScriptedTerminal;

const std::vector<std::string> typical_keys{TBEAM_TYPICAL_KEYS};

struct Session {
    Screen screen;
    ScriptedTerminal keys;
    RecordingPrinter printer;
    Dialogue dialogue{screen, keys, printer, std::chrono::milliseconds(0)};

    explicit Session(const std::vector<std::string>& more = {})
    {
        for (const auto& k : typical_keys) keys.type(k);
        for (const auto& k : more) keys.type(k);
        dialogue.run();
    }
};

std::string trimmed(const std::string& line)
{
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

const testing::ResultRow* result_row_at(int row)
{
    for (const auto& r : testing::result_rows) {
        if (r.row == row) return &r;
    }
    return nullptr;
}

std::string shown_result(const StressResults& r, int row)
{
    const testing::ResultRow& result = *result_row_at(row);
    return picture(result.picture, r.*result.value);
}

struct ChangeCase {
    std::string name;
    std::vector<std::string> keys;
    std::map<int, std::string> rows;         // rows as the change leaves them
    std::map<int, float> record;             // quantities as the change leaves them
    int notices = 0;
    friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }
};

class ChangeMenu : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeMenu, ChangesJustWhatTheItemNumberSays)
{
    const ChangeCase& c = GetParam();
    const Session before;
    const Session after(c.keys);
    const Screen& old_screen = before.keys.last_seen();
    const Screen& s = after.keys.last_seen();
    const StressResults now = check(after.dialogue.record());

    for (int row = 1; row <= Screen::rows; ++row) {
        // Rows with a result keep it from column 55 on.
        const bool result_row = result_row_at(row) != nullptr;
        const std::size_t data_width = result_row ? 54 : Screen::cols;
        const std::string data = s.row_text(row).substr(0, data_width);
        if (auto it = c.rows.find(row); it != c.rows.end()) {
            EXPECT_EQ(trimmed(data), it->second) << "row " << row;
        } else if (row != 23) {
            EXPECT_EQ(data, old_screen.row_text(row).substr(0, data_width)) << "row " << row;
        }
        if (result_row) {
            EXPECT_EQ(trimmed(s.row_text(row).substr(54)), shown_result(now, row)) << "row " << row;
        }
    }
    // Back at the item-number prompt, with the results of the record as it is.
    EXPECT_EQ(trimmed(s.row_text(23)), " NUMERO DELLA GRANDEZZA DA MODIFICARE");
    EXPECT_EQ(after.dialogue.results(), now);

    for (int i = 0; i < item::count; ++i) {
        const auto it = c.record.find(i);
        const float expected = it != c.record.end() ? it->second : before.dialogue.record().get(i);
        EXPECT_EQ(after.dialogue.record().get(i), expected) << "item " << i;
    }
    ASSERT_EQ(static_cast<int>(after.keys.pauses().size()), c.notices);
    for (const auto& [row23, length] : after.keys.pauses()) {
        EXPECT_EQ(trimmed(row23), " *** DIMENSIONE INCOMPATIBILE");
    }
}

const std::string menu_line = "(11=STAMPA)/(12=NUOVO CASO)/(13=USCITA)";

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangeMenu,
    ::testing::Values(
        ChangeCase{"WiderFlange", {"4", "60"}, {{13, "4.  LARGHEZZA ALA          (B)   = 60"}}, {{4, 60}}},
        ChangeCase{"WebEqualToFlange", {"3", "40"}, {{11, "3.  LARGH. ANIMA           (b)   = 40"}}, {{3, 40}}},
        ChangeCase{"WebWiderThanFlangeRefused", {"3", "50", "12.5"},
                   {{11, "3.  LARGH. ANIMA           (b)   = 12.5"}}, {{3, 12.5f}}, 1},
        ChangeCase{"FlangeNarrowerRefusedTwice", {"4", "5", "9.99", "11"},
                   {{13, "4.  LARGHEZZA ALA          (B)   = 11"}}, {{4, 11}}, 2},
        ChangeCase{"MomentTypedInKgm", {"0", "7.5"}, {{5, "0.  MOMENTO FLETTENTE = 7.5"}}, {{0, 750}}},
        ChangeCase{"ModularRatio", {"10", "10"}, {{4, std::string(59, ' ') + "10. n = 10"}}, {{10, 10}}},
        ChangeCase{"Shear", {"8", "1200"}, {{21, "8.  TAGLIO                       = 1200"}}, {{8, 1200}}},
        // Non-whole numbers select the quantity they round to, on the row
        // computed from the number as typed, with no width test.
        ChangeCase{"CoverOnRowTen", {"2.4", "3"}, {{10, std::string(34, ' ') + " 3"}}, {{2, 3}}},
        ChangeCase{"CoverHalfWayToRowTen", {"2.25", "3"}, {{10, std::string(34, ' ') + " 3"}}, {{2, 3}}},
        ChangeCase{"CoverJustBelowHalfWay", {"2.2", "3"}, {{9, "2.  COPRIFERRO SUP.        (h')  = 3"}}, {{2, 3}}},
        ChangeCase{"WebWithoutWidthTest", {"3.2", "50"},
                   {{11, "3.  LARGH. ANIMA           (b)   = 50"}}, {{3, 50}}},
        ChangeCase{"FlangeWithoutWidthTest", {"4.3", "5"},
                   {{14, std::string(34, ' ') + " 5"}}, {{4, 5}}},
        ChangeCase{"MomentWithoutFactor", {"0.3", "5"}, {{6, std::string(34, ' ') + " 5"}}, {{0, 5}}},
        ChangeCase{"SpareSlotOnRowTwentyTwo", {"8.7", "42"}, {{22, std::string(34, ' ') + " 42"}}, {{9, 42}}},
        ChangeCase{"SpareSlotOnThePromptLine", {"9.2", "42"}, {}, {{9, 42}}},
        ChangeCase{"ModularRatioOverTheMenuLine", {"9.6", "1234567"},
                   {{24, menu_line + "567"}}, {{10, 1234567}}},
        ChangeCase{"ModularRatioOnRowTwentyFive", {"10.2", "12"}, {{25, std::string(34, ' ') + " 12"}}, {{10, 12}}},
        ChangeCase{"ModularRatioBelowTheScreen", {"10.4", "12"}, {{25, std::string(34, ' ') + " 12"}}, {{10, 12}}},
        // 10.5 and above round to 11, which is no quantity: nothing changes.
        ChangeCase{"RoundsToElevenHalfWay", {"10.5", "99"}, {}, {}},
        ChangeCase{"RoundsToEleven", {"10.9", "99"}, {}, {}},
        ChangeCase{"IgnoredNumbers", {"-1", "-0.2", "11.5", "14", "1e30"}, {}, {}}),
    [](const auto& info) { return info.param.name; });

TEST(ChangeMenuDetail, ShorterResultsLeaveNothingBehind)
{
    // A huge moment makes the steel stresses wide; a small one must not
    // leave their digits on the screen.
    const Session run({"0", "3e9", "0", "0.001"});
    const Screen& s = run.keys.last_seen();
    EXPECT_EQ(trimmed(s.row_text(19).substr(54)), "SIGMA Af  =    0");
    EXPECT_EQ(trimmed(s.row_text(17).substr(54)), "SIGMA Af' =     0");
}

// The worked cantilever T5, n = 10, then the keys of one change: the
// screen as they leave it.
Screen cantilever_after(const std::vector<std::string>& change)
{
    Screen screen;
    ScriptedTerminal keys;
    RecordingPrinter printer;
    Dialogue dialogue(screen, keys, printer, std::chrono::milliseconds(0));
    keys.lines({"T5", "-420", "1500", "28", "3", "25", "25", "4", "6.16", "3.08"});
    keys.lines({"10", "10"});
    for (const std::string& k : change) keys.type(k);
    dialogue.run();
    return keys.last_seen();
}

TEST(ChangeMenuDetail, ANegativeMomentShowsTheSectionTurnedOverAndSaysSo)
{
    const std::string notice = "M<0: LEMBO INF. COMPRESSO";
    struct Step {
        std::vector<std::string> change;
        std::string row13;  // from column 55
        std::map<int, std::string> results;
    };
    // X above the bottom edge, the concrete compressed there, the top steel
    // in tension and the bottom steel compressed, as worked by hand.
    const std::map<int, std::string> turned_over{{7, "X =  8.9"}, {9, "SIGMA cls =  12.7"}, {11, "Tau cls   =  2.0"},
                                                 {17, "SIGMA Af' =   272"}, {19, "SIGMA Af  =  -84"}};
    const Step steps[] = {
        {{}, notice, turned_over},
        // Item 4 blanks its row; the notice is drawn again after the results.
        {{"4", "30"}, notice, turned_over},
        // Positive: the section as typed, the top steel compressed (X = 6.175
        // by hand), the notice gone.
        {{"0", "420"}, "", {{7, "X =  6.2"}, {9, "SIGMA cls =  15.0"}, {17, "SIGMA Af' =   -77"}, {19, "SIGMA Af  =  531"}}},
    };
    for (const Step& step : steps) {
        const Screen s = cantilever_after(step.change);
        const std::string label = step.change.empty() ? "typed" : step.change[0];
        EXPECT_EQ(trimmed(s.row_text(13).substr(54)), step.row13) << label;
        EXPECT_EQ(s.row_text(13).size(), 80u);
        EXPECT_EQ(s.row_text(13)[79], ' ') << "the last column stays free";
        for (const auto& [row, text] : step.results) EXPECT_EQ(trimmed(s.row_text(row).substr(54)), text) << label;
    }
}

TEST(ChangeMenuDetail, NoticeStaysAloneOnThePromptLineDuringThePause)
{
    Screen screen;
    ScriptedTerminal keys;
    RecordingPrinter printer;
    Dialogue dialogue(screen, keys, printer, std::chrono::milliseconds(1000));
    for (const auto& k : typical_keys) keys.type(k);
    keys.lines({"3", "41"});
    dialogue.run();
    ASSERT_EQ(keys.pauses().size(), 1u);
    EXPECT_EQ(keys.pauses()[0].first, " *** DIMENSIONE INCOMPATIBILE  " + std::string(49, ' '));
    EXPECT_EQ(keys.pauses()[0].second, std::chrono::milliseconds(1000));
    // Then the same item is asked again.
    EXPECT_EQ(trimmed(keys.last_seen().row_text(23)), "N. 3 :  NUOVO VALORE");
    EXPECT_EQ(dialogue.record().get(item::web), 41.0f);  // kept until retyped
}

TEST(ChangeMenuDetail, IdentifierChangesOnRowOneOnly)
{
    const Session run({"9", "LUNGHISSIMA", "X"});
    const Session before;
    const Screen& s = run.keys.last_seen();
    // The rest of the longer old identifier is blanked; the heading stays.
    const std::string old_row = before.keys.last_seen().row_text(1);
    EXPECT_EQ(s.row_text(1), "9.  TRAVE: X" + std::string(9, ' ') + old_row.substr(21));
    EXPECT_EQ(run.dialogue.record().identifier(), "X");
    EXPECT_EQ(run.dialogue.results(), before.dialogue.results());
    for (int row = 2; row <= 22; ++row) EXPECT_EQ(s.row_text(row), before.keys.last_seen().row_text(row));
}

TEST(ChangeMenuDetail, NewCaseStartsAgainFromScratch)
{
    const Session run({"10", "9", "12"});
    const Screen& s = run.keys.last_seen();
    EXPECT_EQ(trimmed(s.row_text(4)), std::string(59, ' ') + "10. n = 15");
    EXPECT_EQ(trimmed(s.row_text(23)), " IDENTIFICAZIONE -> TRAVE (max 10 car.):");
    for (int row : {5, 7, 9, 11, 13, 24}) EXPECT_EQ(trimmed(s.row_text(row)), "") << row;
    EXPECT_EQ(run.dialogue.record(), CaseRecord{});
}

TEST(ChangeMenuDetail, EndStopsReadingKeys)
{
    Session run({"13", "4", "60"});
    EXPECT_FALSE(run.keys.script_done());
    EXPECT_EQ(run.dialogue.record().get(item::flange), 40.0f);
}

}  // namespace
}  // namespace tbeam
