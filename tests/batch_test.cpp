// The batch mode through the real program: tables in both dialects, rows
// refused with their reason, the results table read again, standard input,
// files written whole, and the booklet as a reader takes it.
#include "analysis/stress_check.h"
#include "batch/system_paper.h"
#include "format/print_format.h"
#include "report/pdf_writer.h"
#include "report/report_page.h"
#include "page_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tbeam {
namespace {

namespace fs = std::filesystem;

// The defaults stand for a run that never gave an exit status: pipes that could not be made return
// them untouched, and a death by signal also sets status to -1. The program's own statuses here
// are 0, 1 and 2, so such a run cannot pass for an expected one.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// The program with these arguments and this standard input.
Outcome run(const std::vector<std::string>& args, const std::string& input = "", const std::vector<std::string>& env = {})
{
    // One pipe for each standard stream, index 0 to read and 1 to write: the parent writes in[1]
    // and reads out[0] and err[0], the child holds the other three ends.
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The child's streams are now copies on 0, 1 and 2, so the six originals go. Were in[1]
        // left open here, the program would itself hold a write end of its own standard input and
        // never see it end.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        // putenv keeps the pointer it is given, which stays valid because env lives in the child's
        // copy of the memory until execv. Being set after the fork, the variables don't leak into
        // later runs.
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        // execv wants the program's own name first and a null pointer last. The pointers borrow
        // the strings of args, which outlive the call.
        std::vector<char*> argv{const_cast<char*>(TBEAM_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TBEAM_BINARY, argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the stream buffers
        // copied from the test process, which would otherwise be flushed a second time; 127 is a
        // status that no test expects.
        _exit(127);
    }
    // The parent lets go of the child's ends. While it held out[1] or err[1] open, the reads below
    // would never reach the end of the stream.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Small inputs: the pipe holds them whole.
    [[maybe_unused]] const ssize_t w = write(in[1], input.data(), input.size());
    // The close is what ends standard input for the program: with the table named "-" it reads
    // until then, so this must come before the draining.
    close(in[1]);
    Outcome r;
    // Reads until read returns 0, which happens once the last write end is closed, normally at the
    // program's exit, and then closes the descriptor.
    auto drain = [](int fd, std::string& into) {
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) into.append(buffer, static_cast<std::size_t>(n));
        close(fd);
    };
    drain(out[0], r.out);
    drain(err[0], r.err);
    int status = 0;
    // Waiting comes after the draining: a program blocked on a full pipe would not exit, and the
    // parent would wait for it without end.
    waitpid(pid, &status, 0);
    // WEXITSTATUS means something only after a normal exit, so a crash is turned into -1 and shows
    // as a wrong status.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// What a command prints.
std::string output_of(const std::string& command)
{
    // Runs the command through the shell and collects its standard output. The exit status is
    // dropped, so a caller that needs it has the shell print it, as the qpdf check does with echo
    // $?.
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Takes one value from pdfinfo's list of names and values: in "Pages:           5" it skips the
// blanks after the colon and stops at the line end, giving "5". A name that is not listed gives an
// empty string.
std::string info_value(const std::string& info, const std::string& name)
{
    const std::size_t at = info.find(name + ":");
    if (at == std::string::npos) return {};
    const std::size_t start = info.find_first_not_of(' ', at + name.size() + 1);
    return info.substr(start, info.find('\n', start) - start);
}

// Gives a test a folder of its own for tables, results and booklets. The process id in its name
// keeps test processes running side by side apart; tests within one process run in turn, and
// TearDown empties the place between them.
class BatchTest : public ::testing::Test {
protected:
    fs::path dir = fs::path(::testing::TempDir()) / ("tbeam-batch-" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    // Writes the bytes just as given, with no translation of line ends, and returns the path for
    // the command line. The stream is a temporary, closed at the end of its statement, so the file
    // is complete before the program opens it. A name used again is overwritten, which the loops
    // below rely on.
    std::string file(const std::string& name, const std::string& bytes)
    {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // A file that cannot be opened reads as an empty string, so a comparison of two files should
    // also know that one of them has something in it.
    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// Splits at a given line end, which is dropped. "a\nb\n" gives "a", "b" and "", so a whole output
// of a header and two rows counts four; "a\nb" gives two, and an empty text gives one empty line.
// Quotes mean nothing here: a line break inside a quoted cell splits too.
std::vector<std::string> lines(const std::string& text, const std::string& end = "\n")
{
    std::vector<std::string> found;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t next = text.find(end, at);
        // Without a further line end next is npos, and substr cuts the length to what is left: the
        // last piece is the rest of the text.
        found.push_back(text.substr(at, next - at));
        if (next == std::string::npos) return found;
        at = next + end.size();
    }
    // A last line end: an empty line after it.
    found.emplace_back();
    return found;
}

// The six figures of a case as the results table must have them: the
// screen's own check, each the shortest decimal of its float.
std::string expected_results(const std::vector<float>& v, char mark, char delimiter)
{
    // v holds nine values in the order Mf, T, h, h', b, B, d, Af', Af, in the table's units. The
    // moment alone is scaled, by kgcm_per_kgm, before the check. The modular ratio is left at the
    // record's default, so the result fits rows whose n is 15 or empty.
    CaseRecord r;
    r.set(item::moment, v[0] * kgcm_per_kgm);
    const int items[] = {item::shear, item::depth, item::cover, item::web, item::flange, item::slab, item::steel_compr,
                         item::steel_tension};
    // The items are listed in the order of v from its second value on, so v[1] is the shear and
    // v[8] the tension steel. A change to one order needs the same change to the other, and fewer
    // than nine values would read past the end.
    for (std::size_t i = 0; i < std::size(items); ++i) r.set(items[i], v[i + 1]);
    const StressResults s = check(r);
    std::string out;
    for (float f : {s.x, s.sigma_cls, s.tau_cls, s.sigma_af_prime, s.sigma_af, s.tau_z}) {
        // Quoted where the decimal mark is the delimiter, as gnumeric writes.
        const std::string figure = shortest(f, mark);
        out += figure.find(delimiter) != std::string::npos ? "\"" + figure + "\"" : figure;
        // The delimiter follows the sixth figure too, so the text ends where the NOTE cell begins:
        // for a moment that is not negative it ends with a delimiter, and a caller can compare it
        // with the end of a row.
        out += delimiter;
    }
    // NOTE follows: empty, but for a negative moment.
    if (v[0] < 0) out += "momento negativo: lembo inferiore compresso";
    return out;
}

TEST_F(BatchTest, CommaAndPointGiveTheScreensFiguresBitForBit)
{
    const std::string table = "TRAVE,Mf,T,h,h',b,B,d,Af',Af\nT1,300,900,18,2,10,40,4,1,3\nT2,300,900,25,2,10,40,8,1,3\n";
    const Outcome r = run({"--batch", file("t.csv", table)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto out = lines(r.out);
    // The header, two rows and the empty piece after the last line end.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], "TRAVE,Mf,T,h,h',b,B,d,Af',Af,X,SIGMA cls,Tau cls,SIGMA Af',SIGMA Af,Tau z=I/Sn,NOTE");
    EXPECT_EQ(out[1], "T1,300,900,18,2,10,40,4,1,3," + expected_results({300, 900, 18, 2, 10, 40, 4, 1, 3}, '.', ','));
    EXPECT_EQ(out[2], "T2,300,900,25,2,10,40,8,1,3," + expected_results({300, 900, 25, 2, 10, 40, 8, 1, 3}, '.', ','));
    // "T1,300,900,18,2,10,40,4,1,3," is 28 characters long, so X starts at position 28. The figure
    // is written out here because the other expectations come from the same check() the program
    // uses and would move along with it.
    EXPECT_EQ(out[1].substr(28, 7), "5.2379,") << "the typical beam's neutral axis";
    EXPECT_EQ(out[3], "");
}

TEST_F(BatchTest, SemicolonAndDecimalCommaKeepCrLfAndTheByteOrderMark)
{
    const std::string table = "\xef\xbb\xbf" "TRAVE;Mf;T;h;h';b;B;d;Af';Af\r\nT1;2,5;900;18;2;10;40;4;1,5;3\r\n";
    const Outcome r = run({"--batch", file("t.csv", table)});
    EXPECT_EQ(r.status, 0) << r.err;
    // rfind with position 0 looks at the start alone, so this asks whether the output begins with
    // the mark and the header.
    ASSERT_EQ(r.out.rfind("\xef\xbb\xbf" "TRAVE;Mf;", 0), 0u);
    // The byte order mark takes three bytes, dropped here. Splitting at CR LF also shows the line
    // ends were kept: with bare line feeds there would be a single piece rather than three.
    const auto out = lines(r.out.substr(3), "\r\n");
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1], "T1;2,5;900;18;2;10;40;4;1,5;3;" + expected_results({2.5f, 900, 18, 2, 10, 40, 4, 1.5f, 3}, ',', ';'));
    EXPECT_EQ(out[2], "");
    EXPECT_EQ(r.out.find('\n') - 1, r.out.find('\r')) << "CRLF";
}

TEST_F(BatchTest, ColumnsInAnyOrderAndTheUsersOwnCellsStandByteForByte)
{
    // A quoted note with the delimiter and a line break, an empty n (15),
    // a floor the program does not know, a Windows-1252 identifier.
    const std::string row1 = "\"nota; su\ndue righe\";3;Citt\xe0;;1;4;40;10;2;18;900;300;P1";
    const std::string row2 = "x;3;B2;12;1;4;40;10;2;18;900;300;P2";
    const std::string table = "Nota;Af;TRAVE;n;Af';d;B;b;h';h;T;Mf;Piano\n" + row1 + "\n" + row2 + "\n";
    const std::string path = file("t.csv", table);
    const Outcome r = run({"--batch", path, "--pdf", (dir / "b.pdf").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // The header has no line break, so the first line feed ends it and the row must start right
    // after. Searching for row1 as one string checks its inner line break, its quotes and the byte
    // 0xe0 at the same time.
    ASSERT_EQ(r.out.find(row1 + ";"), r.out.find('\n') + 1) << r.out;
    EXPECT_NE(r.out.find(row1 + ";" + expected_results({300, 900, 18, 2, 10, 40, 4, 1, 3}, ',', ';') + "\n"), std::string::npos);
    // n = 12 in the second row.
    EXPECT_NE(r.out.find(row2 + ";"), std::string::npos);
    // The second row is the same beam with n = 12 in place of the default 15. Finding the figures
    // of n = 15 after it would mean that the n column was ignored.
    EXPECT_EQ(r.out.find(row2 + ";" + expected_results({300, 900, 18, 2, 10, 40, 4, 1, 3}, ',', ';')), std::string::npos);
    // The identifier as the keyboard types it, in the booklet.
    FILE* text = popen(("pdftotext -layout " + (dir / "b.pdf").string() + " -").c_str(), "r");
    std::string booklet;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, text)) > 0;) booklet.append(buffer, n);
    pclose(text);
    // The byte 0xe0 is an a with a grave accent in Windows-1252. It stays as it is in the results,
    // but the booklet spells it with a plain letter and an apostrophe.
    EXPECT_NE(booklet.find("Citta'"), std::string::npos) << booklet;
}

// One row the program must refuse, with the exact note expected. PrintTo makes the test framework
// show the case by its name instead of by its contents.
struct RefusedCase {
    std::string name;
    std::string row;    // after the header TRAVE;Mf;T;h;h';b;B;d;Af';Af;n
    std::string note;
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class BatchRefused : public BatchTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(BatchRefused, KeepsTheRowAndSaysWhyWithItsLine)
{
    // A first row over two lines, so that the refused row starts on line 4.
    const std::string table = "TRAVE;Mf;T;h;h';b;B;d;Af';Af;n\n\"T\n1\";300;900;18;2;10;40;4;1;3;15\n" + GetParam().row + "\n";
    const std::string path = file("t.csv", table);
    const Outcome r = run({"--batch", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tbeam: " + path + ":4: " + GetParam().note + "\n");
    const auto out = lines(r.out);
    // Five pieces: the header, the two halves of the first row, the refused row and the empty
    // piece after the last line end.
    ASSERT_EQ(out.size(), 5u) << "one row for each row, the two-line one included";
    // The row as it came, padded to the header's cells, empty results.
    const auto cells = static_cast<std::size_t>(std::count(GetParam().row.begin(), GetParam().row.end(), ';') + 1);
    // A short row is first filled to 11 cells: "T2;300;900;18" has 4, so 7 delimiters are added.
    // Then come seven more, one before each of the six empty results and one before the note. The
    // rows used here quote no delimiter, so counting semicolons counts cells.
    EXPECT_EQ(out[3], GetParam().row + std::string(11 - cells, ';') + ";;;;;;;" + GetParam().note);
}

INSTANTIATE_TEST_SUITE_P(
    Batch, BatchRefused,
    ::testing::Values(RefusedCase{"NotANumber", "T2;300;900;abc;2;10;40;4;1;3;15", "colonna h: 'abc' non e' un numero"},
                      RefusedCase{"NotANumberInN", "T2;300;900;18;2;10;40;4;1;3;dieci", "colonna n: 'dieci' non e' un numero"},
                      RefusedCase{"WebWiderThanFlange", "T2;300;900;18;2;50;40;4;1;3;15", "DIMENSIONE INCOMPATIBILE"},
                      RefusedCase{"IdentifierTooLong", "TRAVE-NUMERO-11;300;900;18;2;10;40;4;1;3;15", "TRAVE piu' lunga di 10 caratteri"},
                      RefusedCase{"TooFewCells", "T2;300;900;18", "la riga ha 4 celle, l'intestazione 11"}),
    [](const auto& info) { return info.param.name; });

// The stirrups of a row: both or neither, a spacing that is one, an area
// that is not negative; read whatever the method.
class BatchStirrups : public BatchTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(BatchStirrups, HalfGivenOrImpossibleRefuseTheRow)
{
    const std::string table = "TRAVE;Mf;T;h;h';b;B;d;Af';Af;Asw [mm2];s\n" + GetParam().row + "\n";
    const std::string path = file("s.csv", table);
    const Outcome r = run({"--batch", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tbeam: " + path + ":2: " + GetParam().note + "\n");
    EXPECT_EQ(lines(r.out)[1], GetParam().row + ";;;;;;;" + GetParam().note);
}

INSTANTIATE_TEST_SUITE_P(
    Batch, BatchStirrups,
    ::testing::Values(RefusedCase{"NoSpacing", "T1;300;900;18;2;10;40;4;1;3;100,5;", "colonna s vuota"},
                      RefusedCase{"NoArea", "T1;300;900;18;2;10;40;4;1;3;;20", "colonna Asw vuota"},
                      RefusedCase{"ZeroSpacing", "T1;300;900;18;2;10;40;4;1;3;100,5;0", "s non positivo"},
                      RefusedCase{"NegativeArea", "T1;300;900;18;2;10;40;4;1;3;-1;20", "Asw negativa"},
                      RefusedCase{"NotANumber", "T1;300;900;18;2;10;40;4;1;3;2x8;20", "colonna Asw: '2x8' non e' un numero"}),
    [](const auto& info) { return info.param.name; });

TEST_F(BatchTest, ARowWithMoreCellsKeepsThemAfterTheNote)
{
    const std::string path = file("t.csv", "TRAVE;Mf;T;h;h';b;B;d;Af';Af\nT1;300;900;18;2;10;40;4;1;3;extra;more\n");
    const Outcome r = run({"--batch", path});
    EXPECT_EQ(r.status, 1);
    // The header has 10 cells and the row 12. The two in excess move behind NOTE, so that the
    // results and the note still stand under their own headings.
    EXPECT_EQ(lines(r.out)[1], "T1;300;900;18;2;10;40;4;1;3;;;;;;;la riga ha 12 celle, l'intestazione 10;extra;more");
}

TEST_F(BatchTest, ANoteThatQuotesTheDelimiterIsQuotedItself)
{
    const std::string path = file("t.csv", "TRAVE;Mf;T;h;h';b;B;d;Af';Af\nT1;300;900;\"1;8\";2;10;40;4;1;3\n");
    const Outcome r = run({"--batch", path});
    EXPECT_EQ(r.status, 1);
    // The user's cell keeps the quotes it came with, and the note, which now repeats the semicolon
    // of '1;8', gets quotes of its own; without them it would read as two cells.
    EXPECT_EQ(lines(r.out)[1], "T1;300;900;\"1;8\";2;10;40;4;1;3;;;;;;;\"colonna h: '1;8' non e' un numero\"");
}

TEST_F(BatchTest, ItsOwnOutputReadAgainGivesTheSameBytes)
{
    // The first table joins a byte order mark, CR LF, columns of the user's, a refused row and a
    // quoted delimiter; the second has commas with a quoted decimal comma and a row that is too
    // short. Results and notes must be replaced where they stand rather than added again.
    for (const std::string& table :
         {std::string("\xef\xbb\xbf" "Piano;TRAVE;Mf;T;h;h';b;B;d;Af';Af;n;TITOLO\r\n1;T1;300;900;18;2;10;40;4;1;3;;\"Solaio; primo\"\r\n"
                      "2;T2;abc;900;18;2;10;40;4;1;3;;\r\n3;T3;300;900;25;2;10;40;8;0;3;10;\r\n"),
          std::string("TRAVE,Mf,T,h,h',b,B,d,Af',Af\nT1,\"1,5\",900,18,2,10,40,4,1,3\nT2,300,900,18\n")}) {
        const std::string first = run({"--batch", file("t.csv", table)}).out;
        // Two runs that both failed would agree on an empty output, so the first must have written
        // something before the comparisons count.
        ASSERT_FALSE(first.empty());
        const Outcome second = run({"--batch", file("o.csv", first)});
        EXPECT_EQ(second.out, first);
        // A third pass, so that an output swinging between two forms from one run to the next
        // would show.
        EXPECT_EQ(run({"--batch", file("o2.csv", second.out)}).out, first);
    }
}

TEST_F(BatchTest, ReadsStandardInputAndNamesItDash)
{
    const Outcome r = run({"--batch", "-"}, "TRAVE;Mf;T;h;h';b;B;d;Af';Af\nT1;300;900;18;2;10;40;4;1;3\nT2;x;1;1;1;1;1;1;1;1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tbeam: -:3: colonna Mf: 'x' non e' un numero\n");
    EXPECT_EQ(lines(r.out).size(), 4u);
}

TEST_F(BatchTest, AHeaderWithoutARequiredColumnNamesThemAllAndWritesNothing)
{
    const std::string path = file("t.csv", "TRAVE;Mf;T;h;h';b;B;Af\nT1;300;900;18;2;10;40;3\n");
    const std::string out = (dir / "out.csv").string();
    const Outcome r = run({"--batch", path, "-o", out});
    EXPECT_EQ(r.status, 1);
    // A fault of the header concerns the whole table, so the message has no line number, and it
    // lists both absent columns at once instead of stopping at the first.
    EXPECT_EQ(r.err, "tbeam: " + path + ": mancano le colonne d, Af'\n");
    EXPECT_FALSE(fs::exists(out));
    // The folder holds the table alone: neither the results file nor a half-written temporary one
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary file left";
}

TEST_F(BatchTest, WritesOutWholeOverTheTableItselfKeepingItsPermissions)
{
    const std::string table = "TRAVE;Mf;T;h;h';b;B;d;Af';Af\nT1;300;900;18;2;10;40;4;1;3\n";
    const std::string path = file("t.csv", table);
    ::chmod(path.c_str(), 0640);
    const Outcome r = run({"--batch", path, "-o", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // The input was replaced by its results, so the expectation comes from a second run on a fresh
    // copy of the original text, printed to standard output.
    EXPECT_EQ(contents(path), run({"--batch", file("copy.csv", table)}).out);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the bits for the kind of file and keeps the permissions. 0640 differs from
    // the usual 0644 of a new file, so a replacement that did not carry the mode over would show.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Not a regular file: written straight to it.
    EXPECT_EQ(run({"--batch", path, "-o", "/dev/null"}).status, 0);
    // A folder that does not exist: the message, and the table as it was.
    const Outcome missing = run({"--batch", path, "-o", (dir / "no" / "out.csv").string()});
    EXPECT_EQ(missing.status, 1);
    // Only the start of the message is fixed here: the path that could not be written, without a
    // line number.
    EXPECT_EQ(missing.err.rfind("tbeam: " + (dir / "no" / "out.csv").string() + ": ", 0), 0u) << missing.err;
}

TEST_F(BatchTest, AQuoteNeverClosedFailsTheReadingAndReplacesNothing)
{
    const std::string path = file("t.csv", "TRAVE;Mf;T;h;h';b;B;d;Af';Af\nT1;300;900;18;2;10;40;4;1;3\n\"T2;300\n");
    const std::string out = file("out.csv", "old\n");
    const Outcome r = run({"--batch", path, "-o", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tbeam: " + path + ":3: virgolette non chiuse\n");
    EXPECT_EQ(contents(out), "old\n");
}

// The same four beams exported by real spreadsheets (tests/fixtures/
// exports): thousands in both dialects, a tab, quoted decimal commas, the
// minus as U+2212. Every export gives the same figures, each in the
// export's own decimal mark, which the spreadsheet then reads back.
TEST_F(BatchTest, RealExportsOfOneTableGiveOneSetOfFiguresInTheirOwnMark)
{
    // The figures the exports stand for, in the order expected_results takes. The third beam has a
    // negative moment and d = 0, the fourth no compression steel, so those paths are exercised
    // through real exports too.
    const std::vector<std::vector<float>> beams = {{3100, 9000, 18, 2, 10, 40, 4, 1.5f, 3},
                                                   {12500, 22290, 25, 3, 20, 80, 5, 2.26f, 6.16f},
                                                   {-4200, 15000, 28, 3, 25, 25, 0, 6.16f, 3.08f},
                                                   {950, 1800, 20, 2, 12, 50, 4, 0, 4.62f}};
    const std::pair<const char*, char> exports[] = {{"libreoffice-it.csv", ','}, {"libreoffice-en.csv", '.'},
                                                    {"libreoffice-it-tab.csv", ','}, {"gnumeric-it.csv", ','},
                                                    {"pandas-it.csv", ','}, {"pandas-en.csv", '.'}};
    for (const auto& [name, mark] : exports) {
        const std::string path = std::string(TBEAM_SOURCE_DIR) + "/tests/fixtures/exports/" + name;
        const Outcome r = run({"--batch", path});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.err, "") << name;
        const auto rows = lines(r.out);
        ASSERT_EQ(rows.size(), 6u) << name << "\n" << r.out;
        // The delimiter is read off the header: a semicolon first, then a tab, else a comma. The
        // order matters little in a header, but a comma can only be the fallback, since it may
        // also be a decimal mark in the rows.
        const char delimiter = rows[0].find(';') != std::string::npos ? ';' : rows[0].find('\t') != std::string::npos ? '\t' : ',';
        for (std::size_t b = 0; b < beams.size(); ++b) {
            const std::string expected = expected_results(beams[b], mark, delimiter);
            // The end of the row is compared because an export may carry columns of its own in
            // front. The delimiter before the expected text pins X to the start of a cell: without
            // it 15.2379 would pass for 5.2379.
            EXPECT_TRUE(rows[b + 1].ends_with(delimiter + expected)) << name << " row " << b + 1 << ": " << rows[b + 1];
        }
    }
}

// A table, the nine values its first row must be read as, in the order of expected_results, and
// the decimal mark its results must be written with. Further rows serve to settle the mark.
struct MarkCase {
    std::string name;
    std::string table;
    std::vector<float> beam;  // what the first row must be read as
    char mark;                // of its results
    friend void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }
};

class TableMark : public BatchTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(TableMark, ReadsTheFirstRowAsTheSpreadsheetMeantIt)
{
    const Outcome r = run({"--batch", file("t.csv", GetParam().table)});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto rows = lines(r.out);
    // At least two, since a table may have rows after the one under test; an assertion, because
    // rows[1] is read next.
    ASSERT_GE(rows.size(), 2u) << r.out;
    const char delimiter = GetParam().table.find(';') != std::string::npos ? ';' : GetParam().table.find('\t') != std::string::npos ? '\t' : ',';
    const std::string expected = expected_results(GetParam().beam, GetParam().mark, delimiter);
    EXPECT_TRUE(rows[1].ends_with(delimiter + expected)) << rows[1] << "\n" << expected;
}

// The header shared by many tables below: ten columns with semicolons and no n, so the beams use
// the default modular ratio. A row of ten cells fits it, and its results begin at the eleventh.
const std::string semicolons = "TRAVE;Mf;T;h;h';b;B;d;Af';Af\n";

// A value such as 3.100 can't be read by itself: "1,5" or "2,5" elsewhere makes the comma the
// decimal mark and the value 3100, while "2.5" makes it 3.1. With no mark anywhere a semicolon
// table gets decimal commas. The literal with the minus sign is split before 300 because a
// hexadecimal escape would take those digits as its own.
INSTANTIATE_TEST_SUITE_P(
    Batch, TableMark,
    ::testing::Values(
        MarkCase{"ThousandsWithADecimalComma", semicolons + "T1;3.100;9.000;18;2;10;40;4;1,5;3\n", {3100, 9000, 18, 2, 10, 40, 4, 1.5f, 3}, ','},
        MarkCase{"ThousandsWithADecimalPoint", "TRAVE,Mf,T,h,h',b,B,d,Af',Af\nT1,\"3,100\",\"9,000\",18,2,10,40,4,1.5,3\n",
                 {3100, 9000, 18, 2, 10, 40, 4, 1.5f, 3}, '.'},
        // The mark decided by a later row: 3.100 is then 3100, or 3.1.
        MarkCase{"DecidedByALaterRowAsAComma", semicolons + "T1;3.100;900;18;2;10;40;4;1;3\nT2;300;900;18;2;10;40;4;1;3\nT3;300;900;18;2;10;40;4;1;2,5\n",
                 {3100, 900, 18, 2, 10, 40, 4, 1, 3}, ','},
        MarkCase{"DecidedByALaterRowAsAPoint", semicolons + "T1;3.100;900;18;2;10;40;4;1;3\nT2;300;900;18;2;10;40;4;1;2.5\n",
                 {3.1f, 900, 18, 2, 10, 40, 4, 1, 3}, '.'},
        // Each delimiter with either mark: the results in the table's.
        MarkCase{"TabWithDecimalCommas", "TRAVE\tMf\tT\th\th'\tb\tB\td\tAf'\tAf\nT1\t300\t900\t18\t2\t10\t40\t4\t1,5\t3\n",
                 {300, 900, 18, 2, 10, 40, 4, 1.5f, 3}, ','},
        MarkCase{"CommasWithQuotedDecimalCommas", "TRAVE,Mf,T,h,h',b,B,d,Af',Af\nT1,300,900,18,2,10,40,4,\"1,5\",3\n",
                 {300, 900, 18, 2, 10, 40, 4, 1.5f, 3}, ','},
        MarkCase{"SemicolonsWithDecimalPoints", semicolons + "T1;300;900;18;2;10;40;4;1.5;3\n", {300, 900, 18, 2, 10, 40, 4, 1.5f, 3}, '.'},
        MarkCase{"TheMinusSign", semicolons + "T1;\xe2\x88\x92" "300;900;18;2;10;40;4;1;3\n", {-300, 900, 18, 2, 10, 40, 4, 1, 3}, ','},
        MarkCase{"NoMarkAtAll", semicolons + "T1;300;900;18;2;10;40;4;1;3\n", {300, 900, 18, 2, 10, 40, 4, 1, 3}, ','}),
    [](const auto& info) { return info.param.name; });

TEST_F(BatchTest, ACellOfTheOtherMarkAnAmbiguousOneAndOnePastAFloatAreRefused)
{
    const std::string path = file("t.csv", semicolons + "T1;300;900;18;2;10;40;4;1,5;3\nT3;300;900;1e400;2;10;40;4;1;3\n");
    const Outcome decided = run({"--batch", path});
    EXPECT_EQ(decided.status, 1);
    EXPECT_EQ(decided.err, "tbeam: " + path + ":3: colonna h: '1e400' fuori dall'intervallo\n");

    const std::string undecided = file("u.csv", semicolons + "T1;3.100;900;18;2;10;40;4;1;3\n");
    const Outcome ambiguous = run({"--batch", undecided});
    EXPECT_EQ(ambiguous.status, 1);
    EXPECT_EQ(ambiguous.err, "tbeam: " + undecided + ":2: colonna Mf: '3.100' ambiguo: 3,1 o 3100?\n");

    // Past the cells that decide the mark, a cell of the other refuses its row.
    std::string long_table = semicolons + "T0;300;900;18;2;10;40;4;1,5;3\n";
    for (int i = 1; long_table.size() <= (std::size_t{1} << 20); ++i) {
        long_table += 'B';
        long_table += std::to_string(i);
        long_table += ";300;900;18;2;10;40;4;1;3\n";
    }
    const long last_line = static_cast<long>(std::count(long_table.begin(), long_table.end(), '\n')) + 1;
    long_table += "TX;300;900;18;2;10;40;4;1;4.62\n";
    const std::string far = file("far.csv", long_table);
    const Outcome refused = run({"--batch", far});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "tbeam: " + far + ":" + std::to_string(last_line) + ": colonna Af: '4.62': la tabella ha la virgola decimale\n");
    EXPECT_TRUE(lines(refused.out)[static_cast<std::size_t>(last_line - 1)].ends_with(";colonna Af: '4.62': la tabella ha la virgola decimale"));
}

// Both decimal marks among the cells that decide it: the table is refused
// whole, nothing written, naming the first cell of the rarer mark, or of
// the one shown second where as many show each.
struct MixedMarks {
    const char* name;
    std::string rows;
    std::string message;  // after "tbeam: FILE"
    friend void PrintTo(const MixedMarks& c, std::ostream* os) { *os << c.name; }
};

class BatchMixedMarks : public BatchTest, public ::testing::WithParamInterface<MixedMarks> {};

TEST_P(BatchMixedMarks, RefuseTheTableWhole)
{
    const std::string path = file("m.csv", semicolons + GetParam().rows);
    const fs::path out = dir / "risultati.csv";
    const Outcome r = run({"--batch", path, "-o", out.string(), "--pdf", (dir / "f.pdf").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tbeam: " + path + GetParam().message + "\n");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(dir / "f.pdf"));
}

INSTANTIATE_TEST_SUITE_P(
    Tables, BatchMixedMarks,
    ::testing::Values(
        // A point typed as text first: the grouped whole numbers after it
        // would be read 1000 times too small.
        MixedMarks{"APointFirst",
                   "K1;38.720;20.686;30;3.5;30;100;5;4;12\nT2;1250,5;900;18;2;10;40;4;1;3\nT3;300;900;18;2,5;10;40;4;1;3,5\n",
                   ":2: colonna h': '3.5' col punto decimale in una tabella con la virgola (3 celle contro 1)"},
        MixedMarks{"APointLast", "T2;1250,5;900;18;2;10;40;4;1;3\nT3;300;900;18;2,5;10;40;4;1;3,5\nK1;300;900;30;3.5;30;100;5;4;12\n",
                   ":4: colonna h': '3.5' col punto decimale in una tabella con la virgola (3 celle contro 1)"},
        MixedMarks{"ACommaAmongPoints", "T2;1250.5;900;18;2;10;40;4;1;3\nT3;300;900;18;2.5;10;40;4;1;3,5\n",
                   ":3: colonna Af: '3,5' con la virgola decimale in una tabella col punto (2 celle contro 1)"},
        MixedMarks{"ATieNamesTheMarkShownSecond", "T2;1250,5;900;18;2;10;40;4;1;3\nT3;300;900;18;2.5;10;40;4;1;3\n",
                   ":3: colonna h': '2.5' col punto decimale in una tabella con la virgola (1 cella contro 1)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A grouped whole number shows no mark of its own: read by the table's.
TEST_F(BatchTest, AGroupedWholeNumberIsReadByTheTablesMark)
{
    const std::string path = file("g.csv", semicolons + "K1;38.720;20.686;30;3;30;100;5;4;12\nT2;1250,5;900;18;2;10;40;4;1;3\n");
    const Outcome r = run({"--batch", path});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string plain = file("p.csv", semicolons + "K1;38720;20686;30;3;30;100;5;4;12\n");
    const Outcome same = run({"--batch", plain});
    ASSERT_EQ(lines(r.out).size(), 4u);
    EXPECT_EQ(lines(r.out)[1].substr(lines(r.out)[1].find(";12;")), lines(same.out)[1].substr(lines(same.out)[1].find(";12;")))
        << "the same results as 38720 kgm";
}

// A spreadsheet's template rows (a TRAVE whose formula gives "", empty
// cells) are no beams: carried through with empty results, no note, no
// summary line and no page.
TEST_F(BatchTest, TemplateRowsAreCarriedThroughAndAreNoBeams)
{
    const std::string beams = semicolons + "T1;300;900;18;2;10;40;4;1;3\nT2;350;900;18;2;10;40;4;1;3\n";
    const std::string with_templates = semicolons + "T1;300;900;18;2;10;40;4;1;3\n\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\"\n"
                                       ";;;\nT2;350;900;18;2;10;40;4;1;3\n \xc2\xa0;;;;;;;;;\n";
    const Outcome plain = run({"--batch", file("a.csv", beams), "--pdf", (dir / "a.pdf").string()});
    const Outcome templated = run({"--batch", file("b.csv", with_templates), "--pdf", (dir / "b.pdf").string()});
    EXPECT_EQ(templated.status, 0) << templated.err;
    EXPECT_EQ(templated.err, "");
    const auto rows = lines(templated.out);
    ASSERT_EQ(rows.size(), 7u) << templated.out;
    EXPECT_EQ(rows[2], "\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";;;;;;;");
    EXPECT_EQ(rows[3], ";;;;;;;;;;;;;;;;");
    EXPECT_EQ(rows[5], " \xc2\xa0;;;;;;;;;;;;;;;;");
    // The pages as a reader counts them, and the summary's lines.
    auto pages = [&](const std::string& pdf) { return info_value(output_of("pdfinfo " + (dir / pdf).string()), "Pages"); };
    EXPECT_EQ(pages("a.pdf"), "4") << "the summary, a page a beam, the program's own";
    EXPECT_EQ(pages("b.pdf"), pages("a.pdf")) << "no page more";
    // The summary names its table: the same text under either name.
    auto summary = [&](const std::string& pdf, const std::string& table) {
        std::string text = output_of("pdftotext -layout -f 1 -l 1 " + (dir / pdf).string() + " -");
        text.replace(text.find(table), table.size(), "TABLE");
        return text;
    };
    EXPECT_EQ(summary("b.pdf", "b.csv"), summary("a.pdf", "a.csv")) << "no summary line more";
    EXPECT_EQ(plain.status, 0);
}

// A row to put under the common header, with the note it must be refused with.
struct EmptyCell {
    std::string row;
    std::string note;  // empty: the row is checked
};

// Which empty cells refuse a row, and which mean 0 or 15.
TEST_F(BatchTest, AnEmptyCellRefusesTheRowWhereNoValueIsMeant)
{
    // An empty T, d or Af' is taken as 0 and the row is checked. An empty h' depends on Af':
    // refused where Af' is 1, accepted where it is 0. A cell holding just a space counts as empty.
    const EmptyCell cases[] = {
        {";300;900;18;2;10;40;4;1;3", "TRAVE vuota"},      {"T1;;900;18;2;10;40;4;1;3", "colonna Mf vuota"},
        {"T1;300;900; ;2;10;40;4;1;3", "colonna h vuota"}, {"T1;300;900;18;2;;40;4;1;3", "colonna b vuota"},
        {"T1;300;900;18;2;10;;4;1;3", "colonna B vuota"},  {"T1;300;900;18;2;10;40;4;1;", "colonna Af vuota"},
        {"T1;300;900;18;;10;40;4;1;3", "colonna h' vuota"}, {"T1;300;;18;2;10;40;;;3", ""},
        {"T1;300;900;18;;10;40;4;0;3", ""},
    };
    for (const EmptyCell& c : cases) {
        const std::string path = file("t.csv", semicolons + c.row + "\n");
        const Outcome r = run({"--batch", path});
        EXPECT_EQ(r.status, c.note.empty() ? 0 : 1) << c.row;
        EXPECT_EQ(r.err, c.note.empty() ? "" : "tbeam: " + path + ":2: " + c.note + "\n") << c.row;
    }
    // An empty n is 15.
    const Outcome n = run({"--batch", file("n.csv", "TRAVE;Mf;T;h;h';b;B;d;Af';Af;n\nT1;300;900;18;2;10;40;4;1;3;\n")});
    EXPECT_TRUE(lines(n.out)[1].ends_with(expected_results({300, 900, 18, 2, 10, 40, 4, 1, 3}, ',', ';'))) << n.out;
}

TEST_F(BatchTest, AColumnNamedTwiceAndAnIdentifierSeenBeforeAreRefused)
{
    // In the second header b, h and Piano are all repeated, but the message names b and h alone:
    // Piano is a column of the user's, which the program does not read.
    for (const auto& [header, message] : {std::pair<std::string, std::string>{"TRAVE;Mf;T;h;h';b;B;d;Af';Af;h", "colonna h ripetuta"},
                                          {"TRAVE;b;Mf;T;h;h';b;B;d;Af';Af;h;Piano;Piano", "colonne b, h ripetute"}}) {
        const std::string path = file("t.csv", header + "\nT1;300;900;18;2;10;40;4;1;3\n");
        const Outcome r = run({"--batch", path});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "tbeam: " + path + ": " + message + "\n");
        // Unlike a refused row, which is passed on with a note, a fault of the header stops the
        // table before anything is printed.
        EXPECT_EQ(r.out, "") << "no row";
    }
    const std::string twice = file("d.csv", semicolons + "T1;300;900;18;2;10;40;4;1;3\nT2;300;900;18;2;10;40;4;1;3\n\nT1;350;900;18;2;10;40;4;1;3\n");
    const Outcome r = run({"--batch", twice});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tbeam: " + twice + ":5: TRAVE gia' alla riga 2\n");
    EXPECT_TRUE(lines(r.out)[3].ends_with(";;;;;;;TRAVE gia' alla riga 2")) << r.out;
}

// Units in the header: the closed list, matched whatever the case of its
// letters; anything else refused before a row is read.
TEST_F(BatchTest, AColumnsUnitIsOneOfTheListOrTheTableIsRefused)
{
    const std::string kg_tail = "\nT1;300;900;18;2;10;40;4;1;3\n";
    struct Case {
        std::string header;
        std::string message;  // empty: read
    };
    const Case cases[] = {
        {"TRAVE;Mf [kNcm];T [kN];h [cm];h' [cm];b [cm];B [cm];d [cm];Af' [cm2];Af [cm2]", "colonna Mf: unita' 'kNcm' sconosciuta (kgm, tm, kNm)"},
        {"TRAVE;Mf [kgm];T [kgf];h [cm];h' [cm];b [cm];B [cm];d [cm];Af' [cm2];Af [cm2]", "colonna T: unita' 'kgf' sconosciuta (kg, t, kN, N)"},
        {"TRAVE;Mf;T;h [in];h';b;B;d;Af';Af", "colonna h: unita' 'in' sconosciuta (cm, mm, m)"},
        {"TRAVE;Mf;T;h;h';b;B;d;Af';Af [m2]", "colonna Af: unita' 'm2' sconosciuta (cm2, mm2)"},
        {"TRAVE;Mf;T;h;h';b;B;d;Af';Af;n [cm]", "colonna n: unita' 'cm' non prevista"},
        {"TRAVE [-];Mf;T;h;h';b;B;d;Af';Af", "colonna TRAVE: unita' '-' non prevista"},
        {"TRAVE;Mf;T;h;h';b;B;d;Af';Af;NOTE [x]", "colonna NOTE: unita' 'x' non prevista"},
        {"TRAVE;Mf [kNm];T;h [cm];h' [cm];b [cm];B [cm];d [cm];Af' [cm2];Af [cm2]", "colonna T senza unita' in una tabella con unita'"},
        {"TRAVE;Mf;T;h;h';b;B;d;Af';Af [cm2]", "colonna Mf senza unita' in una tabella con unita'"},
        {"TRAVE;Mf;Mf [kNm];T;h;h';b;B;d;Af';Af", "colonna Mf ripetuta"},
        // The loads of the structural model always say their unit.
        {"TRAVE;Mf;T;h;h';b;B;d;Af';Af;MEd", "colonna MEd: manca l'unita' (kgm, tm, kNm)"},
        {"TRAVE;Mf;T;h;h';b;B;d;Af';Af;VEd", "colonna VEd: manca l'unita' (kg, t, kN, N)"},
        {"TRAVE;Mf;T;h;h';b;B;d;Af';Af;MEd [kN]", "colonna MEd: unita' 'kN' sconosciuta (kgm, tm, kNm)"},
        {"TRAVE;Mf;T;h;h';b;B;d;Af';Af;s [in]", "colonna s: unita' 'in' sconosciuta (cm, mm, m)"},
        {"TRAVE;Mf [KNM];T[KN];h[M];h' [Mm];b [cm];B [cm];d [cm];Af' [MMQ];Af [cm\xc2\xb2]", ""},
        {"TRAVE;Mf [t m];T [t];h [cm];h' [cm];b [cm];B [cm];d [cm];Af' [cmq];Af [mm\xc2\xb2]", ""},
        {"TRAVE;Mf [kN\xc2\xb7m];T [N];h [cm];h' [cm];b [cm];B [cm];d [cm];Af' [cm2];Af [cm2]", ""},
        // The user's own columns keep their brackets.
        {"TRAVE;Mf;T;h;h';b;B;d;Af';Af;Luce [m]", ""},
    };
    for (const Case& c : cases) {
        const std::string path = file("u.csv", c.header + kg_tail.substr(0, kg_tail.size() - 1) + (c.header.ends_with("]") && c.header.find("Luce") != std::string::npos ? ";5\n" : "\n"));
        const Outcome r = run({"--batch", path});
        if (c.message.empty()) {
            EXPECT_EQ(r.err, "") << c.header;
            EXPECT_TRUE(lines(r.out)[0].starts_with(c.header)) << "the header as it was: " << r.out;
        } else {
            EXPECT_EQ(r.status, 1) << c.header;
            EXPECT_EQ(r.err, "tbeam: " + path + ": " + c.message + "\n") << c.header;
            EXPECT_EQ(r.out, "") << "no row";
        }
    }
}

// The same beams in kN*m, kN, mm and mm2 as in kg*m, kg, cm and cm2: the
// same figures, each value converted once and rounded to single precision.
TEST_F(BatchTest, ATableInOtherUnitsGivesTheFiguresOfItsTwinInTheProgramsOwn)
{
    const std::string own = file("own.csv", "TRAVE;Mf;T;h;h';b;B;d;Af';Af;Luce [m]\n"
                                            "T1;300;900;18;2;10;40;4;1;3;4,5\nT2;-1250,5;2000;36;3;30;100;5;4,62;12,06;6\n");
    const std::string other = file("other.csv", "TRAVE;Mf [kNm];T [kN];h [mm];h' [mm];b [mm];B [mm];d [mm];Af' [mm2];Af [mm2];Luce [m]\n"
                                                "T1;2,941995;8,825985;180;20;100;400;40;100;300;4,5\n"
                                                "T2;-12,2632158250;19,6133;360;30;300;1000;50;462;1206;6\n");
    const Outcome a = run({"--batch", own});
    // Results in kg as the other's twin: its moments in kN*m would ask SI.
    const Outcome b = run({"--batch", other, "--unita", "kg"});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    const auto rows_a = lines(a.out), rows_b = lines(b.out);
    ASSERT_EQ(rows_a.size(), rows_b.size());
    // Past the eleven input cells: the results and the note.
    const auto results = [](const std::string& row) {
        std::size_t at = 0;
        for (int k = 0; k < 11 && at != std::string::npos; ++k) at = row.find(';', at + 1);
        return at == std::string::npos ? std::string() : row.substr(at);
    };
    for (std::size_t i = 1; i < 3; ++i) {
        ASSERT_FALSE(results(rows_a[i]).empty()) << rows_a[i];
        EXPECT_EQ(results(rows_b[i]), results(rows_a[i])) << i;
    }
    // Tons, meters and cm2 spelt otherwise: the same again.
    const std::string tons = file("tons.csv", "TRAVE;Mf [t m];T [t];h [m];h' [m];b [m];B [m];d [m];Af' [cmq];Af [cm\xc2\xb2];Luce [m]\n"
                                              "T1;0,3;0,9;0,18;0,02;0,1;0,4;0,04;1;3;4,5\n");
    const Outcome t = run({"--batch", tons});
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(results(lines(t.out)[1]), results(rows_a[1]));
}

// Results in SI: where the moments are in kN*m, or asked for; each result
// column named with its unit, its figure converted from kg/cm2 by the
// kilogram-force (1 kg/cm2 = 0.0980665 N/mm2); X stays in cm.
TEST_F(BatchTest, ResultsInSiAreNamedWithTheirUnitsAndConverted)
{
    const std::string si_inputs = "TRAVE;Mf [kNm];T [kN];h [cm];h' [cm];b [cm];B [cm];d [cm];Af' [cm2];Af [cm2]\n"
                                  "T1;2,941995;8,825985;18;2;10;40;4;1;3\n";
    const std::string kg_inputs = semicolons + "T1;300;900;18;2;10;40;4;1;3\n";
    const std::string names = "X [cm];SIGMA cls [N/mm2];Tau cls [N/mm2];SIGMA Af' [N/mm2];SIGMA Af [N/mm2];Tau z=I/Sn [N/mm2];NOTE";
    for (const auto& [table, args] : {std::pair{si_inputs, std::vector<std::string>{}}, std::pair{kg_inputs, std::vector<std::string>{"--unita", "SI"}},
                                      std::pair{kg_inputs, std::vector<std::string>{"--unita", "si"}}}) {
        const std::string path = file("s.csv", table);
        std::vector<std::string> argv{"--batch", path};
        argv.insert(argv.end(), args.begin(), args.end());
        const Outcome r = run(argv);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto rows = lines(r.out);
        EXPECT_TRUE(rows[0].ends_with(names)) << rows[0];
        // The typical case's stresses, worked in kg/cm2 (16.74599, 5.0578933,
        // -155.27742, 612.02203, 5.508197) and converted by hand.
        std::vector<std::string> cells;
        for (std::size_t at = 0, next; (next = rows[1].find(';', at)) != std::string::npos; at = next + 1) cells.push_back(rows[1].substr(at, next - at));
        ASSERT_GE(cells.size(), 16u) << rows[1];
        auto number = [](std::string cell) {
            for (char& c : cell) c = c == ',' ? '.' : c;
            return std::stod(cell);
        };
        EXPECT_NEAR(number(cells[10]), 5.2379, 1e-4) << "X in cm";
        EXPECT_NEAR(number(cells[11]), 1.6422207, 1e-6);
        EXPECT_NEAR(number(cells[12]), 0.49600989, 1e-7);
        EXPECT_NEAR(number(cells[13]), -15.227513, 1e-5);
        EXPECT_NEAR(number(cells[14]), 60.01886, 1e-4);
        EXPECT_NEAR(number(cells[15]), 0.5401696, 1e-6);

        // Read again: the same bytes, in SI as it is.
        const std::string again = file("again.csv", r.out);
        const Outcome second = run({"--batch", again});
        EXPECT_EQ(second.out, r.out);
        // Asked in kg, against SI result columns: refused, nothing written.
        const Outcome refused = run({"--batch", again, "--unita", "kg"});
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err, "tbeam: --unita kg e colonne dei risultati in SI\n");
        EXPECT_EQ(refused.out, "");
    }
    // A table of kg results asked in SI: refused the same way.
    const Outcome kg_results = run({"--batch", file("k.csv", kg_inputs)});
    const Outcome refused = run({"--batch", file("k2.csv", kg_results.out), "--unita", "SI"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "tbeam: --unita SI e colonne dei risultati in kg\n");
    const Outcome wrong = run({"--batch", file("k3.csv", kg_inputs), "--unita", "MKS"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.err.starts_with("tbeam: --unita: 'MKS' non prevista (kg, SI)\n")) << wrong.err;
}

// The verification's limits in SI too: TA with Rck 250 allows 85 kg/cm2
// in the concrete, 59.5 with the typical 4 cm slab: 5.8349566 N/mm2.
TEST_F(BatchTest, TheVerificationsLimitsAreWrittenInTheResultsUnits)
{
    const Outcome r = run({"--batch", file("v.csv", semicolons + "T1;300;900;18;2;10;40;4;1;3\n"), "--unita", "SI", "--verifica", "TA",
                           "--cls", "Rck250", "--acciaio", "FeB44k"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = lines(r.out);
    EXPECT_NE(rows[0].find(";VERIFICA APPLICATA;SIGMA cls lim [N/mm2];SIGMA Af lim [N/mm2];Tau c0 [N/mm2];Tau c1 [N/mm2];UTILIZZO;ESITO;"),
              std::string::npos)
        << rows[0];
    EXPECT_NE(rows[1].find(";TA Rck250 FeB44k;5,8349566;"), std::string::npos) << rows[1];
    EXPECT_EQ(run({"--batch", file("v2.csv", r.out), "--verifica", "TA", "--cls", "Rck250", "--acciaio", "FeB44k"}).out, r.out)
        << "read again, the same bytes";
}

TEST_F(BatchTest, AHeaderTypedWithTypographicApostrophesIsRead)
{
    // h is followed by a right single quotation mark, U+2019, and Af by an acute accent, U+00B4;
    // both must stand for the plain apostrophe of h' and Af'.
    const Outcome r = run({"--batch", file("t.csv", "TRAVE;Mf;T;h;h\xe2\x80\x99;b;B;d;Af\xc2\xb4;Af\nT1;300;900;18;2;10;40;4;1;3\n")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(lines(r.out)[1].ends_with(expected_results({300, 900, 18, 2, 10, 40, 4, 1, 3}, ',', ';'))) << r.out;
}

// An export that quotes its text cells, as LibreOffice does by default,
// checked, then its results checked again: the same bytes, quotes kept.
TEST_F(BatchTest, AQuotedExportsResultsReadAgainGiveTheSameBytes)
{
    for (const char* name : {"libreoffice-it.csv", "libreoffice-en.csv", "gnumeric-it.csv"}) {
        const std::string once = (dir / "once.csv").string(), twice = (dir / "twice.csv").string();
        ASSERT_EQ(run({"--batch", std::string(TBEAM_SOURCE_DIR) + "/tests/fixtures/exports/" + name, "-o", once}).status, 0) << name;
        ASSERT_EQ(run({"--batch", once, "-o", twice}).status, 0) << name;
        EXPECT_EQ(contents(twice), contents(once)) << name;
        // Equal files alone would not show this: had the first run already dropped the quotes, the
        // second would have nothing left to lose.
        EXPECT_NE(contents(once).find("\"Solaio primo\""), std::string::npos) << name << ": the quotes as the export wrote them";
    }
}

// The results and the booklet each on its own: one that cannot be
// written does not stop the other; the system's errors in Italian, with
// no line where no line is at fault.
TEST_F(BatchTest, TheResultsAndTheBookletAreWrittenEachOnItsOwn)
{
    const std::string table = file("t.csv", semicolons + "T1;300;900;18;2;10;40;4;1;3\n");
    const std::string booklet = (dir / "f.pdf").string(), results = (dir / "r.csv").string();
    const Outcome no_folder = run({"--batch", table, "-o", (dir / "nessuna" / "r.csv").string(), "--pdf", booklet});
    EXPECT_EQ(no_folder.status, 1);
    EXPECT_EQ(no_folder.err, "tbeam: " + (dir / "nessuna" / "r.csv").string() + ": file inesistente\n");
    EXPECT_EQ(contents(booklet).rfind("%PDF-", 0), 0u) << "the booklet written all the same";
    // Pages enough that the booklet fills the buffer and fails as it is written.
    std::string beams = semicolons;
    for (int i = 1; i <= 20; ++i) {
        beams += 'T';
        beams += std::to_string(i);
        beams += ";300;900;18;2;10;40;4;1;3\n";
    }
    const Outcome full = run({"--batch", file("many.csv", beams), "-o", results, "--pdf", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "tbeam: /dev/full: non scritto per intero\n");
    EXPECT_EQ(lines(contents(results)).size(), 22u) << "the results written all the same";
    const Outcome results_full = run({"--batch", table, "-o", "/dev/full"});
    EXPECT_EQ(results_full.status, 1);
    EXPECT_EQ(results_full.err, "tbeam: /dev/full: disco pieno\n");
    fs::create_directories(dir / "cartella.csv");
    const Outcome folder = run({"--batch", (dir / "cartella.csv").string()});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "tbeam: " + (dir / "cartella.csv").string() + ": e' una cartella\n");
}

// A cell's text in a note and a message: control bytes shown, never cut;
// text after a closing quote refuses its row.
TEST_F(BatchTest, NotesShowControlBytesAndRefuseTextAfterAQuote)
{
    // The length is given because the text holds a NUL, where a plain C string would end: 28
    // counts every byte from T1 to the line feed. The escape \0 stops before the a, which is no
    // octal digit.
    const std::string path = file("t.csv", semicolons + std::string("T1;3\0a;900;18;2;10;40;4;1;3\n", 28) +
                                               "T2;\"1\t\x01\x7f\";900;18;2;10;40;4;1;3\n\"T\"9;300;900;18;2;10;40;4;1;3\n");
    const Outcome r = run({"--batch", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tbeam: " + path + ":2: colonna Mf: '3\\0a' non e' un numero\n"
                     "tbeam: " + path + ":3: colonna Mf: '1\\t\\x01\\x7f' non e' un numero\n"
                     "tbeam: " + path + ":4: colonna TRAVE: testo dopo le virgolette\n");
    const auto rows = lines(r.out);
    ASSERT_EQ(rows.size(), 5u);
    // The note has the four visible characters 3, backslash, 0 and a in place of the three bytes
    // of the cell, so the reason can be read whole after the NUL.
    EXPECT_TRUE(rows[1].ends_with(";;;;;;;colonna Mf: '3\\0a' non e' un numero")) << rows[1];
}

// A file with no line ends at all, endless: refused at its first line,
// not read into the memory until it runs out.
TEST_F(BatchTest, ALineNoTableHasIsAReadingFailure)
{
    const std::string out = file("out.csv", "old\n");
    // /dev/zero never gives a line end nor an end of file, so the reader has to give up by length.
    // The results file must keep its old text, as with any failed reading.
    const Outcome endless = run({"--batch", "/dev/zero", "-o", out});
    EXPECT_EQ(endless.status, 1);
    EXPECT_EQ(endless.err, "tbeam: /dev/zero:1: riga troppo lunga\n");
    EXPECT_EQ(contents(out), "old\n");
    const std::string path = file("t.csv", "TRAVE;Mf;T;h;h';b;B;d;Af';Af\nT1;300;900;18;2;10;40;4;1;3;" + std::string(70000, 'x') + "\n");
    const Outcome cell = run({"--batch", path});
    EXPECT_EQ(cell.status, 1);
    EXPECT_EQ(cell.err, "tbeam: " + path + ":2: riga troppo lunga\n");
}

// Lines that end with a lone CR: read as lines, the results in the same.
TEST_F(BatchTest, LoneCrLineEndsAreLineEnds)
{
    const Outcome r = run({"--batch", "-"}, "TRAVE;Mf;T;h;h';b;B;d;Af';Af\rT1;300;900;18;2;10;40;4;1;3\r\rT2;\"a\rb\";900;18;2;10;40;4;1;3\r");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "TRAVE;Mf;T;h;h';b;B;d;Af';Af;X;SIGMA cls;Tau cls;SIGMA Af';SIGMA Af;Tau z=I/Sn;NOTE\r"
              "T1;300;900;18;2;10;40;4;1;3;5,2379;16,74599;5,0578933;-155,27742;612,02203;5,508197;\r"
              "T2;\"a\rb\";900;18;2;10;40;4;1;3;;;;;;;colonna Mf: 'a\\rb' non e' un numero\r");
    EXPECT_EQ(r.err.rfind("tbeam: -:4: colonna Mf", 0), 0u) << r.err;
}

// The worked example shipped with the program: every figure as the
// screen's check gives it, to the bit, and its one refused row.
TEST_F(BatchTest, TheWorkedExampleGivesTheScreensFiguresToTheBit)
{
    const Outcome r = run({"--batch", TBEAM_SOURCE_DIR "/doc/examples/travi.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tbeam: " TBEAM_SOURCE_DIR "/doc/examples/travi.csv:7: DIMENSIONE INCOMPATIBILE\n");
    const auto rows = lines(r.out, "\r\n");
    ASSERT_EQ(rows.size(), 8u);
    int checked = 0;
    // Skips the header and the empty piece after the last CR LF.
    for (std::size_t i = 1; i + 1 < rows.size(); ++i) {
        // TRAVE;Piano;Luce;Mf;T;h;h';b;B;d;Af';Af;n;TITOLO;Note, then the results.
        std::vector<std::string> cells;
        std::string cell;
        bool quoted = false;
        // A small reader for these rows: quotes are dropped, a semicolon inside them does not
        // split, and a comma becomes a point so that std::stof can read the figures. Commas in
        // titles and notes change too, but those cells are not compared.
        for (char c : rows[i]) {
            if (c == '"') quoted = !quoted;
            else if (c == ';' && !quoted) {
                cells.push_back(cell);
                cell.clear();
            } else {
                cell += c == ',' ? '.' : c;
            }
        }
        cells.push_back(cell);
        // The 15 columns of the example, the six results and NOTE. The positions used below depend
        // on it: 3 is Mf, 4 to 11 are T to Af, 12 is n, 15 to 20 are the results and 21 is the
        // note.
        ASSERT_EQ(cells.size(), 22u) << rows[i];
        if (cells[0] == "T6") {
            EXPECT_EQ(cells[21], "DIMENSIONE INCOMPATIBILE");
            continue;
        }
        CaseRecord record;
        record.set(item::moment, std::stof(cells[3]) * kgcm_per_kgm);
        // T5's cantilever is checked, and says how.
        EXPECT_EQ(cells[21], record.get(item::moment) < 0 ? "momento negativo: lembo inferiore compresso" : "") << cells[0];
        const int items[] = {item::shear, item::depth, item::cover, item::web, item::flange, item::slab,
                             item::steel_compr, item::steel_tension};
        for (std::size_t k = 0; k < std::size(items); ++k) record.set(items[k], std::stof(cells[4 + k]));
        // An empty n leaves the record's default in place, as the program does for such a cell.
        if (!cells[12].empty()) record.set(item::modular_ratio, std::stof(cells[12]));
        const StressResults s = check(record);
        const float figures[] = {s.x, s.sigma_cls, s.tau_cls, s.sigma_af_prime, s.sigma_af, s.tau_z};
        for (std::size_t k = 0; k < 6; ++k) {
            const float read_back = std::stof(cells[15 + k]);
            // The bytes are compared, not the values, so even 0 and -0 would differ. It can hold
            // because the table writes decimals that read back as the very same float.
            EXPECT_EQ(std::memcmp(&read_back, &figures[k], sizeof(float)), 0) << cells[0] << " result " << k;
        }
        ++checked;
    }
    // Six beams less the refused one. Without the count, a loop that skipped its rows would pass.
    EXPECT_EQ(checked, 5);
}

// A booklet writes what its pages share once (the tables' labels, the
// headings, the notes, the steel's dot) and packs its objects into object
// streams; a case's page in it must still be the page printed alone: the
// same words in the same places as pdftotext finds them, and the same
// picture as pdftoppm draws it, above the foot, which alone differs.
TEST_F(BatchTest, ABookletsPageOfACaseIsThePagePrintedAlone)
{
    struct Beam {
        const char* row;
        const char* identifier;
        float values[9];  // Mf (kg*cm), h, h', b, B, d, Af', Af, T
    };
    const Beam beams[] = {
        {"T1;3000;900;36;3;30;100;5;4,62;12,06", "T1", {300000, 36, 3, 30, 100, 5, 4.62f, 12.06f, 900}},
        {"R2;2500;900;36;3;30;30;0;0;12,06", "R2", {250000, 36, 3, 30, 30, 0, 0, 12.06f, 900}},  // a rectangle, no top steel
        {"N3;-3000;900;36;3;30;100;5;4,62;12,06", "N3", {-300000, 36, 3, 30, 100, 5, 4.62f, 12.06f, 900}},
    };
    std::string table = "TRAVE;Mf;T;h;h';b;B;d;Af';Af\n";
    for (const Beam& b : beams) table += std::string(b.row) + "\n";
    const std::string booklet = (dir / "alike.pdf").string();
    const Outcome r = run({"--batch", file("alike.csv", table), "--pdf", booklet, "-o", "/dev/null", "--data", "02/01/2027"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(output_of("qpdf --check " + booklet + " >/dev/null 2>&1; echo $?"), "0\n");

    const PaperSize paper = paper_size(system_paper());
    // Above the foot, in points from the top; a word by its place.
    const float above_foot = paper.height - 60.0f;
    auto words = [&](const std::string& pdf, int page) {
        std::vector<std::string> found;
        std::istringstream in(output_of("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + pdf + " -"));
        for (std::string line; std::getline(in, line);) {
            const std::size_t y = line.find("yMin=\"");
            if (line.find("<word") == std::string::npos || y == std::string::npos) continue;
            if (std::stof(line.substr(y + 6)) < above_foot) found.push_back(line);
        }
        // By place: the order pdftotext reads a line's words in is its own.
        std::sort(found.begin(), found.end());
        return found;
    };
    auto picture = [&](const std::string& pdf, int page, const std::string& name) {
        const std::string root = (dir / name).string();
        output_of("pdftoppm -r 36 -gray -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " -x 0 -y 0 -W "
                  + std::to_string(static_cast<int>(paper.width / 2)) + " -H " + std::to_string(static_cast<int>(above_foot / 2)) + " "
                  + pdf + " " + root);
        return contents(root + ".pgm");
    };
    for (std::size_t i = 0; i < std::size(beams); ++i) {
        CaseRecord record;
        record.set_identifier(beams[i].identifier);
        for (int q = 0; q <= item::shear; ++q) record.set(q, beams[i].values[q]);
        record.set(item::modular_ratio, 15);
        const std::string alone = (dir / (std::string(beams[i].identifier) + ".pdf")).string();
        std::ofstream(alone, std::ios::binary) << build_page(record, check(record), {}, system_paper());
        const int page = static_cast<int>(i) + 2;  // after the summary
        const std::vector<std::string> in_booklet = words(booklet, page);
        EXPECT_GT(in_booklet.size(), 60u) << beams[i].identifier;
        const std::vector<std::string> by_itself = words(alone, 1);
        EXPECT_EQ(in_booklet.size(), by_itself.size()) << beams[i].identifier;
        for (std::size_t w = 0; w < std::min(in_booklet.size(), by_itself.size()); ++w) {
            ASSERT_EQ(in_booklet[w], by_itself[w]) << beams[i].identifier << ", word " << w;
        }
        const std::string drawn = picture(booklet, page, "in-booklet");
        EXPECT_GT(drawn.size(), 10000u);
        EXPECT_TRUE(drawn == picture(alone, 1, "alone")) << beams[i].identifier << ": the pictures differ";
    }
    // The tables' labels stand once in the file and on every page.
    const std::string inflated = testing::inflated(contents(booklet));
    std::size_t labels = 0;
    for (std::size_t at = 0; (at = inflated.find("(Momento flettente) Tj", at)) != std::string::npos; ++at) ++labels;
    EXPECT_EQ(labels, 2u) << "once for the positive moments, once for the negative one, whose steels change roles";
    const std::string text = output_of("pdftotext " + booklet + " -");
    std::size_t shown = 0;
    for (std::size_t at = 0; (at = text.find("Momento flettente", at)) != std::string::npos; ++at) ++shown;
    EXPECT_EQ(shown, std::size(beams));
}

// A book whose pages share nothing writes a form for each of its first
// few hundred shared parts and draws the rest in place: the file stays
// sound and every page shows its own text, the last as the first.
TEST_F(BatchTest, ABookOfPartsAllDifferentDrawsThoseBeyondItsFormsInPlace)
{
    const std::string path = (dir / "different.pdf").string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    constexpr int pages = 300;
    {
        PdfBook book(out);
        for (int i = 1; i <= pages; ++i) {
            PdfPage page(595.28f, 841.89f);
            page.begin_shared(100, 100);
            page.text(100, 100, Font::helvetica, 9, "parte " + std::to_string(i));
            page.end_shared();
            book.add(page, 1);
        }
        EXPECT_TRUE(book.finish([](PdfPage&, std::size_t, std::size_t) {}));
    }
    std::fclose(out);
    EXPECT_EQ(output_of("qpdf --check " + path + " >/dev/null 2>&1; echo $?"), "0\n");
    EXPECT_EQ(info_value(output_of("pdfinfo " + path), "Pages"), std::to_string(pages));
    for (const int page : {1, 256, 257, pages}) {
        EXPECT_EQ(output_of("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + path + " -"),
                  "parte " + std::to_string(page) + "\n\n\f")
            << page;
    }
    // Forms for the first ones only: the rest in their pages' own streams.
    const std::string inflated = testing::inflated(contents(path));
    std::size_t forms = 0;
    for (std::size_t at = 0; (at = inflated.find("/Subtype /Form", at)) != std::string::npos; ++at) ++forms;
    EXPECT_GT(forms, 100u);
    EXPECT_LT(forms, static_cast<std::size_t>(pages));
}

// A building's worth of beams: the summary over several pages, then a
// page a checked case; refused rows and a row of huge figures among them.
TEST_F(BatchTest, TheBookletHasTheSummaryThenAPageACheckedCase)
{
    std::string table = "TRAVE;Mf;T;h;h';b;B;d;Af';Af;TITOLO\n";
    int checked = 0;
    for (int i = 1; i <= 120; ++i) {
        if (i % 25 == 0) {
            // Refused: the web too wide.
            table += 'R';
            table += std::to_string(i);
            table += ";300;900;18;2;60;40;4;1;3;\n";
        } else if (i == 7) {
            table += "HUGE;-1,234567e30;900;18;2;10;40;4;1;3;Enorme\n";
            ++checked;
        } else {
            const std::string n = std::to_string(i);
            table += 'T';
            table += n;
            table += ';';
            table += std::to_string(200 + i);
            table += ";900;18;2;10;40;4;1;3;Piano ";
            table += n;
            table += '\n';
            ++checked;
        }
    }
    const std::string path = file("t.csv", table);
    const std::string pdf = (dir / "libro.pdf").string();
    for (const auto& [paper, size] : {std::pair{"a4", "841.89 x 595.28 pts (A4)"}, std::pair{"letter", "792 x 612 pts (letter)"}}) {
        const Outcome r = run({"--batch", path, "--pdf", pdf, "-o", "/dev/null", "--data", "02/01/2027", "--revisione", "B"}, "",
                              {"PAPERSIZE=" + std::string(paper)});
        EXPECT_EQ(r.status, 1);
        ASSERT_TRUE(fs::exists(pdf));
        EXPECT_EQ(output_of("qpdf --check " + pdf + " >/dev/null 2>&1; echo $?"), "0\n");
        const std::string info = output_of("pdfinfo " + pdf);
        const int pages = std::stoi(info_value(info, "Pages"));
        const std::string summary = output_of("pdftotext -layout -f 1 -l 3 " + pdf + " -");
        // Three summary pages, each headed, each numbered.
        int summary_pages = 0;
        for (std::size_t at = 0; (at = summary.find("RIEPILOGO", at)) != std::string::npos; ++at) ++summary_pages;
        EXPECT_EQ(summary_pages, 3) << summary;
        // Then a page a checked case, then the software's page.
        EXPECT_EQ(pages, summary_pages + checked + 1);
        EXPECT_EQ(info_value(info, "Page size"), size) << "the first page, the summary's, on its side";
        // Every foot: the version, the page's number, the date, the revision.
        EXPECT_NE(summary.find(std::string("tbeam ") + TBEAM_VERSION + " - pagina 1 di " + std::to_string(pages) + " - 02/01/2027 - Rev. B"),
                  std::string::npos)
            << summary;
        EXPECT_NE(summary.find("Il progettista: ______________"), std::string::npos);
        EXPECT_NE(summary.find("pagina 3 di " + std::to_string(pages)), std::string::npos);
        EXPECT_NE(summary.find("DIMENSIONE INCOMPATIBILE"), std::string::npos);
        EXPECT_NE(summary.find("T1 "), std::string::npos);
        EXPECT_NE(summary.find("-1.23456"), std::string::npos) << "a long figure whole on its line";
        EXPECT_NE(summary.find("7E+30"), std::string::npos);
        // The last case's page: its title, its figures as the screen shows them.
        const std::string case_page = std::to_string(pages - 1);
        const std::string last = output_of("pdftotext -f " + case_page + " -l " + case_page + " " + pdf + " -");
        EXPECT_NE(last.find("Piano 120"), std::string::npos) << last;
        EXPECT_NE(last.find("SIGMA cls = 17.9"), std::string::npos) << last;
        EXPECT_NE(last.find("pagina " + case_page + " di " + std::to_string(pages)), std::string::npos);
        const std::string software = output_of("pdftotext -f " + std::to_string(pages) + " -l " + std::to_string(pages) + " " + pdf + " -");
        EXPECT_NE(software.find("AFFIDABILITA' DEI CODICI DI CALCOLO"), std::string::npos) << software;
        EXPECT_NE(software.find("pagina " + std::to_string(pages) + " di " + std::to_string(pages)), std::string::npos);
    }
    // The same table, on the same date, gives the same booklet.
    const std::string first = contents(pdf);
    EXPECT_EQ(run({"--batch", path, "--pdf", pdf, "-o", "/dev/null", "--data", "02/01/2027", "--revisione", "B"}, "", {"PAPERSIZE=letter"})
                  .status,
              1);
    EXPECT_EQ(contents(pdf), first);
}

// The summary's line of a checked case and of a refused one, as the text
// of the page reads: Tau z in its own column, a refused row's own cells
// (n too) as the keyboard types them, its note cut to what the line holds.
TEST_F(BatchTest, TheSummaryLinesShowEachColumnsOwnFigure)
{
    // One row of each kind: a beam that is checked, one refused for a web of 60 against a flange
    // of 40 with its own n of 12, and one whose bad cell of 301 characters would make a note far
    // wider than the page.
    const std::string table = "TRAVE;Mf;T;h;h';b;B;d;Af';Af;n\n"
                              "T1;300;900;18;2;10;40;4;1;3;\n"
                              "Citt\xe0;300;900;18;2;60;40;4;1;3;12\n"
                              "R2;" + std::string(300, '9') + "x;900;18;2;10;40;4;1;3;\n";
    const std::string pdf = (dir / "r.pdf").string();
    const Outcome r = run({"--batch", file("t.csv", table), "--pdf", pdf, "-o", "/dev/null"});
    EXPECT_EQ(r.status, 1);
    const std::string summary = output_of("pdftotext -layout -f 1 -l 1 " + pdf + " -");
    std::istringstream in(summary);
    std::string t1, citta, r2;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("T1 ")) t1 = line;
        if (line.starts_with("Citta'")) citta = line;
        if (line.starts_with("R2 ")) r2 = line;
    }
    // X, SIGMA cls, Tau cls, SIGMA Af', SIGMA Af, Tau z: the typical case's.
    std::istringstream words(t1);
    std::vector<std::string> figures{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    ASSERT_GE(figures.size(), 6u) << t1;
    // The last six words of the line, which works because neither a title nor a verdict follows
    // them. They are the table's figures rounded: 5.2379 to 5.2, 16.74599 to 16.7, 5.0578933 to
    // 5.1 and so on; a second 5.1 at the end would be Tau cls printed in place of Tau z.
    EXPECT_EQ(std::vector<std::string>(figures.end() - 6, figures.end()),
              (std::vector<std::string>{"5.2", "16.7", "5.1", "-155", "612", "5.5"}))
        << t1;
    EXPECT_NE(citta.find(" 12 "), std::string::npos) << "n of a refused row: " << citta;
    EXPECT_NE(citta.find("DIMENSIONE INCOMPATIBILE"), std::string::npos) << citta;
    EXPECT_NE(r2.find("..."), std::string::npos) << "a long note cut: " << r2;
    EXPECT_LT(r2.size(), 200u) << r2;
}

// Each summary column as wide as its widest figure: a six-digit negative
// moment with decimals whole on its line, a refused row's figures with
// points as every other, the verdicts in one column whatever the row, and
// the method each row was judged by.
TEST_F(BatchTest, TheSummarysColumnsHoldTheirWidestFigureWhole)
{
    const std::string table = "TRAVE;Mf;T;h;h';b;B;d;Af';Af\n"
                              "T1;300;900;18;2;10;40;4;1;3\n"
                              "T2;-215613,25;900;18;2;10;40;4;1;3\n"
                              "R3;300;900;18;2;60;40;4;1;3,08\n"
                              "T4;-300;900;18;2;10;40;4;0;3\n";
    const std::string pdf = (dir / "w.pdf").string();
    const Outcome r = run({"--batch", file("w.csv", table), "--pdf", pdf, "-o", "/dev/null", "--verifica", "TA", "--cls", "Rck250",
                           "--acciaio", "FeB44k"});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string summary = output_of("pdftotext -layout -f 1 -l 1 " + pdf + " -");
    std::map<std::string, std::string> rows;
    std::istringstream in(summary);
    for (std::string line; std::getline(in, line);) {
        for (const char* beam : {"TRAVE", "T1", "T2*", "R3", "T4*"}) {
            if (line.starts_with(std::string(beam) + " ")) rows[beam] = line;
        }
    }
    ASSERT_EQ(rows.size(), 5u) << summary;
    // As the screen and the page show it: eight digits.
    EXPECT_NE(rows["T2*"].find(" -215613.2 900 "), std::string::npos) << rows["T2*"];
    EXPECT_NE(rows["R3"].find(" 3.08 "), std::string::npos) << rows["R3"];
    EXPECT_EQ(summary.find("3,08"), std::string::npos) << summary;
    EXPECT_NE(rows["R3"].find("DIMENSIONE INCOMPATIBILE"), std::string::npos) << rows["R3"];
    // Every verdict where the column's heading is, then the method.
    const std::size_t verdict = rows["TRAVE"].find("ESITO");
    ASSERT_NE(verdict, std::string::npos) << rows["TRAVE"];
    for (const auto& [beam, expected] : {std::pair{"T1", "ARM. A TAGLIO TA Rck250 FeB44k"}, std::pair{"T2*", "NON VERIFICATA TA Rck250 FeB44k"},
                                         std::pair{"R3", "RIFIUTATA"}, std::pair{"T4*", "NON VERIFICATA TA Rck250 FeB44k"}}) {
        EXPECT_EQ(rows[beam].substr(std::min(verdict, rows[beam].size())), expected) << beam << ": " << rows[beam];
    }
    EXPECT_NE(rows["TRAVE"].find("UTILIZZO ESITO"), std::string::npos) << "headings apart: " << rows["TRAVE"];
    EXPECT_NE(rows["TRAVE"].find("METODO"), std::string::npos) << rows["TRAVE"];
    EXPECT_NE(summary.find("2 travi non verificate, 1 rifiutata, su 4"), std::string::npos) << summary;
}

// A refused row's figures in the run's units, as the checked rows' are:
// 150 kN*m is 15295.74 kg*m and 32 kN 3263.092 kg (1 kg = 9.80665 N),
// under headings that say kgm and kg.
TEST_F(BatchTest, ARefusedRowsFiguresAreInTheRunsUnits)
{
    const std::string table = "TRAVE;Mf [kNm];T [kN];h [cm];h' [cm];b [cm];B [cm];d [cm];Af' [cm2];Af [cm2]\n"
                              "T1;150;32;36;3;30;100;5;4,62;12,06\n"
                              "R2;150;32;36;3;130;100;5;4,62;12,06\n";
    const std::string pdf = (dir / "u.pdf").string();
    const Outcome r = run({"--batch", file("u.csv", table), "--pdf", pdf, "-o", "/dev/null", "--unita", "kg"});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string summary = output_of("pdftotext -layout -f 1 -l 1 " + pdf + " -");
    std::istringstream in(summary);
    std::map<std::string, std::vector<std::string>> words;
    for (std::string line; std::getline(in, line);) {
        std::istringstream each(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(each), std::istream_iterator<std::string>()};
        if (!w.empty() && (w[0] == "T1" || w[0] == "R2")) words[w[0]] = w;
    }
    ASSERT_EQ(words.size(), 2u) << summary;
    for (const char* beam : {"T1", "R2"}) {
        ASSERT_GE(words[beam].size(), 3u) << beam;
        EXPECT_EQ(words[beam][1], "15295.74") << beam;
        EXPECT_EQ(words[beam][2], "3263.092") << beam;
    }
}

// Negative moments are checked, the row says how (or that it cannot be
// for want of top steel), and the summary marks them and says the mark:
// no refusal, nothing on standard error.
TEST_F(BatchTest, NegativeMomentsAreCheckedAndSaidInTheNoteAndTheSummary)
{
    const std::string table = "TRAVE;Mf;T;h;h';b;B;d;Af';Af;n\n"
                              "T1;300;900;18;2;10;40;4;1;3;\n"
                              "T5;-420;1500;28;3;25;25;4;6,16;3,08;10\n"
                              "T7;-420;1500;28;3;25;25;4;0;3,08;10\n";
    const std::string pdf = (dir / "r.pdf").string();
    const Outcome r = run({"--batch", file("t.csv", table), "--pdf", pdf});
    // A negative moment without top steel has no stresses to give, yet it is an answer and not a
    // refused row, so the status stays 0.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const auto rows = lines(r.out);
    ASSERT_EQ(rows.size(), 5u) << r.out;
    EXPECT_TRUE(rows[1].ends_with(";")) << rows[1];
    // X = 8.91 above the bottom edge, 12.73 there, the top steel in tension.
    EXPECT_TRUE(rows[2].starts_with("T5;-420;1500;28;3;25;25;4;6,16;3,08;10;8,914964;12,72738")) << rows[2];
    EXPECT_TRUE(rows[2].ends_with(";momento negativo: lembo inferiore compresso")) << rows[2];
    // With no top steel the results that have no value read n.d. and SIGMA Af' reads 0, so the
    // cells are not left empty as in a refused row.
    EXPECT_TRUE(rows[3].ends_with(";n.d.;n.d.;n.d.;0;n.d.;n.d.;momento negativo senza armatura superiore")) << rows[3];

    const std::string summary = output_of("pdftotext -layout -f 1 -l 1 " + pdf + " -");
    std::istringstream in(summary);
    std::vector<std::string> marked;
    // Collects the first word of the lines that begin with T. The table's heading TRAVE is among
    // them, which ties the list to the summary, and the asterisk is part of the word only where
    // the moment is negative.
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first.starts_with("T")) marked.push_back(first);
    }
    EXPECT_EQ(marked, (std::vector<std::string>{"TRAVE", "T1", "T5*", "T7*"})) << summary;
    EXPECT_NE(summary.find("* momento negativo: lembo inferiore compresso"), std::string::npos) << summary;

    // Without a negative moment, no such line.
    run({"--batch", file("p.csv", "TRAVE;Mf;T;h;h';b;B;d;Af';Af\nT1;300;900;18;2;10;40;4;1;3\n"), "--pdf", pdf, "-o", "/dev/null"});
    EXPECT_EQ(output_of("pdftotext -layout -f 1 -l 1 " + pdf + " -").find("momento negativo"), std::string::npos);
}

// The booklet of a job: the heading at the top of every page, the summary
// and each case page, and as the document's title; each case page names
// its beam; the summary names the table by its file's name and cuts an
// identifier its column cannot hold.
TEST_F(BatchTest, EveryPageOfTheBookletCarriesTheHeadingAndEachCasePageItsBeam)
{
    std::string table = "TRAVE;Mf;T;h;h';b;B;d;Af';Af;TITOLO\n";
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on a
    // temporary "T" + std::to_string(i) in this file.
    for (int i = 1; i <= 3; ++i) {
        table += 'T';
        table += std::to_string(i);
        table += ";300;900;18;2;10;40;4;1;3;Solaio tipo\n";
    }
    table += "T4;300;900;18;2;10;40;4;1;3;\n";
    table += "T81-BORDO-NORD;21550;900;18;2;10;40;4;1;3;\n";
    const std::string path = file("travi.csv", table);
    const std::string pdf = (dir / "r.pdf").string();
    const std::string heading = "Scuola \u00abVerdi\u00bb \u2013 ing. Rossi";
    const Outcome r = run({"--batch", path, "--pdf", pdf, "-o", "/dev/null", "--intestazione", heading});
    EXPECT_EQ(r.status, 1) << "the long identifier is refused";
    const std::string info = output_of("pdfinfo " + pdf);
    EXPECT_NE(info.find("Title:           " + heading + "\n"), std::string::npos) << info;
    // The summary, four cases, the software's page: each headed.
    EXPECT_NE(info.find("Pages:           6\n"), std::string::npos) << info;
    for (int page = 1; page <= 6; ++page) {
        const std::string text = output_of("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + pdf + " -");
        EXPECT_TRUE(text.starts_with(heading + "\n")) << page << ":\n" << text;
        if (page > 1 && page < 6) {
            EXPECT_NE(text.find("Trave T" + std::to_string(page - 1)), std::string::npos) << text;
        }
        if (page > 1 && page < 5) {
            EXPECT_NE(text.find("Solaio tipo"), std::string::npos) << text;
        }
    }
    const std::string summary = output_of("pdftotext -layout -f 1 -l 1 " + pdf + " -");
    EXPECT_NE(summary.find("\ntravi.csv\n"), std::string::npos) << summary;
    EXPECT_EQ(summary.find(dir.string()), std::string::npos) << "no folders: " << summary;
    // The refused row's identifier whole, its moment in its own column.
    const std::size_t whole = summary.find("\nT81-BORDO-NORD ");
    ASSERT_NE(whole, std::string::npos) << summary;
    const std::size_t moment = summary.find_first_not_of(' ', whole + 15);
    EXPECT_EQ(summary.substr(moment, 6), "21550 ") << "the moment in its own column";

    // Without a heading the document is called by the table's name; from
    // standard input, by what it is.
    run({"--batch", path, "--pdf", pdf, "-o", "/dev/null"});
    EXPECT_NE(output_of("pdfinfo " + pdf).find("Title:           travi.csv\n"), std::string::npos);
    EXPECT_EQ(output_of("pdftotext -f 2 -l 2 " + pdf + " -").find("Scuola"), std::string::npos);
    run({"--batch", "-", "--pdf", pdf, "-o", "/dev/null"}, table);
    EXPECT_NE(output_of("pdftotext -layout -f 1 -l 1 " + pdf + " -").find("(ingresso standard)"), std::string::npos);
}

// A verification: the command line's, each row's own cells winning, its
// columns after Tau z and before NOTE; a row whose verification cannot be
// applied is refused with the reason. Read again, the same bytes.
TEST_F(BatchTest, AVerificationAddsItsColumnsAndARowsOwnCellsWin)
{
    const std::string table = "TRAVE;Mf;T;h;h';b;B;d;Af';Af;VERIFICA;CLS;ACCIAIO\n"
                              "T1;300;900;18;2;10;40;4;1;3;;;\n"
                              "T2;300;900;18;2;10;40;4;1;3;SLE-RARA;C25/30;B450C\n"
                              "T3;300;900;18;2;10;40;4;1;3;;C26/31;\n"
                              "T4;300;900;18;2;10;40;4;1;3;;;B450C\n"
                              "T5;300;900;18;2;10;40;4;1;3;SLE-QP;;\n";
    const std::string path = file("v.csv", table);
    const Outcome r = run({"--batch", path, "--verifica", "TA", "--cls", "Rck250", "--acciaio", "FeB44k"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tbeam: " + path + ":4: CLS 'C26/31' sconosciuta\n"
                     "tbeam: " + path + ":5: acciaio B450C: nessuna tensione ammissibile nel DM 14/02/1992\n");
    const auto rows = lines(r.out);
    ASSERT_EQ(rows.size(), 7u) << r.out;
    // Three methods across the rows: each writes in its own columns, TA's
    // limits in its rows only.
    EXPECT_EQ(rows[0], "TRAVE;Mf;T;h;h';b;B;d;Af';Af;VERIFICA;CLS;ACCIAIO;X;SIGMA cls;Tau cls;SIGMA Af';SIGMA Af;Tau z=I/Sn;"
                       "VERIFICA APPLICATA;SIGMA cls lim;SIGMA Af lim;Tau c0;Tau c1;SIGMA cls rara;SIGMA Af' rara;SIGMA Af rara;"
                       "SIGMA cls lim rara;SIGMA Af lim rara;U rara;SIGMA cls qp;SIGMA cls lim qp;U qp;UTILIZZO;ESITO;NOTE");
    const std::string results = "5,2379;16,74599;5,0578933;-155,27742;612,02203;5,508197;";
    // 85 less 30 % for the 4 cm slab, 2600, 4 + 100/75, 14 + 100/35; Tau z
    // = 5.508 between them.
    EXPECT_EQ(rows[1], "T1;300;900;18;2;10;40;4;1;3;;;;" + results + "TA Rck250 FeB44k;59,5;2600;5,3333335;16,857143;;;;;;;;;;"
                       "0,32675743;ARMATURA A TAGLIO;ridotta: soletta di 4 cm");
    // 0.6 * 25 N/mm2 less 20 % for the slab, 0.8 * 450 N/mm2, in kg/cm2; no
    // shear bands.
    // Its own stresses (those of Mf, the row having no Mrara) beside its limits.
    EXPECT_EQ(rows[2], "T2;300;900;18;2;10;40;4;1;3;SLE-RARA;C25/30;B450C;" + results + "SLE-RARA C25/30 B450C;;;;;"
                       "16,74599;-155,27742;612,02203;122,365944;3670,9783;0,16671905;;;;0,16671905;VERIFICATA;ridotta: soletta di 4 cm");
    EXPECT_EQ(rows[3], "T3;300;900;18;2;10;40;4;1;3;;C26/31;;;;;;;;;;;;;;;;;;;;;;;;CLS 'C26/31' sconosciuta");
    EXPECT_TRUE(rows[4].ends_with(";;;;;;;;;;;;;;acciaio B450C: nessuna tensione ammissibile nel DM 14/02/1992")) << rows[4];
    // The quasi-permanent combination judges the concrete alone.
    // 0.45 * 0.83 * 250 = 93.375, less 20 %: 74.7; 16.74599 / 74.7 = 0.2242.
    EXPECT_TRUE(rows[5].ends_with(";SLE-QP Rck250;;;;;;;;;;;16,74599;74,7;0,22417659;0,22417659;VERIFICATA;ridotta: soletta di 4 cm"))
        << rows[5];

    // On the command line the same faults are usage errors: no table read.
    const Outcome usage = run({"--batch", path, "--verifica", "TA", "--cls", "Rck250", "--acciaio", "B450C"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.err.starts_with("tbeam: acciaio B450C: nessuna tensione ammissibile nel DM 14/02/1992 (--acciaio con TA: "
                                      "FeB44k, FeB38k, FeB32k, FeB22k)\nUso: tbeam ")) << usage.err;
    EXPECT_EQ(usage.out, "");

    const std::string first = file("first.csv", r.out);
    const Outcome again = run({"--batch", first, "--verifica", "TA", "--cls", "Rck250", "--acciaio", "FeB44k"});
    EXPECT_EQ(again.out, r.out) << "the verification's cells replaced where they stand";
}

// With no verification asked (no option, no column), the verification's
// columns already in a table are emptied where they stand, and none is
// added to a table without them.
TEST_F(BatchTest, WithoutAVerificationNoColumnIsAddedAndOldOnesAreEmptied)
{
    const std::string plain = "TRAVE;Mf;T;h;h';b;B;d;Af';Af\nT1;300;900;18;2;10;40;4;1;3\n";
    const Outcome r = run({"--batch", file("p.csv", plain)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out)[0], "TRAVE;Mf;T;h;h';b;B;d;Af';Af;X;SIGMA cls;Tau cls;SIGMA Af';SIGMA Af;Tau z=I/Sn;NOTE");
    // Materials that nothing asks to judge with: a usage error, nothing written.
    for (const char* option : {"--cls", "--acciaio"}) {
        const Outcome alone = run({"--batch", file("p.csv", plain), option, std::string(option) == "--cls" ? "C25/30" : "B450C"});
        EXPECT_EQ(alone.status, 2);
        EXPECT_EQ(alone.err, "tbeam: " + std::string(option) + " senza --verifica\n");
        EXPECT_EQ(alone.out, "");
    }
    // A table whose VERIFICA column asks a method takes them.
    const Outcome asked = run({"--batch", file("a.csv", "TRAVE;Mf;T;h;h';b;B;d;Af';Af;VERIFICA\nT1;300;900;18;2;10;40;4;1;3;SLE-QP\n"),
                               "--cls", "C25/30"});
    EXPECT_EQ(asked.status, 0) << asked.err;
    EXPECT_NE(lines(asked.out)[1].find("SLE-QP C25/30"), std::string::npos) << asked.out;

    const Outcome judged = run({"--batch", file("q.csv", plain), "--verifica", "SLE-QP", "--cls", "C25/30"});
    const Outcome unjudged = run({"--batch", file("judged.csv", judged.out)});
    EXPECT_EQ(lines(unjudged.out)[1], "T1;300;900;18;2;10;40;4;1;3;5,2379;16,74599;5,0578933;-155,27742;612,02203;5,508197;;;;;;;;");
}

// The booklet of a verification: UTILIZZO and ESITO in the summary, the
// method shared by every row, the counts; each case page's VERIFICA block.
TEST_F(BatchTest, TheBookletCountsTheVerdictsAndEachPageShowsItsBlock)
{
    const std::string table = "TRAVE;Mf;T;h;h';b;B;d;Af';Af\n"
                              "T1;300;900;18;2;10;40;4;1;3\n"
                              "T2;3000;900;18;2;10;40;4;1;3\n"
                              "T3;300;3600;18;2;10;40;4;1;3\n"
                              "T4;-300;900;18;2;10;40;4;0;3\n"
                              "T5;200;500;18;2;10;40;4;1;3\n";
    const std::string pdf = (dir / "v.pdf").string();
    const Outcome r = run({"--batch", file("v.csv", table), "--pdf", pdf, "-o", "/dev/null", "--verifica", "TA", "--cls", "Rck250",
                           "--acciaio", "FeB44k"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string summary = output_of("pdftotext -layout -f 1 -l 1 " + pdf + " -");
    // T4, a negative moment with no top steel, has nothing in tension: not verified.
    // The concrete's limit 59.5 for the 4 cm slab: T2's 167.5 is 2.81 of it,
    // T5's 11.16 0.19.
    for (const char* expected : {"UTILIZZO ESITO", " 0.33 ARM. A TAGLIO", " 2.81 NON VERIFICATA", " 1.31 NON VERIFICATA",
                                 " 0.19 VERIFICATA", "NON VERIFICATA TA Rck250 FeB44k", "Verifica per tutte le travi: TA Rck250 FeB44k",
                                 "3 travi non verificate su 5", "1 con armatura a taglio"}) {
        EXPECT_NE(summary.find(expected), std::string::npos) << expected << "\n" << summary;
    }
    const std::string page = output_of("pdftotext -layout -f 3 -l 3 " + pdf + " -");
    for (const char* expected : {"VERIFICA\n", "TA Rck250 FeB44k: tensioni ammissibili, DM 14/02/1992",
                                 "limite 59.5 kg/cm2 = 5.83 N/mm2", "limite 2600.0 kg/cm2 = 254.97 N/mm2", "rapporto 2.81",
                                 "rapporto 2.35", "tau c0 5.3 kg/cm2 = 0.52 N/mm2", "tau c1 16.9 kg/cm2 = 1.65 N/mm2",
                                 "ESITO: NON VERIFICATA: SIGMA cls, SIGMA Af; ARMATURA A TAGLIO U = 2.81",
                                 "limite di SIGMA cls ridotta: soletta di 4 cm"}) {
        EXPECT_NE(page.find(expected), std::string::npos) << expected << "\n" << page;
    }
}

// A case's page in the booklet is drawn at its stated scale: the typical
// flange, 40 cm at 1:10, is 4 cm on the page.
TEST_F(BatchTest, ACasePageOfTheBookletIsDrawnToScale)
{
    const std::string path = file("t.csv", "TRAVE;Mf;T;h;h';b;B;d;Af';Af\nT1;300;900;18;2;10;40;4;1;3\n");
    const std::string pdf = (dir / "libro.pdf").string();
    ASSERT_EQ(run({"--batch", path, "--pdf", pdf, "-o", "/dev/null"}).status, 0);
    EXPECT_NE(output_of("pdftotext -f 2 -l 2 " + pdf + " -").find("scala 1:10"), std::string::npos);
    const std::string prefix = (dir / "page").string();
    ASSERT_EQ(output_of("pdftoppm -r 144 -gray -f 2 -l 2 -singlefile " + pdf + " " + prefix + " 2>&1"), "");
    std::ifstream in(prefix + ".pgm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    int longest = 0;
    for (int y = 0; y < height; ++y) {
        int run_length = 0;
        for (int x = 0; x < width; ++x) {
            run_length = pixels[static_cast<std::size_t>(y * width + x)] < 128 ? run_length + 1 : 0;
            longest = std::max(longest, run_length);
        }
    }
    const double flange = 40.0 / 10.0 / 2.54 * 144.0;  // pixels
    EXPECT_NEAR(longest, flange, 4.0);
}

// A command line that must be turned down, and the argument the first line of the message must
// show.
struct UsageCase {
    std::string name;
    std::vector<std::string> args;
    std::string named;  // the argument the message names
    friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

// Needs no folder: the tables named in the cases are not created, and the arguments must be found
// wrong before a file is opened.
class BatchUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(BatchUsage, IsAUsageError)
{
    const Outcome r = run(GetParam().args);
    EXPECT_EQ(r.status, 2);
    const std::string forms = "Uso: tbeam [TABELLA] [--intestazione TESTO] [--unita kg|SI] [PIEDE] [VERIFICA]\n"
                              "     tbeam --batch TABELLA [-o RISULTATI] [--pdf FASCICOLO] [--intestazione TESTO] [--unita kg|SI]\n"
                              "           [PIEDE] [VERIFICA]\n"
                              "     PIEDE: --data GG/MM/AAAA --revisione TESTO\n"
                              "     VERIFICA: --verifica TA|SLE-RARA|SLE-QP|SLU --cls CLASSE --acciaio ACCIAIO\n"
                              "     tbeam --help | --version\n";
    const std::string first = GetParam().named.starts_with("tbeam: ") ? GetParam().named + "\n"
                              : GetParam().named == "--batch" && GetParam().args.size() == 1
                                  ? "tbeam: manca la TABELLA dopo --batch\n"
                                  : "tbeam: argomento non previsto: " + GetParam().named + "\n";
    EXPECT_EQ(r.err, first + forms);
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Batch, BatchUsage,
    ::testing::Values(UsageCase{"OutputWithoutBatch", {"-o", "x.csv"}, "-o"},
                      UsageCase{"BookletWithoutBatch", {"--pdf", "x.pdf"}, "--pdf"},
                      UsageCase{"BatchWithoutATable", {"--batch"}, "--batch"},
                      UsageCase{"BatchWithAnEmptyTable", {"--batch", ""}, "''"},
                      UsageCase{"OutputWithoutItsFile", {"--batch", "t.csv", "-o"}, "tbeam: manca il valore dopo -o"},
                      UsageCase{"BookletTwice", {"--batch", "t.csv", "--pdf", "a.pdf", "--pdf", "b.pdf"}, "tbeam: --pdf ripetuto"},
                      UsageCase{"UnknownOption", {"--batch", "t.csv", "--verbose"}, "--verbose"},
                      UsageCase{"TwoTables", {"--batch", "t.csv", "u.csv"}, "u.csv"}),
    [](const auto& info) { return info.param.name; });

// The booklet in SI: the summary's units and figures, and each case's page.
TEST_F(BatchTest, TheBookletInSiHasEveryFigureInItsSiUnit)
{
    const std::string pdf = (dir / "si.pdf").string();
    const Outcome r = run({"--batch", file("b.csv", semicolons + "T1;300;900;18;2;10;40;4;1;3\n"), "--unita", "SI", "--pdf", pdf, "-o", "/dev/null"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string summary = output_of("pdftotext -layout -f 1 -l 1 " + pdf + " -");
    for (const char* text : {"kNm", "kN", "N/mm2", "2.941995", "8.825985", "1.64", "0.50", "-15.2", "60.0"}) {
        EXPECT_NE(summary.find(text), std::string::npos) << text << "\n" << summary;
    }
    EXPECT_EQ(summary.find("kg/cm2"), std::string::npos) << summary;
    const std::string page = output_of("pdftotext -f 2 -l 2 " + pdf + " -");
    EXPECT_NE(page.find("Tensioni in N/mm2"), std::string::npos) << page;
}

// n = 15 or no TA: a row of another n is refused under TA, judged with its
// n under the NTC's methods, which say it.
TEST_F(BatchTest, TaRefusesAnotherNAndTheServiceMethodsSayIt)
{
    const std::string table = file("n.csv", "TRAVE;Mf;T;h;h';b;B;d;Af';Af;n\nT1;300;900;18;2;10;40;4;1;3;\nT5;300;900;18;2;10;40;4;1;3;10\n");
    const Outcome ta = run({"--batch", table, "--verifica", "TA", "--cls", "Rck250", "--acciaio", "FeB44k"});
    EXPECT_EQ(ta.status, 1);
    EXPECT_EQ(ta.err, "tbeam: " + table + ":3: TA con n = 10: il DM vuole n = 15\n");
    const auto rows = lines(ta.out);
    EXPECT_NE(rows[1].find(";TA Rck250 FeB44k;59,5;"), std::string::npos) << rows[1];
    EXPECT_TRUE(rows[2].ends_with(";;;;;;;;;;;;;;TA con n = 10: il DM vuole n = 15")) << rows[2];
    const Outcome rara = run({"--batch", table, "--verifica", "SLE-RARA", "--cls", "C25/30", "--acciaio", "B450C"});
    EXPECT_EQ(rara.status, 0) << rara.err;
    EXPECT_NE(lines(rara.out)[1].find(";SLE-RARA C25/30 B450C;"), std::string::npos);
    EXPECT_NE(lines(rara.out)[2].find(";SLE-RARA C25/30 B450C n=10;"), std::string::npos) << lines(rara.out)[2];
}

// Sections that cannot stand as typed: refused with their NOTE, no figures.
TEST_F(BatchTest, ImpossibleSectionsAreRefusedWithTheirNote)
{
    const std::pair<std::string, std::string> cases[] = {
        {"T1;300;900;0;2;10;40;4;1;3", "h non positiva"},
        {"T1;300;900;-18;2;10;40;4;1;3", "h non positiva"},
        {"T1;300;900;18;18;10;40;4;1;3", "h' non minore di h"},
        {"T1;300;900;18;0;0;40;4;1;3", "b non positiva"},
        {"T1;300;900;18;2;10;40;4;1;-3", "Af negativa"},
        {"T1;300;900;18;2;10;40;4;-1;3", "Af' negativa"},
        {"T1;300;900;18;2;10;40;-4;1;3", "d negativa"},
    };
    for (const auto& [row, note] : cases) {
        const std::string path = file("i.csv", semicolons + row + "\n");
        const Outcome r = run({"--batch", path});
        EXPECT_EQ(r.status, 1) << row;
        EXPECT_EQ(r.err, "tbeam: " + path + ":2: " + note + "\n") << row;
        EXPECT_EQ(lines(r.out)[1], row + ";;;;;;;" + note) << row;
    }
    // h' as large as h is no fault where there is no top steel to place.
    const Outcome bare = run({"--batch", file("j.csv", semicolons + "T1;300;900;18;18;10;40;4;0;3\n")});
    EXPECT_EQ(bare.status, 0) << bare.err;
}

// The whole height H where the covers differ: read in its column's unit,
// used by a negative moment, refused where it cannot be; empty, h + h'.
TEST_F(BatchTest, TheWholeHeightColumnIsReadAndChecked)
{
    const std::string header = "TRAVE;Mf;T;h;h';b;B;d;Af';Af;H\n";
    const Outcome given = run({"--batch", file("h.csv", header + "T1;-300;-900;18;2;10;40;4;1;3;24\nT2;-300;-900;18;2;10;40;4;1;3;\n"
                                                                 "T3;300;900;18;2;10;40;4;1;3;24\n")});
    ASSERT_EQ(given.status, 0) << given.err;
    const auto rows = lines(given.out);
    // T2 without H: the equal covers of today; T1 with its own, other figures.
    EXPECT_NE(rows[1].substr(0, 40), rows[2].substr(0, 40));
    EXPECT_NE(rows[1].substr(rows[1].find(";24;")), rows[2].substr(rows[2].find(";;") + 1));
    EXPECT_TRUE(rows[3].find(";24;5,2379;16,74599;") != std::string::npos) << "a positive moment ignores it: " << rows[3];
    const Outcome mm = run({"--batch", file("m.csv", "TRAVE;Mf [kgm];T [kg];h [cm];h' [cm];b [cm];B [cm];d [cm];Af' [cm2];Af [cm2];H [mm]\n"
                                                     "T1;-300;-900;18;2;10;40;4;1;3;240\n"), "--unita", "kg"});
    ASSERT_EQ(mm.status, 0) << mm.err;
    const auto mm_rows = lines(mm.out);
    EXPECT_EQ(mm_rows[1].substr(mm_rows[1].find(";240;") + 5), rows[1].substr(rows[1].find(";24;") + 4)) << "240 mm is 24 cm";
    for (const auto& [row, note] : {std::pair{std::string("T1;300;900;18;2;10;40;4;1;3;17"), std::string("H minore di h")},
                                    std::pair{std::string("T1;-300;900;2;2;10;40;4;1;3;2"), std::string("H non maggiore di h'")}}) {
        const std::string path = file("bad.csv", header + row + "\n");
        const Outcome r = run({"--batch", path});
        EXPECT_EQ(r.status, 1) << row;
        EXPECT_EQ(r.err, "tbeam: " + path + ":2: " + note + "\n") << row;
    }
    const Outcome mixed = run({"--batch", file("x.csv", "TRAVE;Mf;T;h;h';b;B;d;Af';Af;H [mm]\nT1;300;900;18;2;10;40;4;1;3;240\n")});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_NE(mixed.err.find("colonna Mf senza unita' in una tabella con unita'"), std::string::npos) << mixed.err;
}

}  // namespace
}  // namespace tbeam

namespace tbeam {
namespace {

// A cell of a row by its column's name in the header.
std::string cell_of(const std::string& header, const std::string& row, const std::string& column)
{
    auto split = [](const std::string& line) {
        std::vector<std::string> cells;
        for (std::size_t at = 0;;) {
            const std::size_t next = line.find(';', at);
            cells.push_back(line.substr(at, next - at));
            if (next == std::string::npos) return cells;
            at = next + 1;
        }
    };
    const auto names = split(header);
    const auto cells = split(row);
    for (std::size_t i = 0; i < names.size() && i < cells.size(); ++i) {
        if (names[i] == column) return cells[i];
    }
    return "(no column " + column + ")";
}

double number_of(std::string text)
{
    std::replace(text.begin(), text.end(), ',', '.');
    return std::stod(text);
}

// The README's example beams with the loads of a structural model in kN*m
// and kN and two-leg 8 mm stirrups at 20 cm.
const std::string ultimate_table = "TRAVE;Mf;T;h;h';b;B;d;Af';Af;MEd [kNm];VEd [kN];Asw;s\n"
                                   "T3;1250;3200;36;3;30;100;5;4,62;12,06;150;120;1,005;20\n"
                                   "T4;1250;3200;36;3;30;100;5;4,62;12,06;150;;;\n"
                                   "T5;-420;1500;28;3;25;25;4;6,16;3,08;-60;50;1,005;20\n"
                                   "T6;420;1500;28;3;25;25;4;0;0;60;50;1,005;20\n"
                                   "T7;420;1500;28;3;25;25;4;0;0;;50;1,005;20\n";

TEST_F(BatchTest, AnUltimateLimitStateRunWritesItsResistancesAndVerdicts)
{
    const std::string path = file("slu.csv", ultimate_table);
    const Outcome r = run({"--batch", path, "--verifica", "SLU", "--cls", "C25/30", "--acciaio", "B450C"});
    EXPECT_EQ(r.status, 1) << "T7 has no MEd";
    EXPECT_EQ(r.err, "tbeam: " + path + ":6: manca MEd\n");
    const auto rows = lines(r.out);
    ASSERT_EQ(rows.size(), 7u) << r.out;
    const std::string& header = rows[0];
    EXPECT_EQ(header, "TRAVE;Mf;T;h;h';b;B;d;Af';Af;MEd [kNm];VEd [kN];Asw;s;X;SIGMA cls;Tau cls;SIGMA Af';SIGMA Af;Tau z=I/Sn;"
                      "VERIFICA APPLICATA;MRd;x SLU;VRdc;VRsd;VRcd;cot theta;VRd;UTILIZZO;ESITO;NOTE");
    // T3 by hand: MRd 161.93 kN*m = 16,512.7 kg*m, x 3.627 cm; VRsd 159.27 kN,
    // VRcd 237.41 kN at cot theta 2.5; 150 / 161.93 = 0.926.
    auto at = [&](int row, const char* column) { return cell_of(header, rows[static_cast<std::size_t>(row)], column); };
    EXPECT_EQ(at(1, "VERIFICA APPLICATA"), "SLU C25/30 B450C");
    EXPECT_NEAR(number_of(at(1, "MRd")), 161934.37 / 9.80665, 0.05);
    EXPECT_NEAR(number_of(at(1, "x SLU")), 3.62728, 1e-5);
    EXPECT_EQ(at(1, "VRdc"), "");
    EXPECT_NEAR(number_of(at(1, "VRsd")), 159270.4 / 9.80665, 0.05);
    EXPECT_NEAR(number_of(at(1, "VRcd")), 237413.8 / 9.80665, 0.05);
    EXPECT_EQ(at(1, "cot theta"), "2,5");
    EXPECT_EQ(at(1, "VRd"), at(1, "VRsd"));
    EXPECT_NEAR(number_of(at(1, "UTILIZZO")), 150 / 161.934, 1e-5);
    EXPECT_EQ(at(1, "ESITO"), "VERIFICATA");
    EXPECT_EQ(at(1, "NOTE"), "");
    // No VEd, no stirrups: VRd,c alone (68.6 kN), the verdict incomplete.
    EXPECT_NEAR(number_of(at(2, "VRdc")), 68600 / 9.80665, 7);
    EXPECT_EQ(at(2, "VRsd") + at(2, "VRcd") + at(2, "cot theta"), "");
    EXPECT_EQ(at(2, "VRd"), at(2, "VRdc"));
    EXPECT_EQ(at(2, "ESITO"), "VERIFICA INCOMPLETA: manca VEd");
    EXPECT_EQ(at(2, "NOTE"), "staffe minime non verificate: mancano Asw e s");
    // A negative MEd: MRd signed as it, -61.50 kN*m.
    EXPECT_NEAR(number_of(at(3, "MRd")), -61503307.07 / 9806.65, 0.05);
    EXPECT_EQ(at(3, "ESITO"), "VERIFICATA");
    // No steel in tension: MRd 0, no neutral axis, UTILIZZO n.d.
    EXPECT_EQ(at(4, "MRd"), "0");
    EXPECT_EQ(at(4, "x SLU"), "");
    EXPECT_EQ(at(4, "UTILIZZO"), "n.d.");
    EXPECT_EQ(at(4, "ESITO"), "NON VERIFICATA: armatura tesa assente");
    EXPECT_EQ(at(5, "NOTE"), "manca MEd");
    EXPECT_EQ(at(5, "MRd"), "");

    // In SI every figure's column says its unit; cot theta has none.
    const Outcome si = run({"--batch", path, "--verifica", "SLU", "--cls", "C25/30", "--acciaio", "B450C", "--unita", "SI"});
    const auto si_rows = lines(si.out);
    EXPECT_NE(si_rows[0].find(";VERIFICA APPLICATA;MRd [kNm];x SLU [cm];VRdc [kN];VRsd [kN];VRcd [kN];cot theta;VRd [kN];UTILIZZO;ESITO;"),
              std::string::npos)
        << si_rows[0];
    EXPECT_NEAR(number_of(cell_of(si_rows[0], si_rows[1], "MRd [kNm]")), 161.934, 1e-3);
    EXPECT_NEAR(number_of(cell_of(si_rows[0], si_rows[1], "VRd [kN]")), 159.270, 1e-3);

    // Read again, the results are replaced where they stand.
    const Outcome again = run({"--batch", file("again.csv", r.out), "--verifica", "SLU", "--cls", "C25/30", "--acciaio", "B450C"});
    EXPECT_EQ(again.out, r.out);
}

// Rows judged by different kinds of method: each kind's columns, the other
// kind's empty in its rows; a stress method's results read again under SLU
// lose their limits.
TEST_F(BatchTest, EachKindOfMethodWritesItsOwnColumnsAndEmptiesTheOthers)
{
    const std::string table = "TRAVE;Mf;T;h;h';b;B;d;Af';Af;VERIFICA;MEd [kNm]\n"
                              "T1;1250;3200;36;3;30;100;5;4,62;12,06;SLE-RARA;150\n"
                              "T2;1250;3200;36;3;30;100;5;4,62;12,06;SLU;150\n";
    const Outcome r = run({"--batch", file("mixed.csv", table), "--cls", "C25/30", "--acciaio", "B450C"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto rows = lines(r.out);
    const std::string& header = rows[0];
    // Two methods across the rows: each its own group, no TA limits.
    EXPECT_NE(header.find(";VERIFICA APPLICATA;SIGMA cls rara;SIGMA Af' rara;SIGMA Af rara;SIGMA cls lim rara;SIGMA Af lim rara;U rara;"
                          "MRd;x SLU;VRdc;VRsd;VRcd;cot theta;VRd;U SLU;UTILIZZO;ESITO;NOTE"),
              std::string::npos)
        << header;
    EXPECT_EQ(cell_of(header, rows[1], "MRd"), "");
    EXPECT_EQ(cell_of(header, rows[1], "U SLU"), "");
    EXPECT_NE(cell_of(header, rows[1], "SIGMA cls lim rara"), "");
    EXPECT_EQ(cell_of(header, rows[2], "SIGMA cls lim rara"), "");
    EXPECT_NE(cell_of(header, rows[2], "MRd"), "");
    EXPECT_EQ(cell_of(header, rows[2], "U SLU"), cell_of(header, rows[2], "UTILIZZO"));

    const std::string stress = run({"--batch", file("plain.csv", ultimate_table), "--verifica", "SLE-RARA", "--cls", "C25/30", "--acciaio",
                                    "B450C"})
                                   .out;
    const auto stress_rows = lines(stress);
    EXPECT_EQ(stress_rows[0].find("MRd"), std::string::npos) << "no resistance where none is asked";
    const Outcome ultimate = run({"--batch", file("stress.csv", stress), "--verifica", "SLU", "--cls", "C25/30", "--acciaio", "B450C"});
    const auto ultimate_rows = lines(ultimate.out);
    EXPECT_EQ(cell_of(ultimate_rows[0], ultimate_rows[1], "SIGMA cls lim"), "") << "never an old figure left";
    EXPECT_EQ(cell_of(ultimate_rows[0], ultimate_rows[1], "ESITO"), "VERIFICATA");
}

}  // namespace
}  // namespace tbeam

namespace tbeam {
namespace {

// An SLU booklet: a check left incomplete counts among the beams not
// verified; each case page has its block, each figure with its paragraph.
TEST_F(BatchTest, TheBookletOfAnUltimateLimitStateCountsAnIncompleteCheckAsNotVerified)
{
    const std::string pdf = (dir / "slu.pdf").string();
    const Outcome r = run({"--batch", file("slu.csv", ultimate_table), "--pdf", pdf, "-o", "/dev/null", "--verifica", "SLU", "--cls",
                           "C25/30", "--acciaio", "B450C"});
    EXPECT_EQ(r.status, 1) << "T7 has no MEd";
    const std::string summary = output_of("pdftotext -layout -f 1 -l 1 " + pdf + " -");
    // T3 and T5 verified, T4 incomplete, T6 without tension steel, T7 refused.
    for (const char* expected : {" 0.93 VERIFICATA", " 0.93 INCOMPLETA", "Verifica per tutte le travi: SLU C25/30 B450C",
                                 "2 travi non verificate, 1 rifiutata, su 5"}) {
        EXPECT_NE(summary.find(expected), std::string::npos) << expected << "\n" << summary;
    }
    const std::string page = output_of("pdftotext -layout -f 2 -l 2 " + pdf + " -");
    for (const char* expected : {"SLU C25/30 B450C: NTC 2018, stato limite ultimo, flessione e taglio",
                                 "fcd = 0.85 fck / 1.5 = 14.17 N/mm2 (\xc2\xa7" "4.1.2.1.1.1); fyd = fyk / 1.15 = 391.30 N/mm2",
                                 "Flessione (\xc2\xa7" "4.1.2.3.4.2", "MRd = 16512.7 kgm", "Taglio con staffe (\xc2\xa7" "4.1.2.3.5.2)",
                                 "VRsd = 16241.1 kg", "VRcd = 24209.5 kg", "cot theta = 2.50",
                                 "Staffe minime (\xc2\xa7" "4.1.6.1.1): Asw/s = 5.03 cm2/m, almeno 1.5 b = 4.50 cm2/m",
                                 "5.00 staffe al metro, almeno 3", "passo 20.0 cm, al piu' 0.8 h = 28.8 cm", "ESITO: VERIFICATA U = 0.93"}) {
        EXPECT_NE(page.find(expected), std::string::npos) << expected << "\n" << page;
    }
    const std::string incomplete = output_of("pdftotext -layout -f 3 -l 3 " + pdf + " -");
    for (const char* expected : {"Taglio senza staffe (\xc2\xa7" "4.1.2.3.5.1): VEd non dato", "taglio non verificato: manca VEd",
                                 "Staffe minime (\xc2\xa7" "4.1.6.1.1): staffe minime non verificate: mancano Asw e s",
                                 "ESITO: VERIFICA INCOMPLETA: manca VEd U = 0.93"}) {
        EXPECT_NE(incomplete.find(expected), std::string::npos) << expected << "\n" << incomplete;
    }
}

}  // namespace
}  // namespace tbeam

namespace tbeam {
namespace {

// The README's SLU example, as it quotes it.
TEST_F(BatchTest, TheReadmesUltimateLimitStateExampleGivesWhatItQuotes)
{
    const Outcome r = run({"--batch", TBEAM_SOURCE_DIR "/doc/examples/travi-slu.csv", "--verifica", "SLU", "--cls", "C25/30", "--acciaio",
                           "B450C", "--unita", "SI"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto rows = lines(r.out, "\r\n");
    ASSERT_GE(rows.size(), 5u) << r.out;
    EXPECT_NE(rows[2].find(";SLU C25/30 B450C;161,93437;3,6272829;;159,27066;237,41379;2,5;159,27066;0,9263012;VERIFICATA;"),
              std::string::npos)
        << rows[2];
    EXPECT_NEAR(number_of(cell_of(rows[0], rows[3], "MRd [kNm]")), 142.96, 0.005);
    EXPECT_EQ(cell_of(rows[0], rows[3], "ESITO"), "NON VERIFICATA: MEd > MRd");
}

}  // namespace
}  // namespace tbeam

namespace tbeam {
namespace {

// One row a beam: every NTC check on its own moment, each method's columns
// in the order TA, SLE-RARA, SLE-QP, SLU; each figure that of the method
// alone on that moment.
TEST_F(BatchTest, OneRowABeamGivesEveryMethodsFiguresOnItsOwnMoment)
{
    const std::string table = "TRAVE;Mf;T;h;h';b;B;d;Af';Af;Mrara [kgm];Mqp [kgm];MEd [kNm];VEd [kN];Asw;s;VERIFICA\n"
                              "T3;1250;3200;36;3;30;100;5;4,62;12,06;900;600;150;120;1,005;20;\n"
                              "T4;1250;3200;36;3;30;100;5;4,62;12,06;;;150;;;;\n"
                              "T5;1250;3200;36;3;30;100;5;4,62;12,06;900;600;150;120;1,005;20;TA+SLU\n";
    const std::string path = file("ntc.csv", table);
    const Outcome r = run({"--batch", path, "--verifica", "NTC", "--cls", "C25/30", "--acciaio", "B450C"});
    EXPECT_EQ(r.status, 1) << "T5 asks TA with another method";
    EXPECT_EQ(r.err, "tbeam: " + path + ":4: TA non si combina con altri metodi\n");
    const auto rows = lines(r.out);
    const std::string& header = rows[0];
    EXPECT_NE(header.find(";Tau z=I/Sn;VERIFICA APPLICATA;SIGMA cls rara;SIGMA Af' rara;SIGMA Af rara;SIGMA cls lim rara;"
                          "SIGMA Af lim rara;U rara;SIGMA cls qp;SIGMA cls lim qp;U qp;MRd;x SLU;VRdc;VRsd;VRcd;cot theta;VRd;U SLU;"
                          "UTILIZZO;ESITO;NOTE"),
              std::string::npos)
        << header;
    auto at = [&](int row, const char* column) { return cell_of(header, rows[static_cast<std::size_t>(row)], column); };
    EXPECT_EQ(at(1, "VERIFICA APPLICATA"), "NTC C25/30 B450C");

    // The same beam with Mf at 900 and at 600 kg*m, each method alone.
    const std::string base = "TRAVE;Mf;T;h;h';b;B;d;Af';Af;MEd [kNm];VEd [kN];Asw;s\n";
    const Outcome rare = run({"--batch", file("rare.csv", base + "T3;900;3200;36;3;30;100;5;4,62;12,06;150;120;1,005;20\n"), "--verifica",
                              "SLE-RARA", "--cls", "C25/30", "--acciaio", "B450C"});
    const Outcome qp = run({"--batch", file("qp.csv", base + "T3;600;3200;36;3;30;100;5;4,62;12,06;150;120;1,005;20\n"), "--verifica",
                            "SLE-QP", "--cls", "C25/30"});
    const Outcome slu = run({"--batch", file("slu.csv", base + "T3;1250;3200;36;3;30;100;5;4,62;12,06;150;120;1,005;20\n"), "--verifica",
                             "SLU", "--cls", "C25/30", "--acciaio", "B450C"});
    const auto rare_rows = lines(rare.out), qp_rows = lines(qp.out), slu_rows = lines(slu.out);
    auto of = [](const std::vector<std::string>& alone, const char* column) { return cell_of(alone[0], alone[1], column); };
    EXPECT_EQ(at(1, "SIGMA cls rara"), of(rare_rows, "SIGMA cls"));
    EXPECT_EQ(at(1, "SIGMA Af' rara"), of(rare_rows, "SIGMA Af'"));
    EXPECT_EQ(at(1, "SIGMA Af rara"), of(rare_rows, "SIGMA Af"));
    EXPECT_EQ(at(1, "SIGMA cls lim rara"), of(rare_rows, "SIGMA cls lim"));
    EXPECT_EQ(at(1, "SIGMA Af lim rara"), of(rare_rows, "SIGMA Af lim"));
    EXPECT_EQ(at(1, "U rara"), of(rare_rows, "UTILIZZO"));
    EXPECT_EQ(at(1, "SIGMA cls qp"), of(qp_rows, "SIGMA cls"));
    EXPECT_EQ(at(1, "SIGMA cls lim qp"), of(qp_rows, "SIGMA cls lim"));
    EXPECT_EQ(at(1, "U qp"), of(qp_rows, "UTILIZZO"));
    for (const char* column : {"MRd", "x SLU", "VRdc", "VRsd", "VRcd", "cot theta", "VRd"}) EXPECT_EQ(at(1, column), of(slu_rows, column)) << column;
    EXPECT_EQ(at(1, "U SLU"), of(slu_rows, "UTILIZZO"));
    EXPECT_EQ(at(1, "UTILIZZO"), of(slu_rows, "UTILIZZO")) << "the largest";
    EXPECT_EQ(at(1, "ESITO"), "VERIFICATA");
    // The results columns stay Mf's.
    EXPECT_EQ(at(1, "SIGMA cls"), of(slu_rows, "SIGMA cls"));

    // No Mrara nor Mqp: Mf's stresses; no VEd, no stirrups: incomplete.
    EXPECT_EQ(at(2, "SIGMA cls rara"), at(2, "SIGMA cls"));
    EXPECT_EQ(at(2, "SIGMA cls qp"), at(2, "SIGMA cls"));
    EXPECT_EQ(at(2, "ESITO"), "VERIFICA INCOMPLETA: manca VEd");
    EXPECT_EQ(at(2, "NOTE"), "staffe minime non verificate: mancano Asw e s");
    EXPECT_EQ(at(3, "NOTE"), "TA non si combina con altri metodi");

    // In SI each column says its unit; the utilisations none.
    const Outcome si = run({"--batch", path, "--verifica", "NTC", "--cls", "C25/30", "--acciaio", "B450C", "--unita", "SI"});
    EXPECT_NE(lines(si.out)[0].find(";SIGMA cls rara [N/mm2];SIGMA Af' rara [N/mm2];SIGMA Af rara [N/mm2];SIGMA cls lim rara [N/mm2];"
                                    "SIGMA Af lim rara [N/mm2];U rara;SIGMA cls qp [N/mm2];SIGMA cls lim qp [N/mm2];U qp;MRd [kNm];"),
              std::string::npos)
        << lines(si.out)[0];
    // Read again with one method only, the others' columns are emptied.
    const Outcome again = run({"--batch", file("again.csv", r.out), "--verifica", "SLU", "--cls", "C25/30", "--acciaio", "B450C"});
    const auto again_rows = lines(again.out);
    EXPECT_EQ(again_rows[0], header);
    EXPECT_EQ(cell_of(header, again_rows[1], "SIGMA cls rara"), "");
    EXPECT_EQ(cell_of(header, again_rows[1], "U qp"), "");
    EXPECT_EQ(cell_of(header, again_rows[1], "MRd"), at(1, "MRd"));

    // A combination's moment says its unit, as MEd's must.
    const Outcome plain = run({"--batch", file("plain.csv", "TRAVE;Mf;T;h;h';b;B;d;Af';Af;Mrara\nT1;300;900;18;2;10;40;4;1;3;200\n")});
    EXPECT_EQ(plain.status, 1);
    EXPECT_NE(plain.err.find("colonna Mrara: manca l'unita' (kgm, tm, kNm)"), std::string::npos) << plain.err;
}

}  // namespace
}  // namespace tbeam

namespace tbeam {
namespace {

// The booklet of several methods: each beam's line says them with each
// one's U, the counts count beams; each page a block a method, on its own
// moment, then the whole verdict.
TEST_F(BatchTest, TheBookletOfSeveralMethodsHasABlockAMethodAndCountsBeams)
{
    const std::string table = "TRAVE;Mf;T;h;h';b;B;d;Af';Af;Mrara [kgm];Mqp [kgm];MEd [kNm];VEd [kN];Asw;s\n"
                              "T3;1250;3200;36;3;30;100;5;4,62;12,06;900;600;150;120;1,005;20\n"
                              "T4;1250;3200;36;3;30;100;5;4,62;12,06;;;150;;;\n";
    const std::string pdf = (dir / "ntc.pdf").string();
    const Outcome r = run({"--batch", file("ntc.csv", table), "--pdf", pdf, "-o", "/dev/null", "--verifica", "NTC", "--cls", "C25/30",
                           "--acciaio", "B450C"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string summary = output_of("pdftotext -layout -f 1 -l 1 " + pdf + " -");
    for (const char* expected : {"NTC C25/30 B450C: SLE-RARA U=0.06, SLE-QP U=0.03, SLU U=0.93", "0.93 INCOMPLETA",
                                 "1 trave non verificata su 2"}) {
        EXPECT_NE(summary.find(expected), std::string::npos) << expected << "\n" << summary;
    }
    const std::string page = output_of("pdftotext -layout -f 2 -l 2 " + pdf + " -");
    for (const char* expected : {"NTC C25/30 B450C: NTC 2018, piu' verifiche della stessa sezione",
                                 "SLE-RARA C25/30 B450C: NTC 2018, tensioni in esercizio, combinazione caratteristica (rara)",
                                 "SLE-RARA su Mrara = 900.00 kgm", "SLE-QP su Mqp = 600.00 kgm", "SLU C25/30 B450C: NTC 2018, stato limite ultimo",
                                 "ESITO: VERIFICATA U = 0.93"}) {
        EXPECT_NE(page.find(expected), std::string::npos) << expected << "\n" << page;
    }
    // The blocks leave T3's page room for its drawing at 1:50 alone, less
    // than half its own page's 1:20: the drawing follows on a page of its own.
    const std::string own = output_of("pdftotext -layout -f 3 -l 3 " + pdf + " -");
    EXPECT_NE(own.find("VERIFICA A FLESSIONE RETTA: TRAVE A 'T' (segue)"), std::string::npos) << own;
    EXPECT_NE(own.find("scala 1:20"), std::string::npos) << own;
    EXPECT_NE(output_of("pdftotext -layout -f 4 -l 4 " + pdf + " -").find("SLE-QP su Mf = 1250.00 kgm"), std::string::npos);
}

// A small beam with a two-line title and every NTC check: the blocks leave
// the first page no room for the drawing, which stands on a page of its
// own after it, under the beam's title again; the counts of the summary
// and the file's structure as before.
TEST_F(BatchTest, ADrawingTheFirstPageHasNoRoomForGoesOnAPageOfItsOwn)
{
    const std::string table = "TRAVE;Mf;T;h;h';b;B;d;Af';Af;Mrara [kNm];Mqp [kNm];MEd [kNm];VEd [kN];Asw;s;TITOLO\n"
                              "T12;300;900;18;2;10;40;4;1;3;2,5;2;4;12;0,5;15;"
                              "Trave di bordo del solaio di copertura, lato nord, campata P12-P13\n"
                              "T13;300;900;18;2;10;40;4;1;3;;;;;;;\n";
    const std::string pdf = (dir / "segue.pdf").string();
    const Outcome r = run({"--batch", file("segue.csv", table), "--pdf", pdf, "-o", "/dev/null", "--verifica", "TA", "--cls",
                           "Rck250", "--acciaio", "FeB44k", "--data", "02/01/2027"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string ta_pages = info_value(output_of("pdfinfo " + pdf), "Pages");
    EXPECT_EQ(ta_pages, "4") << "the summary, a page a beam, the software's";

    const Outcome ntc = run({"--batch", file("segue.csv", table), "--pdf", pdf, "-o", "/dev/null", "--verifica", "NTC", "--cls",
                             "C25/30", "--acciaio", "B450C", "--data", "02/01/2027"});
    EXPECT_EQ(ntc.status, 0) << ntc.err;
    EXPECT_EQ(output_of("qpdf --check " + pdf + " >/dev/null 2>&1; echo $?"), "0\n");
    EXPECT_EQ(info_value(output_of("pdfinfo " + pdf), "Pages"), "5");
    const std::string first = output_of("pdftotext -layout -f 2 -l 2 " + pdf + " -");
    const std::string own = output_of("pdftotext -layout -f 3 -l 3 " + pdf + " -");
    EXPECT_NE(first.find("ESITO:"), std::string::npos) << first;
    EXPECT_NE(first.find("disegno nella pagina seguente"), std::string::npos) << first;
    EXPECT_EQ(first.find("scala"), std::string::npos) << first;
    EXPECT_EQ(first.find("troppo grande"), std::string::npos) << first;
    for (const char* expected : {"Trave T12", "VERIFICA A FLESSIONE RETTA: TRAVE A 'T' (segue)", "SEZIONE", "DIAGRAMMA DELLE TENSIONI",
                                 "scala 1:10", "pagina 3 di 5 - 02/01/2027"}) {
        EXPECT_NE(own.find(expected), std::string::npos) << expected << "\n" << own;
    }
    EXPECT_EQ(own.find("ESITO"), std::string::npos) << own;
    EXPECT_NE(output_of("pdftotext -layout -f 1 -l 1 " + pdf + " -").find("su 2"), std::string::npos);
}

}  // namespace
}  // namespace tbeam

namespace tbeam {
namespace {

// The README's example of every NTC check in one row, as it quotes it.
TEST_F(BatchTest, TheReadmesOneRowABeamExampleGivesWhatItQuotes)
{
    const Outcome r = run({"--batch", TBEAM_SOURCE_DIR "/doc/examples/travi-ntc.csv", "--verifica", "NTC", "--cls", "C25/30", "--acciaio",
                           "B450C", "--unita", "SI"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto rows = lines(r.out, "\r\n");
    ASSERT_GE(rows.size(), 3u) << r.out;
    EXPECT_NE(rows[1].find(";NTC C25/30 B450C;6,796439;-71,675804;261,3028;15;360;0,7258411;4,5309596;11,25;0,40275198;161,93437;"
                           "3,6272829;;159,27066;237,41379;2,5;159,27066;0,9263012;0,9263012;VERIFICATA;"),
              std::string::npos)
        << rows[1];
}

}  // namespace
}  // namespace tbeam
