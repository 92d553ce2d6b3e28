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

class MemoryStore : public CaseStore {
public:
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
        if (failing) return Lookup::failed;
        return cases.count(identifier) || unreadable.count(identifier) ? Lookup::found : Lookup::absent;
    }
    Saving save(const CaseRecord& record, const StressResults& results) override
    {
        ++attempts;
        saved_as.push_back(record.identifier());
        if (taken) return {Saving::Outcome::taken, "tabella aperta da un altro tbeam"};
        if (failures > 0) {
            --failures;
            return {Saving::Outcome::failed, reason};
        }
        cases[record.identifier()] = record;
        saved_results[record.identifier()] = results;
        return {};
    }
    std::map<std::string, CaseRecord> cases;
    std::map<std::string, StressResults> saved_results;
    std::map<std::string, bool> unreadable;
    int failures = 0;
    std::string reason = "disco pieno";
    bool taken = false;  // by another program, for good
    int attempts = 0;
    std::vector<std::string> saved_as;  // the identifier of every attempt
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
        EXPECT_EQ(s.keys.pauses()[0].first.substr(0, 43), " *** ARCHIVIO NON AGGIORNATO: disco pieno  ");
        EXPECT_EQ(s.dialogue.unsaved(), (std::vector<Dialogue::Unsaved>{{"T1", "disco pieno"}}));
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
    for (const auto& [own, row3, row21] :
         {std::tuple{VerificationRequest{"SLE-QP", "C30/37", ""}, "SLE-QP C30/37", "VERIFICATA U=0.15"},
          std::tuple{VerificationRequest{"", "", "B450C"}, "", "acciaio non ammesso in TA"},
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
            std::string text = screen.row_text(row).substr(54);
            return text.substr(0, text.find_last_not_of(' ') + 1);
        };
        EXPECT_EQ(from_55(3), row3);
        EXPECT_EQ(from_55(21), row21);
    }
}

// T3 of the README's example, with no loads of its own.
constexpr float kg_per_kn = 1000.0f / 9.80665f;
CaseRecord example_t3()
{
    CaseRecord t3;
    t3.set_identifier("T3");
    const float values[] = {125000, 36, 3, 30, 100, 5, 4.62f, 12.06f, 3200};
    for (int i = 0; i <= item::shear; ++i) t3.set(i, values[i]);
    return t3;
}

// A case of a table judged at the ultimate limit state: T3 of the README's
// example with MEd 150 kN*m, VEd 120 kN, two-leg 8 mm stirrups at 20 cm.
// Row 3 says what is applied, row 21 the verdict; the dot-matrix line adds
// MRd and VRd, the page its block. The loads stay as read.
TEST(DialogueStore, AnUltimateLimitStateIsShownPrintedAndItsLoadsKept)
{
    CaseRecord t3 = example_t3();
    const DesignActions loads{150 * kg_per_kn * 100.0f, 120 * kg_per_kn, 1.005f, 20.0f};
    struct Step {
        DesignActions actions;
        UnitSystem units;
        std::string row21;
        std::string line;  // the dot-matrix report's VERIFICA line
        std::string block;  // a line of the page's block
    };
    DesignActions no_shear = loads;
    no_shear.shear.reset();
    DesignActions no_moment = loads;
    no_moment.moment.reset();
    // MRd 161.93 kN*m = 16,512.7 kg*m; VRd = VRsd 159.27 kN = 16,241.1 kg.
    const Step steps[] = {
        {loads, UnitSystem::kg, "VERIFICATA U=0.93", "VERIFICA SLU C25/30 B450C: U=0.93 VERIFICATA MRd=16512.7 VRd=16241.1",
         "  MRd = 16512.7 kgm   x = 3.63 cm   x/h = 0.10   eps s = 31.24 per mille   rapporto 0.93"},
        {loads, UnitSystem::si, "VERIFICATA U=0.93", "VERIFICA SLU C25/30 B450C: U=0.93 VERIFICATA MRd(kNm)=161.93 VRd(kN)=159.27",
         "  VRsd = 159.27 kN   VRcd = 237.41 kN   cot theta = 2.50   VRd = 159.27 kN   rapporto 0.75"},
        {no_shear, UnitSystem::kg, "INCOMPLETA U=0.93", "VERIFICA SLU C25/30 B450C: U=0.93 VERIFICA INCOMPLETA: manca VEd MRd=16512.7 VRd=16241.1",
         "  taglio non verificato: manca VEd"},
        {no_moment, UnitSystem::kg, "manca MEd", "VERIFICA NON APPLICATA: manca MEd", "manca MEd"},
    };
    for (const Step& step : steps) {
        Session s;
        s.dialogue.set_verification({"SLU", "C25/30", "B450C"});
        s.dialogue.set_units(step.units);
        CaseRecord r = t3;
        r.set_design_actions(step.actions);
        s.store.cases["T3"] = r;
        s.keys.lines({"T3", "11", "", "13"});
        s.dialogue.run();
        const Screen& screen = s.keys.last_seen();
        auto from_55 = [&](int row) {
            std::string text = screen.row_text(row).substr(54);
            return text.substr(0, text.find_last_not_of(' ') + 1);
        };
        EXPECT_EQ(from_55(3), "SLU C25/30 B450C");
        EXPECT_EQ(from_55(21), step.row21);
        ASSERT_EQ(s.printer.jobs.size(), 1u);
        EXPECT_NE(s.printer.jobs[0].second.find("\r\n" + step.line + "\r\n\x12\r\n"), std::string::npos) << ::testing::PrintToString(s.printer.jobs[0].second);
        ASSERT_EQ(s.printer.pages.size(), 1u);
        EXPECT_NE(s.printer.pages[0].find("(" + step.block + ") Tj"), std::string::npos) << step.block;
        EXPECT_EQ(s.store.cases["T3"].design_actions(), step.actions) << "the loads as read";
    }

    // A case typed new has no loads: the verdict's place says what is missing.
    Session typed;
    typed.dialogue.set_verification({"SLU", "C25/30", "B450C"});
    typed.keys.lines({TBEAM_TYPICAL_KEYS, "13"});
    typed.dialogue.run();
    EXPECT_EQ(typed.keys.last_seen().row_text(21).substr(54, 9), "manca MEd");
}

// Several methods: row 3 says them in 25 characters (NTC for the three,
// else joined by + without SLE-), row 21 the whole verdict and the largest
// U; the dot-matrix report a line a method, then the whole.
TEST(DialogueStore, SeveralMethodsAreShownAndPrintedEachOnItsOwnMoment)
{
    CaseRecord t3 = example_t3();
    DesignActions loads;
    loads.moment = 150 * kg_per_kn * 100.0f;
    loads.shear = 120 * kg_per_kn;
    loads.stirrup_area = 1.005f;
    loads.stirrup_spacing = 20.0f;
    loads.quasi_permanent_moment = 60000;
    t3.set_design_actions(loads);
    struct Step {
        std::string methods;
        std::string row3, row21;
        std::vector<std::string> lines;
    };
    const Step steps[] = {
        {"NTC", "NTC C25/30 B450C", "VERIFICATA U=0.93",
         {"VERIFICA SLE-RARA C25/30 B450C: U=0.08 VERIFICATA", "VERIFICA SLE-QP C25/30 B450C: U=0.03 VERIFICATA",
          "VERIFICA SLU C25/30 B450C: U=0.93 VERIFICATA MRd=16512.7 VRd=16241.1", "ESITO NTC C25/30 B450C: U=0.93 VERIFICATA"}},
        {"SLE-RARA+SLE-QP", "RARA+QP C25/30 B450C", "VERIFICATA U=0.08",
         {"VERIFICA SLE-RARA C25/30 B450C: U=0.08 VERIFICATA", "ESITO SLE-RARA+SLE-QP C25/30 B450C: U=0.08 VERIFICATA"}},
        {"TA+SLU", "", "TA da solo", {"VERIFICA NON APPLICATA: TA non si combina con altri metodi"}},
    };
    for (const Step& step : steps) {
        Session s;
        s.dialogue.set_verification({step.methods, "C25/30", "B450C"});
        s.store.cases["T3"] = t3;
        s.keys.lines({"T3", "11", "", "13"});
        s.dialogue.run();
        const Screen& screen = s.keys.last_seen();
        auto from_55 = [&](int row) {
            std::string text = screen.row_text(row).substr(54);
            return text.substr(0, text.find_last_not_of(' ') + 1);
        };
        EXPECT_EQ(from_55(3), step.row3) << step.methods;
        EXPECT_EQ(from_55(21), step.row21) << step.methods;
        ASSERT_EQ(s.printer.jobs.size(), 1u);
        for (const std::string& line : step.lines) {
            EXPECT_NE(s.printer.jobs[0].second.find("\r\n" + line + "\r\n"), std::string::npos)
                << line << "\n" << ::testing::PrintToString(s.printer.jobs[0].second);
        }
    }
}

// Nothing in tension: no resistance, the short form on row 21.
TEST(DialogueStore, AnUltimateLimitStateWithoutTensionSteelSaysSo)
{
    Session s;
    s.dialogue.set_verification({"SLU", "C25/30", "B450C"});
    CaseRecord r = typical_record();
    r.set(item::steel_tension, 0);
    r.set_design_actions({30000, 900, std::nullopt, std::nullopt});
    s.store.cases["T1"] = r;
    s.keys.lines({"T1", "13"});
    s.dialogue.run();
    EXPECT_EQ(s.keys.last_seen().row_text(21).substr(54, 14), "TESA ASSENTE  ");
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

TEST(DialogueStore, RowThreeNamesTheUnsavedCasesUntilEachIsSaved)
{
    Session s;
    s.store.failures = 2;
    s.keys.lines({TBEAM_TYPICAL_KEYS, "1", "20"});
    std::vector<std::string> row3;
    auto look = [&] { row3.push_back(s.keys.last_seen().row_text(3)); };
    s.keys.then(look);
    s.keys.lines({"1", "21"});
    s.keys.then(look);
    s.keys.lines({"13"});
    s.dialogue.run();
    const std::string mark = " *** NON SALVATE: T1";
    ASSERT_EQ(row3.size(), 2u);
    EXPECT_EQ(row3[0], mark + std::string(80 - mark.size(), ' ')) << "after two failed writes";
    EXPECT_EQ(row3[1], std::string(80, ' ')) << "gone once a write succeeds";
    EXPECT_TRUE(s.dialogue.unsaved().empty());
}

// Each failure says its reason on the prompt line, cut where the line
// ends; another program of ours holding the table is said in its own words.
TEST(DialogueStore, AFailedSaveSaysWhy)
{
    const std::string long_reason(90, 'x');
    for (const auto& [reason, taken, notice] :
         {std::tuple{std::string("tabella in sola lettura"), false, std::string(" *** ARCHIVIO NON AGGIORNATO: tabella in sola lettura")},
          std::tuple{long_reason, false, (" *** ARCHIVIO NON AGGIORNATO: " + long_reason).substr(0, 79)},
          std::tuple{std::string(), true, std::string(" *** TABELLA APERTA DA UN ALTRO TBEAM")}}) {
        Session s;
        s.store.failures = 1;
        s.store.reason = reason;
        s.store.taken = taken;
        s.keys.lines({TBEAM_TYPICAL_KEYS, "13"});
        s.dialogue.run();
        ASSERT_EQ(s.keys.pauses().size(), 1u);
        EXPECT_EQ(s.keys.pauses()[0].first, notice + std::string(80 - notice.size(), ' '));
        ASSERT_EQ(s.dialogue.unsaved().size(), 1u);
        EXPECT_EQ(s.dialogue.unsaved()[0].reason, taken ? "tabella aperta da un altro tbeam" : reason);
    }
}

// Item 12, and item 9 to another identifier, with the case unsaved: one
// more try, then the warning, and only the same item again goes on.
struct Leaving {
    const char* name;
    std::vector<std::string_view> first;   // the item and what follows it
    std::vector<std::string_view> again;   // typed after the warning
    std::string warning;
    friend void PrintTo(const Leaving& c, std::ostream* os) { *os << c.name; }
};

class LeavingAnUnsavedCase : public ::testing::TestWithParam<Leaving> {};

TEST_P(LeavingAnUnsavedCase, IsTriedOnceMoreThenWarnedThenAllowed)
{
    const Leaving& c = GetParam();
    Session s;
    s.store.failures = 100;
    s.keys.lines({TBEAM_TYPICAL_KEYS});
    for (auto line : c.first) s.keys.type(line);
    std::string prompt;
    std::string identifier_row;
    s.keys.then([&] {
        prompt = s.keys.last_seen().row_text(23);
        identifier_row = s.keys.last_seen().row_text(1);
    });
    // Anything else first: the warning no longer holds, and the item warns again.
    s.keys.lines({"10", "15"});
    for (auto line : c.first) s.keys.type(line);
    std::string second_prompt;
    s.keys.then([&] { second_prompt = s.keys.last_seen().row_text(23); });
    for (auto line : c.again) s.keys.type(line);
    std::string row3;
    s.keys.then([&] { row3 = s.keys.last_seen().row_text(3); });
    s.keys.lines({"13"});
    s.dialogue.run();

    EXPECT_TRUE(prompt.starts_with(c.warning)) << prompt;
    EXPECT_TRUE(identifier_row.starts_with("9.  TRAVE: T1 ")) << "the case stays as it was: " << identifier_row;
    EXPECT_TRUE(second_prompt.starts_with(c.warning)) << second_prompt;
    // The first entry, the two tries before each warning, n's change:
    // every one under T1.
    ASSERT_GE(s.store.saved_as.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(s.store.saved_as[i], "T1") << i;
    EXPECT_TRUE(row3.starts_with(" *** NON SALVATE: T1")) << row3;
    ASSERT_FALSE(s.dialogue.unsaved().empty());
    EXPECT_EQ(s.dialogue.unsaved()[0].identifier, "T1");
}

INSTANTIATE_TEST_SUITE_P(
    Items, LeavingAnUnsavedCase,
    ::testing::Values(Leaving{"NewCase", {"12"}, {"12", "T2", "300", "900", "18", "2", "10", "40", "4", "1", "3"},
                              " *** T1 NON SALVATA: 12 DI NUOVO PER PROCEDERE"},
                      Leaving{"AnotherIdentifier", {"9", "T2"}, {"9", "T2"}, " *** T1 NON SALVATA: 9 DI NUOVO PER PROCEDERE"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DialogueStore, ACaseSavedAtTheLastTryGoesOnWithoutAWord)
{
    Session s;
    s.store.failures = 1;
    s.keys.lines({TBEAM_TYPICAL_KEYS, "12", "T2", "300", "900", "18", "2", "10", "40", "4", "1", "3", "13"});
    s.dialogue.run();
    EXPECT_EQ(s.keys.pauses().size(), 1u) << "the first failure only";
    EXPECT_TRUE(s.store.cases.count("T1")) << "saved before the new case";
    EXPECT_TRUE(s.store.cases.count("T2"));
    EXPECT_TRUE(s.dialogue.unsaved().empty());
}

// Every unsaved case named on row 3, in the order they failed, cut with
// "..." past column 53; a new case's screen names them from its start.
TEST(DialogueStore, RowThreeListsEveryUnsavedCaseAcrossNewCases)
{
    Session s;
    s.store.failures = 1000;
    std::vector<std::string_view> keys;
    const std::vector<std::string> names{"TRAVE-0001", "TRAVE-0002", "TRAVE-0003", "TRAVE-0004"};
    for (const std::string& name : names) {
        s.keys.lines({name, "300", "900", "18", "2", "10", "40", "4", "1", "3", "12", "12"});
    }
    std::string first_entry_row3;
    s.keys.type("T9");
    s.keys.then([&] { first_entry_row3 = s.keys.last_seen().row_text(3); });
    s.keys.lines({"300"});
    s.dialogue.run();
    const std::string all = " *** NON SALVATE: TRAVE-0001, TRAVE-0002, TRAVE-0003, TRAVE-0004";
    EXPECT_EQ(first_entry_row3.substr(0, 53), all.substr(0, 50) + "...");
    EXPECT_EQ(first_entry_row3.substr(53), std::string(27, ' '));
    EXPECT_EQ(s.dialogue.unsaved().size(), 4u);
}

}  // namespace
}  // namespace tbeam
