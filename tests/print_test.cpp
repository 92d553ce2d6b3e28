// Printing through a real CUPS server: the private one the test fixture
// starts, with a raw default queue whose spool keeps every job's bytes.
#include "pty_session.h"
#include "report/cups/cups_printer.h"
#include "typical_case.h"

#include <gtest/gtest.h>




#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace tbeam {
namespace {

namespace fs = std::filesystem;
using testing::PtySession;
using namespace std::chrono_literals;

const fs::path servers = TBEAM_PRINT_SERVERS;
const fs::path spool = servers / "full" / "spool";

// Everything here prints to the private server, whatever printer the
// developer has chosen (PRINTER, LPDEST, ~/.cups/lpoptions).
const bool private_server_only = [] {
    unsetenv("PRINTER");
    unsetenv("LPDEST");
    setenv("HOME", TBEAM_PRINT_SERVERS, 1);
    setenv("CUPS_SERVER", (servers / "full" / "cups.sock").c_str(), 1);
    return true;
}();

std::set<fs::path> job_files(const fs::path& dir = spool)
{
    std::set<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with("d")) files.insert(entry.path());
    }
    return files;
}

std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> new_jobs(const std::set<fs::path>& before, const fs::path& dir = spool)
{
    std::vector<std::string> jobs;
    for (const auto& f : job_files(dir)) {
        if (!before.count(f)) jobs.push_back(contents(f));
    }
    return jobs;  // in job order: the names are numbered
}

std::string server_env(const char* which) { return "CUPS_SERVER=" + (servers / which / "cups.sock").string(); }

pid_t server_pid()
{
    std::ifstream in(servers / "full" / "cupsd.pid");
    pid_t pid = 0;
    in >> pid;
    return pid;
}

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

TEST(CupsPrinter, SendsEveryByteUntouched)
{
    const auto before = job_files();
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    CupsPrinter printer;
    ASSERT_TRUE(printer.print(PrintJob{"tbeam T1", bytes, {}}));
    const auto jobs = new_jobs(before);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0], bytes);
}

// A disabled queue would hold the job until someone enables it: none is
// made.
TEST(CupsPrinter, ADisabledQueueTakesNoJob)
{
    const std::string host = " -h " + (servers / "full" / "cups.sock").string();
    const std::string sbin_path = "PATH=$PATH:/usr/sbin:/sbin ";
    const auto before = job_files();
    run(sbin_path + "cupsdisable" + host + " tbeam-test");
    CupsPrinter printer;
    const bool taken = printer.print(PrintJob{"tbeam paused", "x", {}});
    run(sbin_path + "cupsenable" + host + " tbeam-test");
    EXPECT_FALSE(taken);
    EXPECT_TRUE(new_jobs(before).empty());
}

// The program, typed at through a terminal, printing the typical case.
class PrintSession {
public:
    // `printer` names the queue; else the server's default, the raw one.
    explicit PrintSession(const std::string& env, const std::string& printer = "")
        : term(TBEAM_BINARY, 25, 80, environment(env, printer))
    {
        term.type_lines({TBEAM_TYPICAL_KEYS});
        EXPECT_TRUE(term.wait_for_text(19, "SIGMA Af  =  612"));
    }
    static std::vector<std::string> environment(const std::string& env, const std::string& printer)
    {
        if (printer.empty()) return {env};
        return {env, "PRINTER=" + printer};
    }
    void wait_for_item_prompt()
    {
        EXPECT_TRUE(term.wait_until([&] {
            return term.row(23).starts_with(" NUMERO DELLA GRANDEZZA") && term.cursor_col() == 42;
        }, 15s));
    }
    PtySession term;
};

// Item 11 with the title "Solaio 2", item 11 again, then the end.
void print_twice_with_title(PrintSession& s)
{
    s.term.type_lines({"11"});
    ASSERT_TRUE(s.term.wait_for_text(23, "TITOLO DI STAMPA"));
    s.term.type_lines({"Solaio 2"});
    s.wait_for_item_prompt();
    s.term.type_lines({"11"});
    s.wait_for_item_prompt();
    s.term.type_lines({"13"});
    ASSERT_EQ(s.term.wait_exit(), 0);
}

TEST(Printing, TwoReportsReachThePrinterByteForByte)
{
    const auto before = job_files();
    PrintSession s(server_env("full"));
    print_twice_with_title(s);

    const auto jobs = new_jobs(before);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0], testing::first_report);
    EXPECT_EQ(jobs[1], testing::later_report);
}

// The notice, then the item prompt again, with the case as it was.
void expect_printer_missing(PrintSession& s, std::chrono::milliseconds bound)
{
    const auto start = std::chrono::steady_clock::now();
    s.term.type_lines({"11", "Solaio 2"});
    ASSERT_TRUE(s.term.wait_for_text(23, " *** STAMPANTE NON DISPONIBILE  ", bound + 2s));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LE(waited, bound);
    s.wait_for_item_prompt();
    EXPECT_NE(s.term.row(19).find("SIGMA Af  =  612"), std::string::npos);
    EXPECT_NE(s.term.row(7).find("(h)   = 18"), std::string::npos);
}

TEST(Printing, KilledServerGivesTheNotice)
{
    ASSERT_TRUE(fs::exists(servers / "gone" / "cups.sock"));
    PrintSession s(server_env("gone"));
    expect_printer_missing(s, 5s);
}

TEST(Printing, NoQueueGivesTheNotice)
{
    PrintSession s(server_env("empty"));
    expect_printer_missing(s, 5s);
}

// The print library leaves SIGPIPE ignored: after a print the program
// still ends on it, the terminal restored, as before any print.
TEST(Printing, SigpipeStillEndsTheProgramAfterAPrint)
{
    PrintSession s(server_env("empty"));
    expect_printer_missing(s, 5s);
    s.term.send_signal(SIGPIPE);
    const int status = s.term.wait_exit();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGPIPE);
    EXPECT_FALSE(s.term.alternate_screen());
}

// What a command prints, and how it ended.
struct ToolOutput {
    int status = -1;
    std::string out;
};

ToolOutput run_tool(const std::string& command)
{
    ToolOutput result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, n);
    result.status = pclose(pipe);
    return result;
}

TEST(Printing, FrozenServerGivesTheNoticeWithinFiveSeconds)
{
    const auto before = job_files();
    PrintSession s(server_env("full"));
    const pid_t cupsd = server_pid();
    ASSERT_GT(cupsd, 0);
    kill(cupsd, SIGSTOP);
    expect_printer_missing(s, 5s);
    kill(cupsd, SIGCONT);

    // The server is back, once it answers again: the next try prints, with
    // the title line that the failed one could not deliver.
    ASSERT_TRUE(s.term.wait_until(
        [] { return run_tool("lpstat -h " + (servers / "full" / "cups.sock").string() + " -r").out == "scheduler is running\n"; }, 10s));
    s.term.type_lines({"11"});
    s.wait_for_item_prompt();
    EXPECT_TRUE(s.term.wait_until([&] { return new_jobs(before).size() >= 1; }, 10s));
    const auto jobs = new_jobs(before);
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.back(), testing::first_report);
}

fs::path saved(const std::string& bytes, const std::string& name)
{
    const fs::path file = servers / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

// Text with every run of blanks made one, as pdftotext gives it back.
std::string squeezed(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n')) continue;
        if (c == '\n' && !out.empty() && out.back() == ' ') out.pop_back();
        out += c;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The two report lines of the typical case, as the dot-matrix sheet has them.
std::vector<std::string> report_lines()
{
    std::vector<std::string> lines;
    std::string body = testing::report_body;
    for (std::size_t at; (at = body.find("\r\n")) != std::string::npos; body.erase(0, at + 2)) {
        lines.push_back(body.substr(0, at));
    }
    return {lines[1], lines[2]};
}

// What pdfinfo says of one thing.
std::string info_value(const std::string& info, const std::string& name)
{
    const std::size_t at = info.find(name + ":");
    if (at == std::string::npos) return {};
    const std::size_t start = info.find_first_not_of(' ', at + name.size() + 1);
    return info.substr(start, info.find('\n', start) - start);
}

// A page checked as a reader would take it: a sound PDF of one page.
std::string checked_page_text(const std::string& pdf, const std::string& name)
{
    const fs::path file = saved(pdf, name + ".pdf");
    EXPECT_EQ(run_tool("qpdf --check " + file.string() + " >/dev/null 2>&1").status, 0) << name;
    const std::string info = run_tool("pdfinfo " + file.string()).out;
    EXPECT_EQ(info_value(info, "Pages"), "1") << info;
    EXPECT_EQ(info_value(info, "PDF version"), "1.4") << info;
    return run_tool("pdftotext -raw " + file.string() + " -").out;
}

// The page rendered in grey, 2 pixels a point.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;

    // The lengths of the dark runs of pixels along row y.
    std::vector<int> runs(int y) const
    {
        std::vector<int> found;
        int length = 0;
        for (int x = 0; x <= width; ++x) {
            if (x < width && pixels[static_cast<std::size_t>(y * width + x)] < 128) {
                ++length;
            } else if (length > 0) {
                found.push_back(length);
                length = 0;
            }
        }
        return found;
    }
    int longest_run(int y) const
    {
        const auto r = runs(y);
        return r.empty() ? 0 : *std::max_element(r.begin(), r.end());
    }
};

Picture rendered(const std::string& pdf, const std::string& name)
{
    const fs::path file = saved(pdf, name + ".pdf");
    const fs::path prefix = servers / name;
    EXPECT_EQ(run_tool("pdftoppm -r 144 -gray -singlefile " + file.string() + " " + prefix.string()).status, 0);
    std::ifstream in(prefix.string() + ".pgm", std::ios::binary);
    std::string magic;
    int maximum = 0;
    Picture p;
    in >> magic >> p.width >> p.height >> maximum;
    in.get();
    p.pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    in.read(reinterpret_cast<char*>(p.pixels.data()), static_cast<std::streamsize>(p.pixels.size()));
    EXPECT_EQ(magic, "P5");
    return p;
}

TEST(PagePrinting, APdfQueueGetsOnePageWithTheTitleOnEvery)
{
    const auto before = job_files();
    PrintSession s(server_env("full"), "tbeam-pdf");
    print_twice_with_title(s);
    const auto jobs = new_jobs(before);
    ASSERT_EQ(jobs.size(), 2u);

    const std::string first = checked_page_text(jobs[0], "first");
    const std::string later = checked_page_text(jobs[1], "later");
    for (const std::string& text : {first, later}) EXPECT_NE(text.find("Solaio 2"), std::string::npos) << text;
    for (const std::string& text : {first, later}) {
        // Every result as the screen shows it, never also cut as the
        // dot-matrix lines cut them; the drawing's scale.
        for (const char* figure : {"SIGMA cls = 16.7", "Tau cls = 5.1", "SIGMA Af' = -155", "SIGMA Af = 612", "scala 1:5"}) {
            EXPECT_NE(squeezed(text).find(figure), std::string::npos) << figure << "\n" << text;
        }
        for (const std::string& line : report_lines()) EXPECT_EQ(squeezed(text).find(squeezed(line)), std::string::npos);
        EXPECT_EQ(text.find("CLS="), std::string::npos) << text;
    }
    // The queue's default paper, and the document's name.
    const std::string info = run_tool("pdfinfo " + (servers / "first.pdf").string()).out;
    EXPECT_EQ(info_value(info, "Page size"), "612 x 792 pts (letter)");
    EXPECT_EQ(info_value(info, "Title"), "Solaio 2");
    EXPECT_EQ(info_value(run_tool("pdfinfo " + (servers / "later.pdf").string()).out, "Title"), "Solaio 2");

    // The same case and title print the same bytes, run after run.
    const auto before_again = job_files();
    PrintSession again(server_env("full"), "tbeam-pdf");
    again.term.type_lines({"11", "Solaio 2"});
    again.wait_for_item_prompt();
    ASSERT_TRUE(again.term.wait_until([&] { return new_jobs(before_again).size() == 1; }));
    EXPECT_EQ(new_jobs(before_again)[0], jobs[0]);
}

// Rendered as a reader sees it: the neutral axis lies X below the flange's
// top edge at the scale the page states (1:5, so 2 pixels a point at 144
// dpi give 72 / 2.54 / 5 * 2 pixels a centimetre).
TEST(PagePrinting, TheNeutralAxisIsDrawnWhereTheStatedScaleGivesIt)
{
    const auto before = job_files();
    PrintSession s(server_env("full"), "tbeam-pdf");
    s.term.type_lines({"11", "Solaio 2"});
    ASSERT_TRUE(s.term.wait_until([&] { return new_jobs(before).size() == 1; }));
    const std::string pdf = new_jobs(before)[0];
    ASSERT_NE(squeezed(checked_page_text(pdf, "drawing")).find("scala 1:5"), std::string::npos);
    const Picture page = rendered(pdf, "drawing");
    ASSERT_GT(page.height, 0);

    // The flange's 40 cm make two long lines of 454 pixels: the dimension B,
    // half a point wide, then the outline's top edge, a point wide: the
    // first long line two rows thick.
    int top = -1;
    for (int y = 0; y + 1 < page.height && top < 0; ++y) {
        if (page.longest_run(y) >= 440 && page.longest_run(y + 1) >= 440) top = y;
    }
    ASSERT_GT(top, 0);
    // Below it, the dashed rows: many dashes side by side.
    double dashed_rows = 0, dashed_sum = 0;
    for (int y = top; y < page.height; ++y) {
        const auto runs = page.runs(y);
        const auto dashes = std::count_if(runs.begin(), runs.end(), [](int n) { return n >= 8 && n <= 16; });
        if (dashes >= 20) {
            ++dashed_rows;
            dashed_sum += y;
        } else if (dashed_rows > 0) {
            break;
        }
    }
    ASSERT_GT(dashed_rows, 0);
    const double axis = dashed_sum / dashed_rows;
    const double edge_centre = top + 1.0;  // a 1-point line is 2 pixels
    const double x = 5.2379;
    const double pixels_per_cm = 72.0 / 2.54 / 5.0 * 2.0;
    EXPECT_NEAR(axis, edge_centre + x * pixels_per_cm, 2.0);
}

// The queue's own paper: an A4 printer behind an IPP Everywhere queue
// (whose destination the library reports as Letter) gets an A4 page.
TEST(PagePrinting, AnEverywhereQueueForAnA4PrinterGetsAnA4Page)
{
    const auto before = job_files();
    PrintSession s(server_env("full"), "tbeam-a4");
    s.term.type_lines({"11", "Solaio 2"});
    s.wait_for_item_prompt();
    ASSERT_TRUE(s.term.wait_until([&] { return new_jobs(before).size() == 1; }));
    checked_page_text(new_jobs(before)[0], "a4");
    EXPECT_EQ(info_value(run_tool("pdfinfo " + (servers / "a4.pdf").string()).out, "Page size"),
              "595.28 x 841.89 pts (A4)");
}

// The printer's own jobs that are not done yet, as it says.
std::string printer_pending_jobs()
{
    std::ifstream in(servers / "printer" / "port");
    int port = 0;
    in >> port;
    return run_tool("ipptool -tv ipp://localhost:" + std::to_string(port)
                    + "/ipp/print -d which-jobs=not-completed get-jobs.test 2>&1 | grep 'job-id (integer)'")
        .out;
}

// A queue made without a model for a network printer forwards as it is:
// the printer takes PDF, so it gets the page, which it prints; no job is
// left held there.
TEST(PagePrinting, AQueueWithoutAModelForAPdfPrinterSendsItThePage)
{
    const auto before = job_files();
    // The printer also takes the IPP Everywhere queue's jobs: this test's
    // is the one that is new.
    const fs::path printed = servers / "printer" / "spool";
    auto pdf_files = [&] {
        std::set<fs::path> found;
        for (const auto& e : fs::directory_iterator(printed)) {
            if (e.path().extension() == ".pdf") found.insert(e.path());
        }
        return found;
    };
    const auto printed_before = pdf_files();
    PrintSession s(server_env("full"), "tbeam-ipp");
    s.term.type_lines({"11", "Solaio 2"});
    s.wait_for_item_prompt();
    EXPECT_EQ(s.term.row(23).find("STAMPANTE"), std::string::npos);
    ASSERT_TRUE(s.term.wait_until([&] { return new_jobs(before).size() == 1; }));
    const std::string text = checked_page_text(new_jobs(before)[0], "ipp");
    EXPECT_NE(text.find("Solaio 2\n"), std::string::npos) << text;
    // The printer's media default.
    EXPECT_EQ(info_value(run_tool("pdfinfo " + (servers / "ipp.pdf").string()).out, "Page size"),
              "595.28 x 841.89 pts (A4)");
    // The printer got that page as it was sent (another queue's job may
    // reach it meanwhile), and finished it.
    const std::string page = new_jobs(before)[0];
    auto page_printed = [&] {
        for (const fs::path& f : pdf_files()) {
            if (!printed_before.count(f) && contents(f) == page) return true;
        }
        return false;
    };
    EXPECT_TRUE(s.term.wait_until(page_printed, 10s));
    const std::string host = (servers / "full" / "cups.sock").string();
    EXPECT_TRUE(s.term.wait_until([&] { return run_tool("lpstat -h " + host + " -o tbeam-ipp").out.empty(); }, 10s));
    EXPECT_TRUE(s.term.wait_until([&] { return printer_pending_jobs().empty(); }, 10s)) << printer_pending_jobs();
}

TEST(PagePrinting, AnImpossibleCaseHasTheFiguresAsNotAvailableAndNoDrawing)
{
    const auto before = job_files();
    PtySession term(TBEAM_BINARY, 25, 80, {server_env("full"), "PRINTER=tbeam-pdf"});
    term.type_lines({"T1", "300", "900", "18", "2", "0", "40", "4", "1", "3"});  // no web
    ASSERT_TRUE(term.wait_for_text(19, "SIGMA Af  = n.d."));
    term.type_lines({"11", "Solaio 2"});
    ASSERT_TRUE(term.wait_until([&] { return new_jobs(before).size() == 1; }));
    const std::string pdf = new_jobs(before)[0];
    const std::string text = checked_page_text(pdf, "impossible");
    EXPECT_NE(text.find("SIGMA Af = n.d."), std::string::npos) << text;
    const Picture page = rendered(pdf, "impossible");
    ASSERT_GT(page.height, 0);
    int longest = 0;
    for (int y = 0; y < page.height; ++y) longest = std::max(longest, page.longest_run(y));
    EXPECT_LT(longest, 60);
}

// A moment near the smallest float: finite figures on the screen, and a
// page with no impossible number that poppler renders without a word.
TEST(PagePrinting, ATinyMomentGivesAPageAReaderRendersCleanly)
{
    const auto before = job_files();
    PtySession term(TBEAM_BINARY, 25, 80, {server_env("full"), "PRINTER=tbeam-pdf"});
    term.type_lines({"T1", "1e-36", "900", "18", "2", "10", "40", "4", "1", "3"});
    ASSERT_TRUE(term.wait_for_text(7, "X =  5.2"));
    term.type_lines({"11", "Minimo"});
    ASSERT_TRUE(term.wait_until([&] { return new_jobs(before).size() == 1; }));
    const std::string pdf = new_jobs(before)[0];
    checked_page_text(pdf, "tiny");
    for (const char* word : {"inf", "nan"}) EXPECT_EQ(pdf.find(word), std::string::npos) << word;
    const ToolOutput render = run_tool("pdftoppm -r 72 -gray -singlefile " + (servers / "tiny.pdf").string() + " "
                                       + (servers / "tiny").string() + " 2>&1");
    EXPECT_EQ(render.status, 0);
    EXPECT_EQ(render.out, "") << "poppler's complaints";
}

TEST(PagePrinting, ARefusedDocumentLeavesNoJobInTheQueue)
{
    PrintSession s(server_env("strict"));
    expect_printer_missing(s, 5s);
    const std::string host = (servers / "strict" / "cups.sock").string();
    // The job was created, then its page refused: it is cancelled, not held.
    EXPECT_EQ(run_tool("lpstat -h " + host + " -o").out, "");
    const ToolOutput all = run_tool("lpstat -h " + host + " -W completed -o");
    EXPECT_NE(all.out.find("tbeam-pdf-1 "), std::string::npos) << all.out;
}

// Every kind of queue and fault, each set up (and undone) around one
// print: what comes of it (the notice within the deadline, or the form
// the end of the line wants, landing on the server that keeps it), and no
// job left waiting on either server.
struct QueueCase {
    std::string name;
    std::string queue;
    enum Outcome { notice, raw, page } outcome;
    std::string server = "full";  // where a printed job lands
    std::string before = {};      // shell commands around the print, from the servers' folder
    std::string after = {};
    bool sent = false;            // a notice for a job sent, then cancelled
    friend void PrintTo(const QueueCase& q, std::ostream* os) { *os << q.name; }
};

class Queues : public ::testing::TestWithParam<QueueCase> {};

const std::string sbin = "PATH=$PATH:/usr/sbin:/sbin ";
std::string on(const char* server) { return " -h " + (servers / server / "cups.sock").string(); }
std::string remote_host()
{
    std::ifstream in(servers / "remote" / "port");
    int port = 0;
    in >> port;
    return " -h 127.0.0.1:" + std::to_string(port);
}

// Runs a set-up or undo command with the servers' folder as its own.
void shell(const std::string& command)
{
    if (command.empty()) return;
    run("cd " + servers.string() + " && " + sbin + command);
}

TEST_P(Queues, GetWhatTheirEndWantsOrTheNoticeAndKeepNoJob)
{
    const QueueCase& q = GetParam();
    const fs::path landing = servers / q.server / "spool";
    const auto before = job_files(landing);
    shell(q.before);
    PrintSession s(server_env("full"), q.queue);
    if (q.outcome == QueueCase::notice) {
        expect_printer_missing(s, 5s);
    } else {
        s.term.type_lines({"11", "Solaio 2"});
        s.wait_for_item_prompt();
        // Printed, and found printed on the far server of a forward: no
        // notice at all.
        EXPECT_EQ(s.term.row(23).find(" *** "), std::string::npos) << s.term.row(23);
    }
    shell(q.after);
    if (q.outcome == QueueCase::notice) {
        EXPECT_EQ(new_jobs(before, landing).size(), q.sent ? 1u : 0u);
    } else {
        ASSERT_TRUE(s.term.wait_until([&] { return new_jobs(before, landing).size() == 1; }, 20s));
        const std::string job = new_jobs(before, landing)[0];
        if (q.outcome == QueueCase::page) {
            ASSERT_EQ(job.rfind("%PDF-", 0), 0u) << "the Epson bytes went to a page printer";
            EXPECT_NE(checked_page_text(job, q.name).find("Solaio 2"), std::string::npos);
        } else {
            EXPECT_EQ(job, testing::first_report);
        }
    }
    // Nothing waiting anywhere: the queue, and the far server's queues.
    EXPECT_TRUE(s.term.wait_until([&] { return run_tool("lpstat" + on("full") + " -o " + q.queue).out.empty(); }, 5s))
        << run_tool("lpstat" + on("full") + " -o " + q.queue).out;
    EXPECT_EQ(run_tool("lpstat" + remote_host() + " -o").out, "");
}

INSTANTIATE_TEST_SUITE_P(
    PagePrinting, Queues,
    ::testing::Values(
        QueueCase{"AClassOfRawQueues", "tbeam-class", QueueCase::raw},
        QueueCase{"AClassWhoseRawMemberIsDisabled", "tbeam-halted-class", QueueCase::page},
        QueueCase{"AForwardToARawQueue", "tbeam-remote-raw", QueueCase::raw, "remote"},
        QueueCase{"AForwardToAPdfQueue", "tbeam-remote-pdf", QueueCase::page, "remote"},
        // A model-less queue whose printer does not answer; a class of a
        // raw and a page queue (CUPS gives a class's job to whichever
        // member is free: every member must want the same form); a queue
        // that takes neither the dot-matrix bytes nor PDF.
        QueueCase{"AModelLessQueueForAClosedPort", "tbeam-ipp-closed", QueueCase::notice},
        QueueCase{"AClassOfARawAndAPageQueue", "tbeam-mixed", QueueCase::notice},
        QueueCase{"AQueueThatTakesNoPdf", "tbeam-text", QueueCase::notice},
        // Stopped or refusing, here or at the far end of the line.
        QueueCase{"ADisabledQueue", "tbeam-pdf", QueueCase::notice, "full", "cupsdisable" + on("full") + " tbeam-pdf",
                  "cupsenable" + on("full") + " tbeam-pdf"},
        QueueCase{"ADisabledClass", "tbeam-class", QueueCase::notice, "full", "cupsdisable" + on("full") + " tbeam-class",
                  "cupsenable" + on("full") + " tbeam-class"},
        QueueCase{"ARejectingQueue", "tbeam-test", QueueCase::notice, "full", "cupsreject" + on("full") + " tbeam-test",
                  "cupsaccept" + on("full") + " tbeam-test"},
        QueueCase{"AForwardToADisabledQueue", "tbeam-remote-off", QueueCase::notice, "remote"},
        QueueCase{"AForwardToARejectingQueue", "tbeam-remote-reject", QueueCase::notice, "remote"},
        // A driverless printer that does not answer (frozen), and a raw
        // TCP line nobody listens on.
        QueueCase{"AFrozenEverywherePrinter", "tbeam-a4", QueueCase::notice, "full", "kill -STOP $(cat printer/pid)",
                  "kill -CONT $(cat printer/pid)"},
        QueueCase{"ASocketQueueToAClosedPort", "tbeam-socket-closed", QueueCase::notice},
        // Whichever member is free prints it: on the same paper.
        QueueCase{"AClassOfAnA4AndALetterPrinter", "tbeam-paper-class", QueueCase::notice},
        // A queue that holds every job: the job, watched after it was
        // sent, is cancelled, not left held.
        QueueCase{"AQueueThatHoldsEveryJob", "tbeam-pdf", QueueCase::notice, "full",
                  "lpadmin" + on("full") + " -p tbeam-pdf -o job-hold-until-default=indefinite",
                  "lpadmin" + on("full") + " -p tbeam-pdf -o job-hold-until-default=no-hold", true},
        // A forward to a far queue that holds every job: asked before, no
        // job sent anywhere.
        QueueCase{"AForwardToAQueueThatHoldsEveryJob", "tbeam-remote-pdf", QueueCase::notice, "remote",
                  "lpadmin" + remote_host() + " -p pdf -o job-hold-until-default=indefinite",
                  "lpadmin" + remote_host() + " -p pdf -o job-hold-until-default=no-hold"}),
    [](const auto& info) { return info.param.name; });

// The paper the page is laid out on goes with the job, and nothing on the
// way rescales it: a Letter printer with the user's A4, an A4 queue whose
// filter makes what a PDF-file queue's device gets, with the user's Letter.
// What the device receives has the program's MediaBox, and the drawing at
// the same place as on the program's own page.
struct PaperCase {
    std::string name;
    std::string queue;
    std::string option;     // the user's, as lpoptions writes it
    float width, height;    // the paper's, in points
    fs::path device;        // where what the device gets is found
    friend void PrintTo(const PaperCase& c, std::ostream* os) { *os << c.name; }
};

class PaperWithTheJob : public ::testing::TestWithParam<PaperCase> {};

// The newest PDF in a folder, or the file itself; empty when none.
std::string newest_pdf(const fs::path& where, const std::set<fs::path>& old)
{
    if (fs::is_regular_file(where)) return contents(where);
    std::string found;
    for (const auto& e : fs::directory_iterator(where)) {
        if (e.path().extension() == ".pdf" && !old.count(e.path())) found = contents(e.path());
    }
    return found;
}

std::set<fs::path> files_in(const fs::path& where)
{
    std::set<fs::path> found;
    if (fs::is_directory(where)) {
        for (const auto& e : fs::directory_iterator(where)) found.insert(e.path());
    }
    return found;
}

// The row of the page's first long line (the flange's dimension, then its
// edge), in pixels at 2 a point.
int first_long_line(const Picture& p)
{
    for (int y = 0; y < p.height; ++y) {
        if (p.longest_run(y) >= 200) return y;
    }
    return -1;
}

TEST_P(PaperWithTheJob, ReachesTheDeviceAsTheProgramLaidItOut)
{
    const PaperCase& c = GetParam();
    const fs::path lpoptions = servers / ".cups" / "lpoptions";
    fs::create_directories(lpoptions.parent_path());
    std::ofstream(lpoptions) << "Dest " << c.queue << " " << c.option << "\n";
    const auto spool_before = job_files();
    const auto device_before = files_in(c.device);
    if (fs::is_regular_file(c.device)) fs::resize_file(c.device, 0);
    PrintSession s(server_env("full"), c.queue);
    s.term.type_lines({"11", "Solaio 2"});
    const bool sent_one = s.term.wait_until([&] { return new_jobs(spool_before).size() == 1; }, 10s);
    s.wait_for_item_prompt();
    EXPECT_EQ(s.term.row(23).find("STAMPANTE"), std::string::npos);
    fs::remove(lpoptions);
    ASSERT_TRUE(sent_one);
    const std::string sent = new_jobs(spool_before)[0];
    std::string received;
    ASSERT_TRUE(s.term.wait_until([&] { return !(received = newest_pdf(c.device, device_before)).empty(); }, 15s));
    checked_page_text(sent, c.name + "-sent");
    checked_page_text(received, c.name + "-received");
    // The received file is written anew by the queue's filter, its sizes
    // to other decimals: each within a tenth of a point of the paper's.
    for (const char* which : {"-sent.pdf", "-received.pdf"}) {
        std::istringstream size(info_value(run_tool("pdfinfo " + (servers / (c.name + which)).string()).out, "Page size"));
        float width = 0, height = 0;
        std::string by;
        size >> width >> by >> height;
        EXPECT_NEAR(width, c.width, 0.1f) << which;
        EXPECT_NEAR(height, c.height, 0.1f) << which;
    }
    const int sent_line = first_long_line(rendered(sent, c.name + "-sent"));
    const int received_line = first_long_line(rendered(received, c.name + "-received"));
    ASSERT_GT(sent_line, 0);
    EXPECT_NEAR(received_line, sent_line, 1) << "not rescaled";
}

// A queue whose filter makes what its device gets, two pages a sheet by
// its default: the job asks for one, so the drawing reaches the device at
// the scale the page states (the flange's first long line where the sent
// page has it; at two a sheet 0.707 of it).
TEST(PagePrinting, AQueueOfTwoPagesASheetPrintsTheDrawingAtItsScale)
{
    const std::string full = " -h " + (servers / "full" / "cups.sock").string();
    run("PATH=$PATH:/usr/sbin:/sbin lpadmin" + full + " -p tbeam-pdf-file -o number-up-default=2");
    const fs::path device = servers / "full" / "pdf-file.pdf";
    const auto spool_before = job_files();
    const auto device_before = files_in(device);
    if (fs::is_regular_file(device)) fs::resize_file(device, 0);
    PrintSession s(server_env("full"), "tbeam-pdf-file");
    s.term.type_lines({"11", "Solaio 2"});
    const bool sent_one = s.term.wait_until([&] { return new_jobs(spool_before).size() == 1; }, 10s);
    std::string received;
    const bool arrived = sent_one && s.term.wait_until([&] { return !(received = newest_pdf(device, device_before)).empty(); }, 15s);
    run("PATH=$PATH:/usr/sbin:/sbin lpadmin" + full + " -p tbeam-pdf-file -o number-up-default=1");
    ASSERT_TRUE(arrived);
    const int sent_line = first_long_line(rendered(new_jobs(spool_before)[0], "two-up-sent"));
    const int received_line = first_long_line(rendered(received, "two-up-received"));
    ASSERT_GT(sent_line, 0);
    EXPECT_NEAR(received_line, sent_line, 1) << "not two a sheet";
}

INSTANTIATE_TEST_SUITE_P(
    PagePrinting, PaperWithTheJob,
    ::testing::Values(PaperCase{"ALetterPrinterWithTheUsersA4", "tbeam-letter", "media=A4", 595.28f, 841.89f,
                                servers / "letter" / "spool"},
                      PaperCase{"AnA4FileQueueWithTheUsersLetter", "tbeam-pdf-file", "PageSize=Letter", 612, 792,
                                servers / "full" / "pdf-file.pdf"}),
    [](const auto& info) { return info.param.name; });

// SIGINT sent, or Ctrl-C typed (the terminal's signal characters are
// signals again once the key wait is over), while a print waits on a
// frozen server: the program ends at once, by the signal, the terminal
// given back.
struct InterruptCase {
    std::string name;
    bool typed;  // Ctrl-C on the keyboard, else SIGINT sent
    friend void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }
};

class InterruptDuringAWait : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptDuringAWait, EndsTheProgramAtOnce)
{
    PrintSession s(server_env("full"));
    const pid_t cupsd = server_pid();
    ASSERT_GT(cupsd, 0);
    // The server thawed whatever the test finds, for the tests after it.
    struct Thaw {
        pid_t pid;
        ~Thaw() { kill(pid, SIGCONT); }
    } thaw{cupsd};
    kill(cupsd, SIGSTOP);
    s.term.type_lines({"11", "Solaio 2"});
    // The title taken, the program is waiting on the server.
    ASSERT_TRUE(s.term.wait_for_text(23, "STAMPA IN CORSO...", 5s)) << s.term.row(23);
    const auto start = std::chrono::steady_clock::now();
    if (GetParam().typed) {
        s.term.type("\x03");
    } else {
        s.term.send_signal(SIGINT);
    }
    const int status = s.term.wait_exit(3s);
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    // Well before the print's own 4 s for the server ran out: the signal,
    // not the patience, ended it (a bound this loose holds under load).
    EXPECT_LT(waited, 3s);
    EXPECT_FALSE(s.term.alternate_screen());
    EXPECT_TRUE(s.term.modes().c_lflag & ECHO);
}

INSTANTIATE_TEST_SUITE_P(Printing, InterruptDuringAWait,
                         ::testing::Values(InterruptCase{"SigintSent", false}, InterruptCase{"CtrlCTyped", true}),
                         [](const auto& info) { return info.param.name; });

// A printer that takes its jobs and never finishes one, as a printer on a
// raw TCP line that never reads: a raw queue whose backend (the test
// servers' tbeam-silent) only waits. Its jobs are cancelled and the queue
// removed when the test ends.
class SilentPrinter {
public:
    SilentPrinter() { run("PATH=$PATH:/usr/sbin:/sbin lpadmin" + on_full() + " -p tbeam-silent -E -v tbeam-silent://printer"); }
    ~SilentPrinter()
    {
        [[maybe_unused]] const int cancelled = std::system(("cancel" + on_full() + " -a tbeam-silent >/dev/null 2>&1").c_str());
        [[maybe_unused]] const int removed = std::system(("PATH=$PATH:/usr/sbin:/sbin lpadmin" + on_full() + " -x tbeam-silent").c_str());
    }
    SilentPrinter(const SilentPrinter&) = delete;
    SilentPrinter& operator=(const SilentPrinter&) = delete;

    static std::string on_full() { return " -h " + (servers / "full" / "cups.sock").string(); }
};

// Its first job is left printing when the watch ends, and said; the next
// one goes behind it, and that is said.
TEST(Printing, APrinterThatNeverReadsIsSaidNotTakenForPrinted)
{
    SilentPrinter silent;
    PrintSession s(server_env("full"), "tbeam-silent");
    s.term.type_lines({"11", "Solaio 2"});
    ASSERT_TRUE(s.term.wait_for_text(23, " *** LAVORO ", 12s)) << s.term.row(23);
    EXPECT_NE(s.term.row(23).find(" ANCORA IN STAMPA SU tbeam-silent"), std::string::npos) << s.term.row(23);
    s.wait_for_item_prompt();
    s.term.type_lines({"11"});
    ASSERT_TRUE(s.term.wait_for_text(23, " *** IN CODA DIETRO IL LAVORO ", 12s)) << s.term.row(23);
    s.wait_for_item_prompt();
    s.term.type_lines({"13"});
    EXPECT_EQ(s.term.wait_exit(), 0);
}

// A raw TCP line that refuses the probe while its queue prints another
// job (a printer busy with it refuses a second connection): the job goes,
// behind the other, and is said to be still printing; refused while the
// queue prints nothing, the notice and no job (the queue table's case).
TEST(Printing, ALineRefusedWhileItsQueuePrintsTakesTheJob)
{
    const std::string on_full = SilentPrinter::on_full();
    struct Cancel {
        std::string on;
        ~Cancel() { [[maybe_unused]] const int r = std::system(("cancel" + on + " -a tbeam-socket-closed >/dev/null 2>&1").c_str()); }
    } cancel{on_full};
    run("echo busy | lp" + on_full + " -d tbeam-socket-closed >/dev/null");
    PrintSession s(server_env("full"), "tbeam-socket-closed");
    ASSERT_TRUE(s.term.wait_until(
        [&] { return run_tool("lpstat" + on_full + " -p tbeam-socket-closed").out.find("now printing") != std::string::npos; }, 10s));
    s.term.type_lines({"11", "Solaio 2"});
    ASSERT_TRUE(s.term.wait_for_text(23, " *** LAVORO ", 12s)) << s.term.row(23);
    EXPECT_NE(s.term.row(23).find(" ANCORA IN STAMPA SU tbeam-socket-closed"), std::string::npos) << s.term.row(23);
    const std::string jobs = run_tool("lpstat" + on_full + " -o tbeam-socket-closed").out;
    EXPECT_EQ(std::count(jobs.begin(), jobs.end(), '\n'), 2) << "the other job and ours: " << jobs;
    s.wait_for_item_prompt();
    s.term.type_lines({"13"});
    EXPECT_EQ(s.term.wait_exit(), 0);
}

// Ctrl-C while the watch waits on such a job ends the program at once.
TEST(Printing, CtrlCTypedDuringTheWatchEndsTheProgram)
{
    SilentPrinter silent;
    PrintSession s(server_env("full"), "tbeam-silent");
    s.term.type_lines({"11", "Solaio 2"});
    ASSERT_TRUE(s.term.wait_for_text(23, "STAMPA IN CORSO...", 5s));
    // The job sent and printing: the program is in the watch.
    ASSERT_TRUE(s.term.wait_until(
        [] { return run_tool("lpstat" + SilentPrinter::on_full() + " -o tbeam-silent").out.find("tbeam-silent-") != std::string::npos; },
        10s));
    const auto start = std::chrono::steady_clock::now();
    s.term.type("\x03");
    const int status = s.term.wait_exit(3s);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    // Before the watch's own 5 s ran out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_FALSE(s.term.alternate_screen());
}

}  // namespace
}  // namespace tbeam
