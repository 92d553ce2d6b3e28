// The dialogue against a store of cases in memory: a case opened by its
// identifier, kept after every change, renamed as a copy, and what the
// user is told when the store refuses.
#include "console/dialogue.h"
#include "scripted_terminal.h"
#include "typical_case.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tbeam {
namespace {

using testing::RecordingPrinter;
using testing::ScriptedTerminal;

class MemoryStore : public CaseStore {
public:
    Lookup load(const std::string& identifier, CaseRecord& record) override
    {
        if (unreadable.count(identifier)) return Lookup::unreadable;
        const auto it = cases.find(identifier);
        if (it == cases.end()) return Lookup::absent;
        record = it->second;
        return Lookup::found;
    }
    bool holds(const std::string& identifier) override { return cases.count(identifier) || unreadable.count(identifier); }
    bool save(const CaseRecord& record, const StressResults& results) override
    {
        ++attempts;
        if (failures > 0) {
            --failures;
            return false;
        }
        cases[record.identifier()] = record;
        saved_results[record.identifier()] = results;
        return true;
    }
    std::map<std::string, CaseRecord> cases;
    std::map<std::string, StressResults> saved_results;
    std::map<std::string, bool> unreadable;
    int failures = 0;
    int attempts = 0;
};

CaseRecord typical_record()
{
    CaseRecord r;
    r.set_identifier("T1");
    const float values[] = {30000, 18, 2, 10, 40, 4, 1, 3, 900};
    for (int i = 0; i <= item::shear; ++i) r.set(i, values[i]);
    return r;
}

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
    EXPECT_EQ(s.store.cases["T1"].get(item::modular_ratio), 10.0f);
    EXPECT_EQ(s.store.cases["T2"].get(item::flange), 60.0f);
    EXPECT_EQ(s.store.saved_results["T2"], check(s.store.cases["T2"]));
    EXPECT_TRUE(s.dialogue.unsaved().empty());
}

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
        EXPECT_EQ(s.dialogue.unsaved(), std::vector<std::string>{"T1"});
        EXPECT_EQ(s.dialogue.record(), typical_record()) << "the case stays as typed";
    }
    later.store.failures = 1;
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
    s.keys.lines({"T1", "11", "11", "13"});
    s.dialogue.run();
    ASSERT_EQ(s.printer.jobs.size(), 2u);
    EXPECT_EQ(s.printer.jobs[0].second, testing::first_report);
    EXPECT_EQ(s.printer.jobs[1].second, testing::later_report);
}

TEST(DialogueStore, ATitleTypedIsKept)
{
    Session s;
    s.keys.lines({TBEAM_TYPICAL_KEYS, "11", "Solaio 3", "13"});
    s.dialogue.run();
    EXPECT_EQ(s.store.cases["T1"].print_title(), "Solaio 3");
}

}  // namespace
}  // namespace tbeam
