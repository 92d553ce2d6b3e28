// The printed report: exact bytes for the printer, and item 11 in the
// dialogue.
#include "dialogue/dialogue.h"
#include "report/report.h"
#include "scripted_terminal.h"
#include "typical_case.h"
#include "cantilever_case.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tbeam {
namespace {

using testing::RecordingPrinter;
using testing::ScriptedTerminal;

using testing::first_report;
using testing::later_report;

struct Session {
    Screen screen;
    ScriptedTerminal keys;
    RecordingPrinter printer;
    Dialogue dialogue{screen, keys, printer, std::chrono::milliseconds(0)};
    Session() { keys.lines({TBEAM_TYPICAL_KEYS}); }
};

TEST(Report, FirstReportHasTheTitleLaterOnesDoNot)
{
    Session run;
    run.keys.lines({"11", "Solaio 2", "11"});
    run.dialogue.run();
    ASSERT_EQ(run.printer.jobs.size(), 2u);
    EXPECT_EQ(run.printer.jobs[0].second, first_report);
    EXPECT_EQ(run.printer.jobs[1].second, later_report);
    // The print title names the job.
    EXPECT_EQ(run.printer.jobs[0].first, "Solaio 2");
    EXPECT_EQ(run.printer.jobs[1].first, "Solaio 2");
    EXPECT_EQ(run.keys.last_seen().row_text(23).substr(0, 39), " NUMERO DELLA GRANDEZZA DA MODIFICARE  ");
}

// In SI the dot-matrix lines say their units: the moment in kN*m, the
// shear in kN, the stresses in N/mm2, each cut as the sheet cuts them.
TEST(Report, InSiTheLinesSayTheirUnits)
{
    CaseRecord r;
    r.set_identifier("T1");
    const float values[] = {30000, 18, 2, 10, 40, 4, 1, 3, 900};
    for (int i = 0; i <= item::shear; ++i) r.set(i, values[i]);
    const auto lines = report_lines(r, check(r), UnitSystem::si);
    EXPECT_EQ(lines[0], "TRAVE: T1   10 X 18  cm  Mf(kNm)= 2.941995   T(kN)= 8.825985   Af'= 1   Af= 3 cm2");
    // 16.74599, 612.02203 and 5.0578933 kg/cm2 are 1.6422, 60.0189 and
    // 0.4960 N/mm2.
    EXPECT_EQ(lines[1], "TENSIONI N/mm2:             CLS= 1.64     ACC.= 60      Tau cls = 0.49 ");
    EXPECT_EQ(report_lines(r, check(r), UnitSystem::kg), report_lines(r, check(r))) << "kg as always";
}

TEST(Report, TitleIsAskedOnThePromptLine)
{
    Session run;
    run.keys.type("11");
    run.dialogue.run();
    const std::string row = run.keys.last_seen().row_text(23);
    EXPECT_EQ(row, "TITOLO DI STAMPA " + std::string(63, ' '));
    EXPECT_TRUE(run.printer.jobs.empty());
}

TEST(Report, NewCaseAsksTheTitleAgain)
{
    Session run;
    run.keys.lines({"11", "Solaio 2", "12", TBEAM_TYPICAL_KEYS, "11",
                    "Solaio 2"});
    run.dialogue.run();
    ASSERT_EQ(run.printer.jobs.size(), 2u);
    EXPECT_EQ(run.printer.jobs[1].second, first_report);
}

TEST(Report, MissingPrinterKeepsTheCaseAndTheTitleLine)
{
    Session run;
    run.printer.refusals = 1;
    run.keys.lines({"11", "Solaio 2", "11"});
    run.dialogue.run();
    ASSERT_EQ(run.keys.pauses().size(), 1u);
    EXPECT_EQ(run.keys.pauses()[0].first, " *** STAMPANTE NON DISPONIBILE  " + std::string(48, ' '));
    // The second try is not asked the title again, yet carries its line.
    ASSERT_EQ(run.printer.jobs.size(), 1u);
    EXPECT_EQ(run.printer.jobs[0].second, first_report);
    EXPECT_EQ(run.dialogue.record().get(item::web), 10.0f);
    EXPECT_EQ(run.keys.last_seen().row_text(7).substr(0, 37), "1.  ALTEZZA UTILE          (h)   = 18");
}

// A page is a sheet of its own: every print has the title, and the
// beam's name beside it.
TEST(Report, EveryPrintedPageHasTheTitle)
{
    Session run;
    run.printer.refusals = 1;
    run.keys.lines({"11", "Solaio 2", "11", "11"});
    run.dialogue.run();
    ASSERT_EQ(run.printer.pages.size(), 2u);
    for (const std::string& page : run.printer.pages) {
        EXPECT_NE(page.find("(Solaio 2) Tj"), std::string::npos);
        EXPECT_NE(page.find("(Trave T1) Tj"), std::string::npos);
        EXPECT_NE(page.find("/Title (Solaio 2)"), std::string::npos);
    }
}

// While the printer has the job, row 23 says a print is under way.
TEST(Report, APrintUnderWayIsSaid)
{
    Session run;
    run.keys.lines({"11", "Solaio 2"});
    run.dialogue.run();
    bool said = false;
    for (const Screen& shown : run.keys.shown()) said = said || shown.row_text(23).starts_with("STAMPA IN CORSO...");
    EXPECT_TRUE(said);
    ASSERT_EQ(run.printer.jobs.size(), 1u);
    EXPECT_FALSE(run.keys.last_seen().row_text(23).starts_with("STAMPA IN CORSO")) << "the prompt back after it";
}

// A job taken that the printer has more to say of (still printing when
// its watch ended): said on the prompt line, the case printed.
TEST(Report, WhatThePrinterSaysOfATakenJobIsShown)
{
    Session run;
    run.printer.notice_text = " *** LAVORO 12 ANCORA IN STAMPA SU matrix";
    run.keys.lines({"11", "Solaio 2"});
    run.dialogue.run();
    ASSERT_EQ(run.keys.pauses().size(), 1u);
    EXPECT_EQ(run.keys.pauses()[0].first, " *** LAVORO 12 ANCORA IN STAMPA SU matrix" + std::string(39, ' '));
    EXPECT_EQ(run.printer.jobs.size(), 1u);
}

// The printed page's foot: the version, the date and the revision asked.
TEST(Report, ThePrintedPagesFootHasTheDateAndTheRevision)
{
    Session run;
    run.dialogue.set_page_foot({"02/01/2027", "B", false});
    run.keys.lines({"11", "Solaio 2"});
    run.dialogue.run();
    ASSERT_EQ(run.printer.pages.size(), 1u);
    EXPECT_NE(run.printer.pages[0].find(" - 02/01/2027 - Rev. B) Tj"), std::string::npos);
}

// Without a title the job is called by the program and the beam.
TEST(Report, AJobWithoutATitleIsNamedByTheBeam)
{
    Session run;
    run.keys.lines({"11", ""});
    run.dialogue.run();
    ASSERT_EQ(run.printer.jobs.size(), 1u);
    EXPECT_EQ(run.printer.jobs[0].first, "tbeam T1");
}

// The job's heading, given to the program, on every printed page.
TEST(Report, ThePrintedPageCarriesTheJobsHeading)
{
    Session run;
    run.dialogue.set_page_heading("Scuola \u00abVerdi\u00bb");
    run.keys.lines({"11", "Solaio 2", "11"});
    run.dialogue.run();
    ASSERT_EQ(run.printer.pages.size(), 2u);
    for (const std::string& page : run.printer.pages) EXPECT_NE(page.find("(Scuola \\253Verdi\\273) Tj"), std::string::npos);
}

// A verification asked: the screen says what it applies on row 3 and its
// verdict on row 21, from column 55; the dot-matrix report has one more
// line; the page its block. A case the verification cannot judge says why.
TEST(Report, AVerificationIsShownOnTheScreenAndPrinted)
{
    struct Step {
        VerificationRequest run;
        std::vector<std::string> keys;
        std::string row3, row21, line;
    };
    const Step steps[] = {
        {{"TA", "Rck250", "FeB44k"}, {"11", "Solaio 2"}, "TA Rck250 FeB44k", "ARM. A TAGLIO U=0.33",
         "VERIFICA TA Rck250 FeB44k: U=0.33 ARMATURA A TAGLIO TAU=5.5\r\n"},
        {{"TA", "Rck300", "FeB38k"}, {"11", "Solaio 2"}, "TA Rck300 FeB38k", "VERIFICATA U=0.30",
         "VERIFICA TA Rck300 FeB38k: U=0.30 VERIFICATA TAU=5.5\r\n"},
        // Ten times the moment: the concrete over 0.6 fck, the steel 1.67 times 0.8 fyk.
        {{"SLE-RARA", "C25/30", "B450C"}, {"0", "3000", "11", "Solaio 2"}, "SLE-RARA C25/30 B450C", "NON VERIFICATA U=1.67",
         "VERIFICA SLE-RARA C25/30 B450C: U=1.67 NON VERIFICATA: SIGMA cls, SIGMA Af\r\n"},
        {{"SLE-QP", "C25/30", ""}, {"0", "1e6", "11", "Solaio 2"}, "SLE-QP C25/30", "NON VERIFICATA U>99",
         "VERIFICA SLE-QP C25/30: U=608.23 NON VERIFICATA: SIGMA cls\r\n"},
        // n = 10: not TA, which the DM fixes at 15; the NTC's methods say it,
        // the steel's name dropped where row 3 has no room for all.
        {{"TA", "Rck250", "FeB44k"}, {"10", "10", "11", "Solaio 2"}, "", "n diverso da 15",
         "VERIFICA NON APPLICATA: TA con n = 10: il DM vuole n = 15\r\n"},
        {{"SLE-RARA", "C25/30", "B450C"}, {"10", "10", "11", "Solaio 2"}, "SLE-RARA C25/30 n=10", "VERIFICATA U=0.16",
         "VERIFICA SLE-RARA C25/30 B450C n=10: U=0.16 VERIFICATA\r\n"},
        // A negative moment with no top steel: nothing in tension, not verified.
        {{"TA", "Rck250", "FeB44k"}, {"0", "-300", "6", "0", "11", "Solaio 2"}, "TA Rck250 FeB44k", "NON VERIFICATA U=n.d.",
         "VERIFICA TA Rck250 FeB44k: U=n.d. NON VERIFICATA: armatura tesa assente TAU=n.d.\r\n"},
    };
    for (const Step& step : steps) {
        Session run;
        run.dialogue.set_verification(step.run);
        for (const std::string& k : step.keys) run.keys.type(k);
        run.dialogue.run();
        const Screen& s = run.keys.last_seen();
        auto from_55 = [&](int row) {
            std::string text = s.row_text(row).substr(54);
            return text.substr(0, text.find_last_not_of(' ') + 1);
        };
        EXPECT_EQ(from_55(3), step.row3);
        EXPECT_EQ(from_55(21), step.row21);
        ASSERT_EQ(run.printer.jobs.size(), 1u);
        const std::string& raw = run.printer.jobs[0].second;
        EXPECT_NE(raw.find("\r\n" + step.line + "\x12\r\n"), std::string::npos) << raw;
        ASSERT_EQ(run.printer.pages.size(), 1u);
        EXPECT_NE(run.printer.pages[0].find("(VERIFICA) Tj"), std::string::npos);
    }
}

// Where the verdict judges the shear (TA), the stress it judges beside d on
// row 15: Tau z, not the Tau cls the panel shows; cleared where no method
// judges it.
TEST(Report, TheJudgedShearIsShownBesideD)
{
    for (const auto& [run, row15] : {std::pair{VerificationRequest{"TA", "Rck250", "FeB44k"}, std::string("Tau z =  5.5")},
                                     std::pair{VerificationRequest{"SLE-RARA", "C25/30", "B450C"}, std::string()},
                                     std::pair{VerificationRequest{}, std::string()}}) {
        Session s;
        s.dialogue.set_verification(run);
        s.keys.lines({"13"});
        s.dialogue.run();
        std::string text = s.keys.last_seen().row_text(15).substr(54);
        text = text.substr(0, text.find_last_not_of(' ') + 1);
        EXPECT_EQ(text, row15) << run.method;
    }
}

// Without a verification, neither place is written nor is the line printed.
TEST(Report, WithoutAVerificationTheScreenAndTheReportAreAsBefore)
{
    Session run;
    run.keys.lines({"11", "Solaio 2"});
    run.dialogue.run();
    EXPECT_EQ(run.keys.last_seen().text(), testing::typical_screen);
    EXPECT_EQ(run.printer.jobs[0].second, testing::first_report);
    EXPECT_EQ(run.printer.pages[0].find("VERIFICA)"), std::string::npos);
}

// A negative moment: the steel in tension is the top one, and one more
// condensed line says which edge is compressed and the height taken.
TEST(Report, ANegativeMomentPrintsTheTopSteelAndSaysTheBottomEdgeIsCompressed)
{
    const CaseRecord record = testing::cantilever();
    const std::string bytes = build_report(record, check(record), false);
    EXPECT_EQ(bytes, testing::report_setup +
                         "\x0f\r\n"
                         "TRAVE: T5   25 X 28    Mf=-420   T= 1500   Af'= 6.16   Af= 3.08 \r\n"
                         "TENSIONI:     CLS= 12.7     ACC.= 272     Tau cls = 2 \r\n"
                         "MOMENTO NEGATIVO: LEMBO INFERIORE COMPRESSO, H = h + h' = 31 \r\n"
                         "\x12\r\n");
}

struct PieceCase {
    std::string name;
    int item_or_result;  // quantity item, or -1 SIGMA cls, -2 SIGMA Af, -3 Tau cls
    float value;
    std::string expected;  // the piece after its label
    friend void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }
};

class ReportPieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(ReportPieces, AreCutAndWrittenInFreeFormat)
{
    const PieceCase& c = GetParam();
    CaseRecord record;
    StressResults results;
    std::string label;
    switch (c.item_or_result) {
    case -1: results.sigma_cls = c.value; label = "CLS="; break;
    case -2: results.sigma_af = c.value; label = "ACC.="; break;
    case -3: results.tau_cls = c.value; label = "Tau cls ="; break;
    default:
        record.set(c.item_or_result, c.value);
        label = c.item_or_result == item::moment ? "Mf=" : "T=";
    }
    const std::string bytes = build_report(record, results, false);
    EXPECT_NE(bytes.find(label + c.expected), std::string::npos) << bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Report, ReportPieces,
    ::testing::Values(PieceCase{"MomentCutToKgcmThenKgm", item::moment, 123.5f, " 1.23 "},
                      PieceCase{"ShearCut", item::shear, 900.9f, " 900 "},
                      PieceCase{"NegativeShearCutTowardZero", item::shear, -900.9f, "-900 "},
                      PieceCase{"ConcreteToOneDecimal", -1, 16.746f, " 16.7 "},
                      PieceCase{"SteelWhole", -2, 612.02f, " 612 "},
                      PieceCase{"TauWithoutDecimals", -3, 5.0579f, " 5 "},
                      PieceCase{"NegativeSteelTowardZero", -2, -612.9f, "-612 "},
                      PieceCase{"HugeSteel", -2, 3e38f, " 3E+38 "},
                      PieceCase{"NotComputable", -1, std::numeric_limits<float>::quiet_NaN(), " n.d. "},
                      PieceCase{"InfiniteTau", -3, std::numeric_limits<float>::infinity(), " n.d. "}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tbeam
