// The first entry of a case and the results screen, typed on a scripted
// keyboard and read back from the in-memory screen.
#include "dialogue/dialogue.h"
#include "scripted_terminal.h"
#include "typical_case.h"

#include <gtest/gtest.h>

#include <sstream>

#include <string>

namespace tbeam {
namespace {

using testing::RecordingPrinter;
using testing::ScriptedTerminal;
using testing::typical_screen;

// The typical case: beam T1, 300 kg*m, 900 kg, then h, h', b, B, d, Af', Af.
ScriptedTerminal& type_typical_case(ScriptedTerminal& keys)
{
    return keys.lines({TBEAM_TYPICAL_KEYS});
}

struct Session {
    Screen screen;
    ScriptedTerminal keys;
    RecordingPrinter printer;
    Dialogue dialogue{screen, keys, printer, std::chrono::milliseconds(0)};
};

std::string trimmed(const Screen& s, int row)
{
    std::string line = s.row_text(row);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}


TEST(Dialogue, TypicalCaseShowsDataAndResults)
{
    Session run;
    type_typical_case(run.keys);
    run.dialogue.run();
    const Screen& s = run.keys.last_seen();
    EXPECT_EQ(s.text(), typical_screen);
    // Reverse video: the heading and the item-number prompt, nothing else.
    for (int r = 1; r <= Screen::rows; ++r) {
        for (int c = 1; c <= Screen::cols; ++c) {
            const bool heading = (r == 1 || r == 2) && c >= 54 && c <= 75;
            const bool prompt = r == 23 && c <= 39;
            EXPECT_EQ(s.at(r, c).reverse, heading || prompt) << r << "," << c;
        }
    }
    // The cursor waits after the two blanks that follow the prompt.
    EXPECT_EQ(s.row(), 23);
    EXPECT_EQ(s.col(), 42);
    EXPECT_EQ(run.dialogue.record().get(item::moment), 30000.0f);
    EXPECT_EQ(run.keys.bells(), 0);
}

TEST(Dialogue, ShowsNFromTheStartAndAsksOnThePromptLine)
{
    Session run;  // nothing typed: the screen as the identifier is first asked
    run.dialogue.run();
    const Screen& s = run.keys.last_seen();
    EXPECT_EQ(trimmed(s, 4), std::string(59, ' ') + "10. n = 15");
    EXPECT_EQ(trimmed(s, 23), " IDENTIFICAZIONE -> TRAVE (max 10 car.):");
    EXPECT_EQ(s.row(), 23);
    EXPECT_EQ(s.col(), 42);
}

struct IdentifierCase {
    std::string name;
    std::string typed;
    bool accepted;
    friend void PrintTo(const IdentifierCase& c, std::ostream* os) { *os << c.name; }
};

class Identifier : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(Identifier, IsAtMostTenCharacters)
{
    Session run;
    run.keys.type(GetParam().typed);
    run.dialogue.run();
    const Screen& s = run.keys.last_seen();
    if (GetParam().accepted) {
        EXPECT_EQ(trimmed(s, 1).substr(0, 11 + GetParam().typed.size()), "9.  TRAVE: " + GetParam().typed);
        EXPECT_EQ(trimmed(s, 23), " MOMENTO FLETTENTE (Kgm)");
    } else {
        // Asked again on a clean prompt line, with no message.
        EXPECT_EQ(trimmed(s, 23), " IDENTIFICAZIONE -> TRAVE (max 10 car.):");
        EXPECT_EQ(s.col(), 42);
        EXPECT_EQ(trimmed(s, 1), std::string(53, ' ') + " VERIFICA A FLESSIONE");
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogue, Identifier,
                         ::testing::Values(IdentifierCase{"TenCharacters", "TRAVE-0123", true},
                                           IdentifierCase{"ElevenCharacters", "TRAVE-01234", false},
                                           IdentifierCase{"Empty", "", true},
                                           IdentifierCase{"BlanksCommasQuotes", "a, \"b\" 'c'", true}),
                         [](const auto& info) { return info.param.name; });

TEST(Dialogue, FlangeEqualToTheWebIsAccepted)
{
    Session run;
    run.keys.lines({"T1", "300", "900", "18", "2", "10", "10", "4", "1", "3"});
    run.dialogue.run();
    EXPECT_EQ(trimmed(run.keys.last_seen(), 13), "4.  LARGHEZZA ALA          (B)   = 10");
    EXPECT_EQ(run.dialogue.record().get(item::flange), 10.0f);
}

TEST(Dialogue, FlangeNarrowerThanTheWebIsAskedAgainInPlace)
{
    Session run;
    run.keys.lines({"T1", "300", "900", "18", "2", "10", "9.5"});
    run.dialogue.run();
    const Screen& s = run.keys.last_seen();
    // The refused width is gone and the cursor is back after the symbol.
    EXPECT_EQ(trimmed(s, 13), "4.  LARGHEZZA ALA          (B)   =");
    EXPECT_EQ(s.row(), 13);
    EXPECT_EQ(s.col(), 36);
    EXPECT_EQ(run.keys.bells(), 0);

    Session run2;
    run2.keys.lines({"T1", "300", "900", "18", "2", "10", "9.5", "40", "4", "1", "3"});
    run2.dialogue.run();
    EXPECT_EQ(run2.keys.last_seen().text(), typical_screen);
}

TEST(Dialogue, MomentIsShownInKgmAndHeldInKgcm)
{
    Session run;
    run.keys.lines({"T1", "2.5", "900"});
    run.dialogue.run();
    EXPECT_EQ(trimmed(run.keys.last_seen(), 5), "0.  MOMENTO FLETTENTE = 2.5");
    EXPECT_EQ(run.dialogue.record().get(item::moment), 250.0f);

    // Shown as computed in single precision, not as typed.
    Session odd;
    odd.keys.lines({"T1", "0.646", "900"});
    odd.dialogue.run();
    EXPECT_EQ(trimmed(odd.keys.last_seen(), 5), "0.  MOMENTO FLETTENTE = 0.6460001");
}

TEST(Dialogue, RefusedNumberRingsAndIsTypedAgainInPlace)
{
    Session run;
    run.keys.lines({"T1", "tre", "3,5x\b"});
    run.dialogue.run();
    EXPECT_EQ(run.keys.bells(), 1);
    EXPECT_EQ(run.dialogue.record().get(item::moment), 350.0f);
    EXPECT_EQ(trimmed(run.keys.last_seen(), 5), "0.  MOMENTO FLETTENTE = 3.5");
}

TEST(Dialogue, RefusedNumberLeavesTheCursorAfterThePrompt)
{
    Session run;
    run.keys.lines({"T1", "1e99"});
    run.dialogue.run();
    const Screen& s = run.keys.last_seen();
    EXPECT_EQ(trimmed(s, 23), " MOMENTO FLETTENTE (Kgm)");
    EXPECT_EQ(s.col(), 26);
    EXPECT_EQ(run.keys.bells(), 1);
}

TEST(Dialogue, EntryNeverReachesTheLastColumn)
{
    Session run;
    run.keys.type("T1").press(std::string(60, '7'));  // no Enter: still typing
    run.dialogue.run();
    const Screen& s = run.keys.last_seen();
    // The prompt ends on column 25; 54 digits fit up to column 79.
    EXPECT_EQ(s.row_text(23).substr(25), std::string(54, '7') + " ");
    EXPECT_EQ(s.col(), 80);
    EXPECT_EQ(run.keys.bells(), 6);
}

TEST(Dialogue, BackspaceOnlyTakesBackWhatWasTyped)
{
    Session run;
    run.keys.type("\b\bT\b\bT2");
    run.dialogue.run();
    EXPECT_EQ(run.dialogue.record().identifier(), "T2");
    EXPECT_EQ(trimmed(run.keys.last_seen(), 1).substr(0, 13), "9.  TRAVE: T2");
}

TEST(Dialogue, ControlKeysNeverReachTheScreen)
{
    Session run;
    run.keys.type("T\x1b\t\x07" "1");
    run.dialogue.run();
    EXPECT_EQ(run.dialogue.record().identifier(), "T1");
}

TEST(Dialogue, AccentedLettersAreTypedWithAnApostrophe)
{
    Session run;
    // The euro sign rings and is not taken; è in a number makes it refused.
    run.keys.bytes("Trav\xc3\xa8\xe2\x82\xac\r3\xc3\xa8" "0\r300\r");
    run.dialogue.run();
    EXPECT_EQ(run.dialogue.record().identifier(), "Trave'");
    EXPECT_EQ(run.dialogue.record().get(item::moment), 30000.0f);
    EXPECT_EQ(run.keys.bells(), 2);
    EXPECT_EQ(trimmed(run.keys.last_seen(), 1).substr(0, 17), "9.  TRAVE: Trave'");
}

TEST(Dialogue, AnAccentedLetterObeysTheLastColumnRule)
{
    Session run;
    // The prompt ends on column 25: 53 digits reach column 78, the letter
    // lands on 79, and its apostrophe would take the last column.
    run.keys.type("T1").press(std::string(53, '7')).bytes("\xc3\xa8");
    run.dialogue.run();
    const Screen& s = run.keys.last_seen();
    EXPECT_EQ(s.row_text(23).substr(25), std::string(53, '7') + "e ");
    EXPECT_EQ(run.keys.bells(), 1);
}

TEST(Dialogue, CtrlDOnAnEmptyEntryEndsOnlyThere)
{
    Session run;
    // Ctrl-D inside a typed entry is ignored; on an empty one it ends.
    run.keys.type("T\x04" "1").type("\x04").type("300");
    run.dialogue.run();
    EXPECT_EQ(run.dialogue.record().identifier(), "T1");
    EXPECT_FALSE(run.keys.script_done());
    EXPECT_EQ(run.dialogue.record().get(item::moment), 0.0f);
}

// In SI: the moment asked and shown in kN*m, the shear in kN, the labels
// saying so; the stresses in N/mm2 with one decimal more than in kg/cm2.
TEST(DialogueUnits, TheScreenInSiAsksAndShowsItsUnits)
{
    Screen screen;
    ScriptedTerminal keys;
    RecordingPrinter printer;
    Dialogue dialogue(screen, keys, printer, std::chrono::milliseconds(0));
    dialogue.set_units(UnitSystem::si);
    std::vector<std::string> prompts;
    keys.lines({"T1"});
    keys.then([&] { prompts.push_back(keys.last_seen().row_text(23)); });
    keys.lines({"2.941995"});
    keys.then([&] { prompts.push_back(keys.last_seen().row_text(23)); });
    keys.lines({"8.825985", "18", "2", "10", "40", "4", "1", "3"});
    std::string shown;
    keys.then([&] { shown = keys.last_seen().text(); });
    keys.lines({"8", "9.80665", "13"});
    dialogue.run();
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_TRUE(prompts[0].starts_with(" MOMENTO FLETTENTE (kNm) ")) << prompts[0];
    EXPECT_TRUE(prompts[1].starts_with(" SOLLECITAZIONE DI TAGLIO (kN) ")) << prompts[1];
    // The typical case: 300 kg*m and 900 kg held.
    CaseRecord typed = dialogue.record();
    EXPECT_EQ(typed.get(item::moment), 30000.0f);
    EXPECT_EQ(typed.get(item::shear), 1000.0f) << "9.80665 kN typed at item 8";
    std::istringstream rows(shown);
    std::vector<std::string> row(26);
    for (int r = 1; r <= 25 && std::getline(rows, row[static_cast<std::size_t>(r)]); ++r) {}
    EXPECT_EQ(row[5].substr(0, 40), "0.  MOMENTO FLETTENTE = 2.941995        ");
    EXPECT_EQ(row[7].substr(54, 12), "X =  5.2    ");
    EXPECT_EQ(row[9].substr(54, 20), "SIGMA cls =   1.64  ") << row[9];
    EXPECT_EQ(row[11].substr(54, 20), "Tau cls   =  0.50   ") << row[11];
    EXPECT_EQ(row[17].substr(54, 20), "SIGMA Af' =  -15.2  ") << row[17];
    EXPECT_EQ(row[19].substr(54, 20), "SIGMA Af  =   60.0  ") << row[19];
    EXPECT_EQ(row[21].substr(0, 44), "8.  TAGLIO                       = 8.825985 ") << row[21];
}

}  // namespace
}  // namespace tbeam
