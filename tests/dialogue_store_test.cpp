// The dialogue against a store of cases in memory: a case opened by its
// identifier, kept after every change, renamed as a copy, and what the
// user is told when the store refuses.
#include "dialogue/dialogue.h"
#include "scripted_terminal.h"
#include "typical_case.h"

#include <gtest/gtest.h>

#include <tuple>

#include <map>
#include <string>

namespace tbeam {
namespace {

using testing::RecordingPrinter;
using testing::ScriptedTerminal;

// A store kept in maps whose failures the tests switch on by hand: a store that cannot be read,
// single rows that cannot, and writes that are refused. The maps are public, so a test puts cases
// in before the run and looks at them after it.
class MemoryStore : public CaseStore {
public:
    // The whole store's failure is tested before the single row's, and record is written only when
    // the case is found; on any other answer the caller's record stays as it was.
    Lookup load(const std::string& identifier, CaseRecord& record) override
    {
        if (failing) return Lookup::failed;
        if (unreadable.count(identifier)) return Lookup::unreadable;
        const auto it = cases.find(identifier);
        if (it == cases.end()) return Lookup::absent;
        record = it->second;
        return Lookup::found;
    }
    Lookup look_up(const std::string& identifier) override
    {
        // An identifier whose row is unreadable still counts as found, so a rename cannot take it
        // over.
        if (failing) return Lookup::failed;
        return cases.count(identifier) || unreadable.count(identifier) ? Lookup::found : Lookup::absent;
    }
    bool save(const CaseRecord& record, const StressResults& results) override
    {
        // Counted before the refusal, so attempts includes the writes that failed. The failing
        // flag plays no part here: it stops reads, not writes.
        ++attempts;
        if (failures > 0) {
            // Each refusal uses up one failure and leaves both maps untouched; with failures at 2,
            // the third save is the first to succeed.
            --failures;
            return false;
        }
        cases[record.identifier()] = record;
        saved_results[record.identifier()] = results;
        return true;
    }
    std::map<std::string, CaseRecord> cases;
    std::map<std::string, StressResults> saved_results;
    // Only the presence of a key counts; the bool is not looked at, so an entry set to false would
    // be unreadable too.
    std::map<std::string, bool> unreadable;
    int failures = 0;
    int attempts = 0;
    bool failing = false;  // the store cannot be read
};

// The record that the typical keys should give. n is not set and keeps the value a new record has.
CaseRecord typical_record()
{
    CaseRecord r;
    r.set_identifier("T1");
    // In item order, not in typing order: the shear, 900, is typed second but stands last here.
    // The moment is held in kg*cm, so the 300 kg*m typed is 30000.
    const float values[] = {30000, 18, 2, 10, 40, 4, 1, 3, 900};
    for (int i = 0; i <= item::shear; ++i) r.set(i, values[i]);
    return r;
}

// The dialogue is built from the members above it, so it must stay declared last: members are
// constructed in order of declaration.
struct Session {
    Screen screen;
    ScriptedTerminal keys;
    RecordingPrinter printer;
    MemoryStore store;
    Dialogue dialogue{screen, keys, printer, std::chrono::milliseconds(0), &store};
};

TEST(DialogueStore, AStoredCaseOpensAsTheSameScreenAsTypedByHand)
{
    Session typed;
    typed.keys.lines({TBEAM_TYPICAL_KEYS});
    typed.dialogue.run();

    Session opened;
    opened.store.cases["T1"] = typical_record();
    opened.keys.lines({"T1"});
    opened.dialogue.run();
    EXPECT_EQ(opened.keys.last_seen().text(), testing::typical_screen);
    EXPECT_EQ(opened.keys.last_seen(), typed.keys.last_seen());
    EXPECT_EQ(opened.dialogue.record(), typical_record());
}

// After the first entry, 4 and 60 change B, 10 and 10 change n, 9 and T2 rename the case, and 13
// ends the run.
TEST(DialogueStore, KeepsTheCaseAfterEveryRecomputeAndIdentifierChangeShowingTheScreenFirst)
{
    Session s;
    s.keys.lines({TBEAM_TYPICAL_KEYS, "4", "60", "10", "10", "9", "T2", "13"});
    s.dialogue.run();
    // The first entry, B, n, the new identifier.
    EXPECT_EQ(s.store.attempts, 4);
    ASSERT_EQ(s.keys.shown().size(), 4u);
    EXPECT_NE(s.keys.shown()[1].row_text(13).find("(B)   = 60"), std::string::npos) << "shown before it is kept";
    // Renamed as a copy: the old case as it was last kept.
    ASSERT_TRUE(s.store.cases.count("T1") && s.store.cases.count("T2"));
    // T1 was last written with n already at 10, by the third save; the rename wrote T2 in the
    // fourth and left T1 alone.
    EXPECT_EQ(s.store.cases["T1"].get(item::modular_ratio), 10.0f);
    EXPECT_EQ(s.store.cases["T2"].get(item::flange), 60.0f);
    EXPECT_EQ(s.store.saved_results["T2"], check(s.store.cases["T2"]));
    EXPECT_TRUE(s.dialogue.unsaved().empty());
}

// The case is computed at the end of the entry and again when B becomes 50, yet save is called
// neither time.
TEST(DialogueStore, ACaseWithNoIdentifierIsNotKept)
{
    Session s;
    s.keys.lines({"", "300", "900", "18", "2", "10", "40", "4", "1", "3", "4", "50"});
    s.dialogue.run();
    EXPECT_EQ(s.store.attempts, 0);
    EXPECT_TRUE(s.keys.shown().empty());
}

TEST(DialogueStore, AnIdentifierAnotherCaseHasIsRefusedAndAskedAgain)
{
    Session s;
    s.store.cases["T2"] = typical_record();
    // T3 follows T2 with no second 9: after the refusal the dialogue is still asking for the
    // identifier.
    s.keys.lines({TBEAM_TYPICAL_KEYS, "9", "T2", "T3", "13"});
    s.dialogue.run();
    ASSERT_EQ(s.keys.pauses().size(), 1u);
    EXPECT_EQ(s.keys.pauses()[0].first.substr(0, 28), " *** TRAVE GIA' IN ARCHIVIO ");
    EXPECT_EQ(s.dialogue.record().identifier(), "T3");
    EXPECT_TRUE(s.store.cases.count("T3"));
}

TEST(DialogueStore, ACaseThatCannotBeReadIsRefusedAndTheIdentifierAskedAgain)
{
    Session s;
    s.store.unreadable["T1"] = true;
    s.keys.lines({"T1", "T4", "300", "900", "18", "2", "10", "40", "4", "1", "3"});
    s.dialogue.run();
    ASSERT_EQ(s.keys.pauses().size(), 1u);
    EXPECT_EQ(s.keys.pauses()[0].first.substr(0, 24), " *** RIGA NON LEGGIBILE ");
    EXPECT_TRUE(s.store.cases.count("T4"));
}

TEST(DialogueStore, AFailedWriteIsSaidKeptInMemoryAndTriedAgain)
{
    Session s;
    s.store.failures = 1;
    s.keys.lines({TBEAM_TYPICAL_KEYS});
    Session later;
    {
        s.dialogue.run();
        ASSERT_EQ(s.keys.pauses().size(), 1u);
        EXPECT_EQ(s.keys.pauses()[0].first.substr(0, 30), " *** ARCHIVIO NON AGGIORNATO  ");
        // The one failure is used up by the first write, so another attempt would have succeeded;
        // T1 still being listed shows that none was made when the keys ran out.
        EXPECT_EQ(s.dialogue.unsaved(), std::vector<std::string>{"T1"});
        EXPECT_EQ(s.dialogue.record(), typical_record()) << "the case stays as typed";
    }
    later.store.failures = 1;
    // The first write fails, then item 1 changes the depth to 20 and the second write goes
    // through, which takes T1 off the unsaved list.
    later.keys.lines({TBEAM_TYPICAL_KEYS, "1", "20", "13"});
    later.dialogue.run();
    EXPECT_TRUE(later.dialogue.unsaved().empty()) << "the next change wrote it";
    EXPECT_EQ(later.store.cases["T1"].get(item::depth), 20.0f);
}

TEST(DialogueStore, AStoredTitlePrintsOnTheFirstReportUnasked)
{
    Session s;
    CaseRecord r = typical_record();
    r.set_print_title("Solaio 2");
    s.store.cases["T1"] = r;
    // Were the title asked for, the second 11 would be taken as the answer and only one job would
    // be printed.
    s.keys.lines({"T1", "11", "11", "13"});
    s.dialogue.run();
    ASSERT_EQ(s.printer.jobs.size(), 2u);
    EXPECT_EQ(s.printer.jobs[0].second, testing::first_report);
    EXPECT_EQ(s.printer.jobs[1].second, testing::later_report);
}

// A title read from a table keeps its characters: the page shows them,
// the dot-matrix report writes them as a printer without accents does,
// and the case goes back with the title as it was read.
TEST(DialogueStore, AStoredTitleKeepsItsCharactersOnThePageAndIsWrittenPlainOnTheDotMatrix)
{
    Session s;
    CaseRecord r = typical_record();
    r.set_print_title("Vano scala \u00e0 la fa\u00e7ade \u2013 n\u00b03");
    s.store.cases["T1"] = r;
    // Item 0 takes the moment again at the 300 it already has, so the beam itself does not change.
    s.keys.lines({"T1", "11", "0", "300", "13"});
    s.dialogue.run();
    ASSERT_EQ(s.printer.jobs.size(), 1u);
    // The accented a becomes a and an apostrophe, while the cedilla c, the dash and the degree
    // sign are dropped; the blanks on both sides of the dash remain, hence two before n3.
    EXPECT_NE(s.printer.jobs[0].second.find("\x1bW1Vano scala a' la faade  n3\x1bW0"), std::string::npos)
        << s.printer.jobs[0].second;
    ASSERT_EQ(s.printer.pages.size(), 1u);
    // The page holds the same characters as octal codes of three digits: \260 is the degree sign
    // and the 3 after it is text.
    EXPECT_NE(s.printer.pages[0].find("(Vano scala \\340 la fa\\347ade \\226 n\\2603) Tj"), std::string::npos);
    EXPECT_EQ(s.store.cases["T1"].print_title(), r.print_title());
}

// A stored case's own method and materials win over the run's; one the
// verification cannot apply opens all the same, the reason on row 21.
TEST(DialogueStore, AStoredCasesVerificationWinsAndItsFaultIsShownInPlaceOfTheVerdict)
{
    // The case's request is taken whole or not at all. The second one names only a steel, and row
    // 3 stays empty instead of being filled from the run's TA and Rck250; only the third, wholly
    // empty, falls back on the run's. The fault text stops at 25 characters, columns 55 to 79.
    for (const auto& [own, row3, row21] :
         {std::tuple{VerificationRequest{"SLE-QP", "C30/37", ""}, "SLE-QP C30/37", "VERIFICATA U=0.12"},
          std::tuple{VerificationRequest{"", "", "B450C"}, "", "acciaio B450C: nessuna te"},
          std::tuple{VerificationRequest{}, "TA Rck250 FeB44k", "ARM. A TAGLIO U=0.33"}}) {
        Session s;
        s.dialogue.set_verification({"TA", "Rck250", "FeB44k"});
        CaseRecord r = typical_record();
        r.set_verification(own);
        s.store.cases["T1"] = r;
        s.keys.lines({"T1", "13"});
        s.dialogue.run();
        const Screen& screen = s.keys.last_seen();
        auto from_55 = [&](int row) {
            // Index 54 is column 55. On a blank row find_last_not_of gives npos, and adding 1
            // wraps it to 0, so the result is an empty string.
            std::string text = screen.row_text(row).substr(54);
            return text.substr(0, text.find_last_not_of(' ') + 1);
        };
        EXPECT_EQ(from_55(3), row3);
        EXPECT_EQ(from_55(21), row21);
    }
}

TEST(DialogueStore, ATitleTypedIsKept)
{
    Session s;
    // With no title stored, the first 11 asks for one, and the next line is its answer.
    s.keys.lines({TBEAM_TYPICAL_KEYS, "11", "Solaio 3", "13"});
    s.dialogue.run();
    EXPECT_EQ(s.store.cases["T1"].print_title(), "Solaio 3");
}

TEST(DialogueStore, AnIdentifierIsTakenWithoutTheBlanksAtItsEnds)
{
    Session s;
    s.store.cases["T1"] = typical_record();
    s.keys.lines({"  T1 ", "13"});
    s.dialogue.run();
    EXPECT_EQ(s.keys.last_seen().row_text(1).substr(0, 15), "9.  TRAVE: T1  ");
    EXPECT_EQ(s.dialogue.record(), typical_record()) << "the stored case opened";

    // Ten characters between the blanks are ten characters; blanks alone
    // are no identifier, and such a case is not kept.
    Session ten;
    // Fourteen characters are typed, so the limit of ten must be applied after the blanks are
    // removed.
    ten.keys.lines({"  ABCDEFGHIJ  ", "300", "900", "18", "2", "10", "40", "4", "1", "3", "13"});
    ten.dialogue.run();
    EXPECT_EQ(ten.dialogue.record().identifier(), "ABCDEFGHIJ");
    Session blank;
    blank.keys.lines({"    ", "300", "900", "18", "2", "10", "40", "4", "1", "3", "9", "   ", "13"});
    blank.dialogue.run();
    EXPECT_EQ(blank.dialogue.record().identifier(), "");
    EXPECT_EQ(blank.store.attempts, 0);
}

// The callbacks switch the store between readable and unreadable at their places in the script. T1
// is refused twice, the empty identifier then starts a case, and T2 is refused on the rename:
// three pauses, before T3 is accepted.
TEST(DialogueStore, NoCaseStartsUnderAnIdentifierThatCouldNotBeLookedUp)
{
    Session s;
    s.store.failing = true;
    s.keys.lines({"T1", "T1"});
    s.keys.then([&] { s.store.failing = false; });
    s.keys.lines({"", "300", "900", "18", "2", "10", "40", "4", "1", "3", "9"});
    s.keys.then([&] { s.store.failing = true; });
    s.keys.lines({"T2"});
    s.keys.then([&] { s.store.failing = false; });
    s.keys.lines({"T3", "13"});
    s.dialogue.run();
    ASSERT_EQ(s.keys.pauses().size(), 3u);
    for (const auto& pause : s.keys.pauses()) EXPECT_EQ(pause.first.substr(0, 29), " *** ARCHIVIO NON LEGGIBILE  ");
    EXPECT_EQ(s.dialogue.record().identifier(), "T3");
    EXPECT_EQ(s.store.cases.count("T1"), 0u) << "no case was started under T1";
    EXPECT_EQ(s.store.cases.count("T2"), 0u) << "nor under T2";
}

TEST(DialogueStore, TheWholeResponseIsShownBeforeTheCaseIsWritten)
{
    Session s;
    s.keys.lines({TBEAM_TYPICAL_KEYS, "4", "60", "13"});
    s.dialogue.run();
    ASSERT_EQ(s.keys.shown().size(), 2u);
    for (const Screen& shown : s.keys.shown()) {
        EXPECT_TRUE(shown.row_text(23).starts_with(" NUMERO DELLA GRANDEZZA DA MODIFICARE    ")) << shown.row_text(23);
        EXPECT_EQ(shown.row(), 23);
        // The prompt and its blanks fill columns 1 to 41.
        EXPECT_EQ(shown.col(), 42) << "the cursor where the number goes";
    }
    EXPECT_NE(s.keys.shown()[1].row_text(13).find("(B)   = 60"), std::string::npos);
    EXPECT_NE(s.keys.shown()[1].row_text(7), s.keys.shown()[0].row_text(7)) << "the new results";
}

// The first entry and the change to 20 use up both failures, so the change to 21 is the first
// write to succeed.
TEST(DialogueStore, RowThreeSaysSoWhileTheCaseIsNotSaved)
{
    Session s;
    s.store.failures = 2;
    s.keys.lines({TBEAM_TYPICAL_KEYS, "1", "20"});
    std::vector<std::string> row3;
    // The row is copied while the script is running, because last_seen after the run would show
    // only the final screen.
    s.keys.then([&] { row3.push_back(s.keys.last_seen().row_text(3)); });
    s.keys.lines({"1", "21"});
    s.keys.then([&] { row3.push_back(s.keys.last_seen().row_text(3)); });
    s.keys.lines({"13"});
    s.dialogue.run();
    const std::string mark = " *** ARCHIVIO NON AGGIORNATO";
    ASSERT_EQ(row3.size(), 2u);
    EXPECT_EQ(row3[0], mark + std::string(80 - mark.size(), ' ')) << "after two failed writes";
    EXPECT_EQ(row3[1], std::string(80, ' ')) << "gone once a write succeeds";
    EXPECT_TRUE(s.dialogue.unsaved().empty());
}

}  // namespace
}  // namespace tbeam
