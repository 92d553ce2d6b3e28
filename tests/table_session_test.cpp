// The program on a table of cases, through a terminal: cases opened and
// kept, the file changed only where the case is, renames, refusals, a lost
// folder, a kill in the middle of saving, and a table edited meanwhile.
#include "file_contents.h"
#include "pty_session.h"
#include "typical_case.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tbeam {
namespace {

namespace fs = std::filesystem;
using testing::PtySession;
using namespace std::chrono_literals;

using testing::contents;

// Splits at CRLF without regard to quotes, so a quoted cell with a line break spans two entries.
// The spreadsheet below gives seven: the header, T1, two halves of T2, the filler row, T3 and the
// empty entry after the last line end.
std::vector<std::string> crlf_lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        // Text that does not end in CRLF gets no empty entry after it, so a lost final line end
        // shows up in the tests as a smaller count.
        if (end == std::string::npos) {
            lines.push_back(text.substr(at));
            return lines;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    // A last line end: an empty line after it.
    lines.emplace_back();
    return lines;
}

// A table as an Italian spreadsheet saves it: ';', decimal comma, CRLF, a
// Windows-1252 accent, a quoted cell with a line break, a filler row, and
// a column of the user's own.
const std::string spreadsheet =
    "TRAVE;Piano;Mf;T;h;h';b;B;d;Af';Af;n;TITOLO;X;SIGMA cls;Tau cls;SIGMA Af';SIGMA Af;Tau z=I/Sn;NOTE\r\n"
    "T1;terra;300;900;18;2;10;40;4;1;3;;;;;;;;;\r\n"
    "T2;\"Citt\xe0\r\nalta\";2,5;900;25;2;10;40;8;1;3;;Solaio;;;;;;;\r\n"
    ";;;;;;;;;;;;;;;;;;;\r\n"
    "T3;primo;\"1,5\";900;18;2;10;40;4;1;3;10;;;;;;;;\r\n";

class TableSession : public ::testing::Test {
protected:
    fs::path dir = fs::path(::testing::TempDir()) / ("tbeam-table-" + std::to_string(getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path table = dir / "travi.csv";
    void SetUp() override
    {
        fs::remove_all(dir);
        // The name of a parameterised test contains a slash, which makes one more level of
        // folders; create_directories makes the levels in between as well.
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Replaces the whole file, and the temporary stream closes it before the next statement.
    // Called while the program runs, it plays the part of another program editing the table.
    void write(const std::string& bytes) { std::ofstream(table, std::ios::binary) << bytes; }

    std::unique_ptr<PtySession> start()
    {
        auto term = std::make_unique<PtySession>(TBEAM_BINARY, 25, 80, std::vector<std::string>{},
                                                 std::vector<std::string>{table.string()});
        EXPECT_TRUE(term->wait_for_text(23, " IDENTIFICAZIONE"));
        return term;
    }
    static void wait_for_menu(PtySession& term)
    {
        ASSERT_TRUE(term.wait_until([&] { return term.row(23).starts_with(" NUMERO DELLA GRANDEZZA") && term.cursor_col() == 42; }));
        term.settle(50ms);
    }
    // A stored case opened (B 40), its flange made 60 and the program ended.
    void widen_stored_case(const std::string& identifier)
    {
        auto term = start();
        term->type_lines({identifier});
        wait_for_menu(*term);
        EXPECT_NE(term->row(13).find("(B)   = 40"), std::string::npos) << "the stored case";
        term->type_lines({"4", "60"});
        ASSERT_TRUE(term->wait_for_text(13, "(B)   = 60"));
        wait_for_menu(*term);
        term->type_lines({"13"});
        ASSERT_EQ(term->wait_exit(), 0);
    }
    // T1 of the spreadsheet opened, its folder taken away, and B changed
    // to 50: the write fails and says so, the case at the menu.
    std::unique_ptr<PtySession> change_with_the_folder_gone()
    {
        write(spreadsheet);
        auto term = start();
        term->type_lines({"T1"});
        wait_for_menu(*term);
        fs::remove_all(dir);
        term->type_lines({"4", "50"});
        EXPECT_TRUE(term->wait_for_text(23, " *** ARCHIVIO NON AGGIORNATO: cartella inesistente"));
        wait_for_menu(*term);
        return term;
    }
};

TEST_F(TableSession, AStoredCaseOpensAsTheSameScreenAsTypedByHand)
{
    write(spreadsheet);
    auto term = start();
    term->type_lines({"T1"});
    wait_for_menu(*term);
    std::istringstream expected(testing::typical_screen);
    std::string line;
    for (int r = 1; r <= 25 && std::getline(expected, line); ++r) EXPECT_EQ(term->row(r), line) << "row " << r;
    // At the menu 13 ends the program. The other numbers typed in these tests are 1 for h, 4 for
    // B, 9 for a new identifier and 12 for another case.
    term->type_lines({"13"});
    // wait_exit gives the raw wait status, as the WIFEXITED checks further down show; zero there
    // means a normal exit with status 0.
    EXPECT_EQ(term->wait_exit(), 0);
}

TEST_F(TableSession, AChangeRewritesItsRowAndNoOtherByte)
{
    write(spreadsheet);
    auto term = start();
    term->type_lines({"T1"});
    wait_for_menu(*term);
    term->type_lines({"4", "60"});
    ASSERT_TRUE(term->wait_for_text(13, "(B)   = 60"));
    wait_for_menu(*term);
    term->type_lines({"13"});
    ASSERT_EQ(term->wait_exit(), 0);

    // Entry 1 is T1's row, the one that may differ. Comparing the rest covers the two halves of T2
    // as well, so the Windows-1252 byte and the line break inside the quotes must survive the
    // save.
    const auto before = crlf_lines(spreadsheet);
    const auto after = crlf_lines(contents(table));
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i == 1) continue;
        EXPECT_EQ(after[i], before[i]) << "line " << i + 1;
    }
    // The case's own cells: what already said it kept, B and the results anew.
    EXPECT_EQ(after[1].substr(0, 36), "T1;terra;300;900;18;2;10;60;4;1;3;;;");
    // The 36 characters before it end with the empty n and TITOLO, so X starts here. With B = 60
    // and n = 15, p = (4*50 + 15*4)/10 = 26 and 2q = (30*(1*2 + 3*18) + 16*50)/10 = 248, so X =
    // -26 + sqrt(676 + 248) = 4.397. With B still 40 it would be 5.238.
    EXPECT_EQ(after[1].substr(36, 3), "4,3") << "X, with the decimal comma";
    EXPECT_EQ(after[1].substr(after[1].size() - 1), ";") << "an empty NOTE";
    // Twenty columns take 19 separators: the save neither drops nor adds a cell.
    EXPECT_EQ(std::count(after[1].begin(), after[1].end(), ';'), 19);
}

TEST_F(TableSession, ANewCaseIsAddedAtTheEndAndATableIsMadeWhereNoneWas)
{
    auto term = start();  // no table yet
    // The identifier comes first, then Mf, T, h, h', b, B, d, Af' and Af in the order of the new
    // table's columns. Neither n nor the title is asked for.
    term->type_lines({"T9", "2,5", "900", "18", "2", "10", "40", "4", "1", "3"});
    wait_for_menu(*term);
    term->type_lines({"13"});
    ASSERT_EQ(term->wait_exit(), 0);
    const auto lines = crlf_lines(contents(table));
    // The header, the new row, and the empty entry that shows the row was ended with CRLF.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "TRAVE;Mf;T;h;h';b;B;d;Af';Af;n;TITOLO;X;SIGMA cls;Tau cls;SIGMA Af';SIGMA Af;Tau z=I/Sn;NOTE");
    // n 15 reads as the empty cell: a new row leaves it empty.
    EXPECT_EQ(lines[1].substr(0, 33), "T9;2,5;900;18;2;10;40;4;1;3;;;5,2");
    EXPECT_EQ(lines[2], "");

    write(spreadsheet);
    auto again = start();
    again->type_lines({"T5", "300", "900", "18", "2", "10", "40", "4", "1", "3"});
    wait_for_menu(*again);
    again->type_lines({"13"});
    ASSERT_EQ(again->wait_exit(), 0);
    const std::string now = contents(table);
    ASSERT_EQ(now.substr(0, spreadsheet.size()), spreadsheet) << "every row before it as it was";
    // This table has the user's Piano column, so the new row leaves a cell empty after T5, which
    // T9 in the new table did not have. X starts with 5,2 in both, since the neutral axis does not
    // depend on the moment.
    EXPECT_EQ(now.substr(spreadsheet.size(), 34), "T5;;300;900;18;2;10;40;4;1;3;;;5,2");
}

TEST_F(TableSession, ARenameIsACopyAndAnIdentifierInUseIsRefused)
{
    write(spreadsheet);
    auto term = start();
    term->type_lines({"T1"});
    wait_for_menu(*term);
    term->type_lines({"9", "T2"});
    ASSERT_TRUE(term->wait_for_text(23, " *** TRAVE GIA' IN ARCHIVIO"));
    // The refusal is shown on the same row, so the question comes back only after it; the wait
    // allows for the time the message stays up.
    ASSERT_TRUE(term->wait_for_text(23, " NUOVO IDENTIFICATORE", 5000ms));
    term->type_lines({"T7"});
    wait_for_menu(*term);
    EXPECT_EQ(term->row(1).substr(0, 13), "9.  TRAVE: T7");
    term->type_lines({"13"});
    ASSERT_EQ(term->wait_exit(), 0);
    const std::string now = contents(table);
    const auto lines = crlf_lines(now);
    // The spreadsheet's seven entries and one more row. T2 takes two entries, so the added T7 is
    // entry 6, before the empty last one.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1].substr(0, 12), "T1;terra;300") << "the old case stays";
    EXPECT_EQ(lines[6].substr(0, 30), "T7;;300;900;18;2;10;40;4;1;3;;") << "the new one: the case, not the user's cells";
}

TEST_F(TableSession, ASecondProgramOnTheSameTableIsRefused)
{
    write(spreadsheet);
    auto first = start();
    // The first program is past its opening by now, because start waited for its question, so the
    // table is already held. Standard error is joined to the output so that the pipe carries the
    // message.
    FILE* second = popen((std::string(TBEAM_BINARY) + " " + table.string() + " </dev/null 2>&1").c_str(), "r");
    char buffer[512] = {};
    // Reads up to the end of the output before pclose collects the status; one byte of the zeroed
    // buffer is kept back.
    const std::size_t n = fread(buffer, 1, sizeof buffer - 1, second);
    const int status = pclose(second);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(std::string(buffer, n), "tbeam: " + table.string() + ": tabella gia' aperta da un altro tbeam\n");
    // Ctrl-D at the identifier question ends the program normally.
    first->type("\x04");
    EXPECT_EQ(first->wait_exit(), 0);
}

struct RefusedTable {
    std::string name;
    std::string bytes;
    std::string message;  // after "tbeam: TABLE"
    friend void PrintTo(const RefusedTable& c, std::ostream* os) { *os << c.name; }
};

// TableSession already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class TableRefused : public TableSession, public ::testing::WithParamInterface<RefusedTable> {};

// Before the screen is taken: without a terminal at all.
TEST_P(TableRefused, BeforeTheScreenIsTaken)
{
    write(GetParam().bytes);
    FILE* run = popen((std::string(TBEAM_BINARY) + " " + table.string() + " </dev/null 2>&1").c_str(), "r");
    char buffer[512] = {};
    const std::size_t n = fread(buffer, 1, sizeof buffer - 1, run);
    EXPECT_EQ(WEXITSTATUS(pclose(run)), 1);
    // The comparison is with the whole output, so control sequences sent to a screen before the
    // message would fail it too.
    EXPECT_EQ(std::string(buffer, n), "tbeam: " + table.string() + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, TableRefused,
    ::testing::Values(RefusedTable{"MissingColumns", "TRAVE;Mf;T;h;b;B\r\nT1;3;4;5;6;7\r\n", ": mancano le colonne h', d, Af', Af"},
                      RefusedTable{"DuplicateIdentifiers",
                                   "TRAVE;Mf;T;h;h';b;B;d;Af';Af\r\nT1;1;1;1;1;1;1;1;1;1\r\n\r\nT2;1;1;1;1;1;1;1;1;1\r\n"
                                   "Citt\xe0;1;1;1;1;1;1;1;1;1\r\nCitta';1;1;1;1;1;1;1;1;1\r\n",
                                   ":6: TRAVE Citta' gia' alla riga 5"},
                      // A quote past the header: every cell read as a spreadsheet quotes it.
                      RefusedTable{"DuplicateIdentifiersOneQuoted",
                                   "TRAVE;Mf;T;h;h';b;B;d;Af';Af\r\n\"T1\";1;1;1;1;1;1;1;1;1\r\n"
                                   "\"T\r\n2\";1;1;1;1;1;1;1;1;1\r\n T1 ;1;1;1;1;1;1;1;1;1\r\n",
                                   ":5: TRAVE T1 gia' alla riga 2"},
                      RefusedTable{"QuoteNeverClosed", "TRAVE;Mf;T;h;h';b;B;d;Af';Af\r\n\"T1;1\r\n", ":2: virgolette non chiuse"},
                      // Both decimal marks: refused as the batch mode refuses it.
                      RefusedTable{"BothDecimalMarks",
                                   "TRAVE;Mf;T;h;h';b;B;d;Af';Af\r\nK1;38.720;20.686;30;3.5;30;100;5;4;12\r\n"
                                   "T2;1250,5;900;18;2;10;40;4;1;3,5\r\n",
                                   ":2: colonna h': '3.5' col punto decimale in una tabella con la virgola (2 celle contro 1)"},
                      RefusedTable{"AnUnknownUnit", "TRAVE;Mf [kNcm];T;h;h';b;B;d;Af';Af\r\nT1;300;900;18;2;10;40;4;1;3\r\n",
                                   ": colonna Mf: unita' 'kNcm' sconosciuta (kgm, tm, kNm)"},
                      RefusedTable{"AColumnWithoutAUnitAmongUnits",
                                   "TRAVE;Mf [kNm];T [kN];h [cm];h' [cm];b [cm];B [cm];d;Af' [cm2];Af [cm2]\r\n",
                                   ": colonna d senza unita' in una tabella con unita'"},
                      // A cell no later read would take.
                      RefusedTable{"ACellTooLong",
                                   "TRAVE;Mf;T;h;h';b;B;d;Af';Af;Note\r\nT1;300;900;18;2;10;40;4;1;3;\r\nT2;300;900;18;2;10;40;4;1;3;"
                                       + std::string(70000, 'x') + "\r\n",
                                   ":3: riga troppo lunga"}),
    [](const auto& info) { return info.param.name; });

// The check on opening accepts this table, since its header is complete and its identifier unique.
// The word in the Mf cell comes to light when the case is asked for.
TEST_F(TableSession, ARowThatCannotBeReadIsRefusedAndTheIdentifierAskedAgain)
{
    write("TRAVE;Mf;T;h;h';b;B;d;Af';Af\r\nT1;tre;900;18;2;10;40;4;1;3\r\n");
    auto term = start();
    term->type_lines({"T1"});
    ASSERT_TRUE(term->wait_for_text(23, " *** RIGA NON LEGGIBILE"));
    ASSERT_TRUE(term->wait_for_text(23, " IDENTIFICAZIONE", 5000ms));
    term->type_lines({"13"});  // an identifier, then Ctrl-D ends
    term->type("\x04");
}

TEST_F(TableSession, AFolderThatGoesAwayIsSaidAndTheCaseWrittenWhenItIsBack)
{
    auto term = change_with_the_folder_gone();
    EXPECT_NE(term->row(13).find("(B)   = 50"), std::string::npos) << "the case stays on the screen";
    const std::string mark = " *** NON SALVATE: T1";
    EXPECT_EQ(term->row(3), mark + std::string(80 - mark.size(), ' ')) << "while it is not saved";
    fs::create_directories(dir);
    term->type_lines({"4", "55"});
    wait_for_menu(*term);
    EXPECT_EQ(term->row(23).find("ARCHIVIO"), std::string::npos);
    EXPECT_EQ(term->row(3), std::string(80, ' ')) << "saved";
    term->type_lines({"13"});
    ASSERT_EQ(term->wait_exit(), 0);
    const auto lines = crlf_lines(contents(table));
    ASSERT_EQ(lines.size(), 3u) << "a new table with the case";
    EXPECT_EQ(lines[1].substr(0, 30), "T1;300;900;18;2;10;55;4;1;3;;;");
}

TEST_F(TableSession, ACaseNeverWrittenIsNamedAtTheEndWithStatusOne)
{
    auto term = change_with_the_folder_gone();
    term->type_lines({"13"});
    const int status = term->wait_exit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_FALSE(term->alternate_screen());
    EXPECT_NE(term->output().find("tbeam: " + table.string() + ": la trave T1 non e' stata salvata: cartella inesistente\r\n"),
              std::string::npos);
}

TEST_F(TableSession, ASignalThatEndsTheProgramNamesTheUnsavedCaseToo)
{
    auto term = change_with_the_folder_gone();
    term->send_signal(SIGTERM);
    const int status = term->wait_exit();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_FALSE(term->alternate_screen());
    EXPECT_NE(term->output().find("tbeam: " + table.string() + ": la trave T1 non e' stata salvata: cartella inesistente\r\n"),
              std::string::npos);
}

// Item 12 with the case unsaved: tried once more, then the warning, and
// only 12 again goes on; row 3 names the case through the new one, and
// the end names it with its reason.
TEST_F(TableSession, ANewCaseOverAnUnsavedOneIsWarnedOfAndTheUnsavedNamedUntilTheEnd)
{
    auto term = change_with_the_folder_gone();
    term->type_lines({"12"});
    ASSERT_TRUE(term->wait_for_text(23, " *** T1 NON SALVATA: 12 DI NUOVO PER PROCEDERE"));
    term->settle(50ms);
    EXPECT_NE(term->row(13).find("(B)   = 50"), std::string::npos) << "the case stays";
    term->type_lines({"12"});
    ASSERT_TRUE(term->wait_for_text(23, " IDENTIFICAZIONE"));
    EXPECT_EQ(term->row(3).substr(0, 54), " *** NON SALVATE: T1" + std::string(34, ' '));
    fs::create_directories(dir);
    term->type_lines({"T2", "300", "900", "18", "2", "10", "40", "4", "1", "3"});
    wait_for_menu(*term);
    EXPECT_TRUE(term->row(3).starts_with(" *** NON SALVATE: T1 ")) << "T2 saved, T1 still not: " << term->row(3);
    term->type_lines({"13"});
    const int status = term->wait_exit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(term->output().find("la trave T1 non e' stata salvata: cartella inesistente\r\n"), std::string::npos);
    EXPECT_EQ(term->output().find("la trave T2"), std::string::npos);
    EXPECT_TRUE(contents(table).find("T2;300;900;") != std::string::npos);
}

TEST_F(TableSession, AnotherIdentifierForAnUnsavedCaseIsWarnedOfFirst)
{
    auto term = change_with_the_folder_gone();
    term->type_lines({"9", "T5"});
    ASSERT_TRUE(term->wait_for_text(23, " *** T1 NON SALVATA: 9 DI NUOVO PER PROCEDERE"));
    term->settle(50ms);
    EXPECT_TRUE(term->row(1).starts_with("9.  TRAVE: T1 ")) << term->row(1);
    term->type_lines({"9", "T5"});
    wait_for_menu(*term);
    EXPECT_TRUE(term->row(1).starts_with("9.  TRAVE: T5 ")) << term->row(1);
    EXPECT_TRUE(term->row(3).starts_with(" *** NON SALVATE: T1, T5 ")) << "the copy could not be saved either: " << term->row(3);
    term->type_lines({"13"});
    EXPECT_EQ(WEXITSTATUS(term->wait_exit()), 1);
}

// A case opened and left as it was changes nothing on the disk: the same
// file, its time and bytes, for every backup.
TEST_F(TableSession, ACaseOpenedAndLeftAsItWasLeavesTheTableUntouched)
{
    write(spreadsheet);
    auto first = start();
    first->type_lines({"T1"});
    wait_for_menu(*first);
    first->type_lines({"13"});
    ASSERT_EQ(first->wait_exit(), 0);
    const std::string bytes = contents(table);
    ASSERT_NE(bytes, spreadsheet) << "the results written the first time";
    struct stat before {};
    ASSERT_EQ(::stat(table.c_str(), &before), 0);

    auto again = start();
    again->type_lines({"T1"});
    wait_for_menu(*again);
    again->type_lines({"10", "15"});  // n as it was
    wait_for_menu(*again);
    again->type_lines({"13"});
    ASSERT_EQ(again->wait_exit(), 0);
    struct stat after {};
    ASSERT_EQ(::stat(table.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(contents(table), bytes);
}

TEST_F(TableSession, AnIdentifierTypedWithBlanksOpensTheStoredCaseAndBlanksAloneAreNotKept)
{
    write(spreadsheet);
    auto term = start();
    term->type_lines({"  T1 "});
    wait_for_menu(*term);
    // The blanks after T1 in the comparison show that the identifier was trimmed and that nothing
    // else follows it in the field.
    EXPECT_EQ(term->row(1).substr(0, 16), "9.  TRAVE: T1   ");
    EXPECT_NE(term->row(13).find("(B)   = 40"), std::string::npos) << "the stored case";
    // Choice 12 asks for another case. One with a blank identifier is still calculated and reaches
    // the menu, but has no name to be stored under.
    term->type_lines({"12", "   ", "300", "900", "18", "2", "10", "40", "4", "1", "3"});
    wait_for_menu(*term);
    term->type_lines({"13"});
    ASSERT_EQ(term->wait_exit(), 0);
    const auto lines = crlf_lines(contents(table));
    ASSERT_EQ(lines.size(), crlf_lines(spreadsheet).size()) << "no row added";
    // None of T1's figures was changed, yet its X cell, empty in the spreadsheet, now starts with
    // 5,2: a stored case that is opened gets its results written.
    EXPECT_TRUE(lines[1].starts_with("T1;terra;300;900;18;2;10;40;4;1;3;;;5,2"));
}

TEST_F(TableSession, ATableThatCannotBeReadWhenAnIdentifierIsTypedIsSaidAndTheIdentifierAskedAgain)
{
    write(spreadsheet);
    auto term = start();
    // The table was sound when the program opened it, so this fault can be met only if the file is
    // read again when the identifier is typed.
    write("TRAVE;Piano;Mf\r\nT1;terra;999\r\n");  // a header broken by an edit
    term->type_lines({"T1"});
    ASSERT_TRUE(term->wait_for_text(23, " *** ARCHIVIO NON LEGGIBILE"));
    ASSERT_TRUE(term->wait_for_text(23, " IDENTIFICAZIONE", 5000ms));
    write(spreadsheet);  // repaired
    term->type_lines({"T1"});
    wait_for_menu(*term);
    // A case taken as new would ask for its figures one by one; B = 40 without typing it shows
    // that the repaired row was read.
    EXPECT_NE(term->row(13).find("(B)   = 40"), std::string::npos) << "the stored case, not a new one";
    term->type_lines({"13"});
    ASSERT_EQ(term->wait_exit(), 0);
    EXPECT_TRUE(crlf_lines(contents(table))[1].starts_with("T1;terra;300;900;18;2;10;40;4;1;3;"));
}

TEST_F(TableSession, AnEditFromOutsideBetweenTwoSavesIsKept)
{
    write(spreadsheet);
    auto term = start();
    term->type_lines({"T1"});
    wait_for_menu(*term);
    std::string edited = contents(table);
    const std::size_t at = edited.find("primo");
    ASSERT_NE(at, std::string::npos);
    // The new word is two bytes longer and stands in T3, after T1's row. A save that wrote back
    // bytes kept from the start would bring the old word back.
    edited.replace(at, 5, "secondo");
    write(edited);
    term->type_lines({"1", "20"});
    ASSERT_TRUE(term->wait_for_text(7, "(h)   = 20"));
    wait_for_menu(*term);
    term->type_lines({"13"});
    ASSERT_EQ(term->wait_exit(), 0);
    const std::string now = contents(table);
    EXPECT_NE(now.find("T3;secondo;"), std::string::npos);
    EXPECT_NE(now.find("T1;terra;300;900;20;"), std::string::npos);
}

// Lines ended by a lone CR, and a row longer than the header: a save
// keeps the line ends, and the columns it adds go at the header's end,
// the long row's extra cell after them.
TEST_F(TableSession, ALoneCrTableIsSavedWithItsLineEndsAndALongRowKeepsItsCells)
{
    write("TRAVE;Piano;Mf;T;h;h';b;B;d;Af';Af\rT1;terra;300;900;18;2;10;40;4;1;3\rT3;primo;300;900;18;2;10;40;4;1;3;extra1\r");
    widen_stored_case("T1");
    const std::string now = contents(table);
    EXPECT_EQ(now.find('\n'), std::string::npos) << "no other line end";
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = now.find('\r', at)) != std::string::npos; at = end + 1) lines.push_back(now.substr(at, end - at));
    ASSERT_EQ(lines.size(), 3u) << now;
    EXPECT_EQ(lines[0], "TRAVE;Piano;Mf;T;h;h';b;B;d;Af';Af;n;X;SIGMA cls;Tau cls;SIGMA Af';SIGMA Af;Tau z=I/Sn;NOTE");
    EXPECT_TRUE(lines[1].starts_with("T1;terra;300;900;18;2;10;60;4;1;3;;4,")) << lines[1];
    EXPECT_EQ(lines[2], "T3;primo;300;900;18;2;10;40;4;1;3;;;;;;;;;extra1");
}

// A table with semicolons and decimal points, as a spreadsheet without an
// Italian locale saves it: the case's cells and its results are written
// with points, and its thousands read by them.
TEST_F(TableSession, ACaseIsWrittenInTheTablesOwnDecimalMark)
{
    // The 1.5 in T1 is the one decimal point in the table. With that mark the comma in 3,100
    // separates thousands, so T2's moment is 3100 and not 3.1.
    write("TRAVE;Mf;T;h;h';b;B;d;Af';Af\r\nT1;300;900;18;2;10;40;4;1.5;3\r\nT2;3,100;900;18;2;10;40;4;1;3\r\n");
    auto term = start();
    term->type_lines({"T2"});
    wait_for_menu(*term);
    EXPECT_NE(term->row(5).find("= 3100"), std::string::npos) << term->row(5);
    term->type_lines({"4", "40.5"});
    ASSERT_TRUE(term->wait_for_text(13, "(B)   = 40.5"));
    wait_for_menu(*term);
    term->type_lines({"13"});
    ASSERT_EQ(term->wait_exit(), 0);
    const auto lines = crlf_lines(contents(table));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[2].starts_with("T2;3,100;900;18;2;10;40.5;4;1;3;;")) << lines[2];
    // The search starts at 8, just past "T2;3,100": the moment was not changed, so its cell keeps
    // the comma it was typed with.
    EXPECT_EQ(lines[2].find(',', 8), std::string::npos) << "no decimal comma: " << lines[2];
}

// A table saved with a byte-order mark, as Excel's "CSV UTF-8" saves it:
// the mark stays, the header and the other rows byte for byte.
TEST_F(TableSession, AByteOrderMarkTableKeepsItsMarkAndItsOtherRows)
{
    const std::string bom = "\xef\xbb\xbf";
    write(bom + spreadsheet);
    widen_stored_case("T3");
    const std::string now = contents(table);
    ASSERT_TRUE(now.starts_with(bom));
    const auto before = crlf_lines(spreadsheet);
    const auto after = crlf_lines(now.substr(bom.size()));
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i + 1 < before.size(); ++i) {
        if (i == 5) continue;
        EXPECT_EQ(after[i], before[i]) << "line " << i + 1;
    }
    EXPECT_TRUE(after[5].starts_with("T3;primo;\"1,5\";900;18;2;10;60;4;1;3;10;;")) << after[5];
}

// Asked in SI, a table made new is headed in SI; asked in kg, a table of
// SI results is refused before the screen is taken.
TEST_F(TableSession, UnitsAskedForMakeANewTableInThemAndMustAgreeWithItsResults)
{
    auto term = std::make_unique<PtySession>(TBEAM_BINARY, 25, 80, std::vector<std::string>{},
                                             std::vector<std::string>{table.string(), "--unita", "SI"});
    ASSERT_TRUE(term->wait_for_text(23, " IDENTIFICAZIONE"));
    // The moment in kN*m and the shear in kN: 300 kg*m and 900 kg.
    term->type_lines({"T9", "2.941995", "8.825985", "18", "2", "10", "40", "4", "1", "3"});
    wait_for_menu(*term);
    term->type_lines({"13"});
    ASSERT_EQ(term->wait_exit(), 0);
    const auto lines = crlf_lines(contents(table));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("TRAVE;Mf [kNm];T [kN];h [cm];")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("T9;2,941995;8,825985;18;2;10;40;4;1;3;;;5,2379;1,6422207;")) << lines[1];

    FILE* run = popen((std::string(TBEAM_BINARY) + " " + table.string() + " --unita kg </dev/null 2>&1").c_str(), "r");
    char buffer[1024] = {};
    const std::size_t n = fread(buffer, 1, sizeof buffer - 1, run);
    EXPECT_EQ(WEXITSTATUS(pclose(run)), 2);
    EXPECT_TRUE(std::string(buffer, n).starts_with("tbeam: --unita kg e colonne dei risultati in SI\nUso: tbeam")) << buffer;
}

// Materials on the command line with no method to judge by, neither
// asked nor in the table's VERIFICA column: a usage error before the
// screen is taken.
TEST_F(TableSession, MaterialsWithoutAMethodAreAUsageError)
{
    write(spreadsheet);
    FILE* run = popen((std::string(TBEAM_BINARY) + " " + table.string() + " --cls C25/30 </dev/null 2>&1").c_str(), "r");
    char buffer[1024] = {};
    const std::size_t n = fread(buffer, 1, sizeof buffer - 1, run);
    EXPECT_EQ(WEXITSTATUS(pclose(run)), 2);
    EXPECT_TRUE(std::string(buffer, n).starts_with("tbeam: --cls senza --verifica\nUso: tbeam")) << buffer;
    EXPECT_EQ(contents(table), spreadsheet);
}

// Killed at any moment of a run of saves: the table is the old one or a
// new one, whole, never a mix.
TEST_F(TableSession, AKillInTheMiddleOfSavesLeavesAWholeTable)
{
    // The fixed seed repeats the same delays from run to run, though where in a save the kill
    // falls still depends on timing.
    std::mt19937 rng(17);
    for (int round = 0; round < 6; ++round) {
        write(spreadsheet);
        auto term = start();
        term->type_lines({"T1"});
        wait_for_menu(*term);
        // Thirty changes of h, from 20 to 49, are sent without waiting for the screen, so that
        // saves are still following one another when the kill comes.
        for (int i = 0; i < 30; ++i) term->type_lines({"1", std::to_string(20 + i)});
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 120)(rng)));
        // SIGKILL cannot be caught, so the program has no chance to finish a save or tidy up.
        kill(term->pid(), SIGKILL);
        // The process must be gone before the file is read, and before the next round writes the
        // table and opens it again.
        term->wait_exit();
        const std::string now = contents(table);
        const auto lines = crlf_lines(now);
        ASSERT_EQ(lines.size(), crlf_lines(spreadsheet).size()) << now;
        for (std::size_t i = 2; i < lines.size(); ++i) EXPECT_EQ(lines[i], crlf_lines(spreadsheet)[i]);
        // The old row, or one a change wrote whole: h one of those typed,
        // every cell there and the results filled.
        const bool old = now == spreadsheet;
        // "T1;terra;300;900;" is 17 characters long, so the two digits of h start here: 18 in the
        // old row, 20 to 49 in a new one.
        const std::string h = lines[1].substr(17, 2);
        // A row cut short would lack some of the 19 separators. The three in a row looked for from
        // position 30 are the end of Af and the empty n and TITOLO, and the last character is the
        // separator before the empty NOTE.
        const bool whole_new = lines[1].starts_with("T1;terra;300;900;") && std::stoi(h) >= 20 && std::stoi(h) <= 49
                               && std::count(lines[1].begin(), lines[1].end(), ';') == 19
                               && lines[1].find(";;;", 30) != std::string::npos && lines[1].back() == ';';
        EXPECT_TRUE(old || whole_new) << lines[1];
    }
}

}  // namespace
}  // namespace tbeam
