// Printing through a real CUPS server: the private one the test fixture
// starts, with a raw default queue whose spool keeps every job's bytes.
#include "pty_session.h"
#include "report/cups_printer.h"
#include "typical_case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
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

std::set<fs::path> job_files()
{
    std::set<fs::path> files;
    for (const auto& entry : fs::directory_iterator(spool)) {
        if (entry.path().filename().string().starts_with("d")) files.insert(entry.path());
    }
    return files;
}

std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> new_jobs(const std::set<fs::path>& before)
{
    std::vector<std::string> jobs;
    for (const auto& f : job_files()) {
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
    ASSERT_TRUE(printer.print("tbeam T1", bytes));
    const auto jobs = new_jobs(before);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0], bytes);
}

TEST(CupsPrinter, PausedQueueStillTakesTheJob)
{
    const std::string host = " -h " + (servers / "full" / "cups.sock").string();
    const std::string sbin = "PATH=$PATH:/usr/sbin:/sbin ";
    run(sbin + "cupsdisable" + host + " tbeam-test");
    CupsPrinter printer;
    const bool taken = printer.print("tbeam paused", "x");
    run(sbin + "cupsenable" + host + " tbeam-test");
    EXPECT_TRUE(taken);
}

// The program, typed at through a terminal, printing the typical case.
class PrintSession {
public:
    explicit PrintSession(const std::string& env) : term(TBEAM_BINARY, 25, 80, {env})
    {
        term.type_lines({TBEAM_TYPICAL_KEYS});
        EXPECT_TRUE(term.wait_for_text(19, "SIGMA Af  =  612"));
    }
    void wait_for_item_prompt()
    {
        EXPECT_TRUE(term.wait_until([&] {
            return term.row(23).starts_with(" NUMERO DELLA GRANDEZZA") && term.cursor_col() == 42;
        }, 15s));
    }
    PtySession term;
};

TEST(Printing, TwoReportsReachThePrinterByteForByte)
{
    const auto before = job_files();
    PrintSession s(server_env("full"));
    s.term.type_lines({"11"});
    ASSERT_TRUE(s.term.wait_for_text(23, "TITOLO DI STAMPA"));
    s.term.type_lines({"Solaio 2"});
    s.wait_for_item_prompt();
    s.term.type_lines({"11"});
    s.wait_for_item_prompt();
    s.term.type_lines({"13"});
    ASSERT_EQ(s.term.wait_exit(), 0);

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

TEST(Printing, FrozenServerGivesTheNoticeWithinFiveSeconds)
{
    const auto before = job_files();
    PrintSession s(server_env("full"));
    const pid_t cupsd = server_pid();
    ASSERT_GT(cupsd, 0);
    kill(cupsd, SIGSTOP);
    expect_printer_missing(s, 5s);
    kill(cupsd, SIGCONT);

    // The server is back: the next try prints, with the title line that
    // the failed one could not deliver.
    std::this_thread::sleep_for(200ms);
    s.term.type_lines({"11"});
    s.wait_for_item_prompt();
    EXPECT_TRUE(s.term.wait_until([&] { return new_jobs(before).size() >= 1; }, 10s));
    const auto jobs = new_jobs(before);
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.back(), testing::first_report);
}

TEST(Printing, SignalDuringAWaitForTheServerEndsTheProgramAtOnce)
{
    PrintSession s(server_env("full"));
    const pid_t cupsd = server_pid();
    ASSERT_GT(cupsd, 0);
    kill(cupsd, SIGSTOP);
    s.term.type_lines({"11", "Solaio 2"});
    std::this_thread::sleep_for(500ms);
    const auto start = std::chrono::steady_clock::now();
    s.term.send_signal(SIGINT);
    const int status = s.term.wait_exit(3s);
    const auto waited = std::chrono::steady_clock::now() - start;
    kill(cupsd, SIGCONT);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_LE(waited, 1s);
    EXPECT_FALSE(s.term.alternate_screen());
    EXPECT_TRUE(s.term.modes().c_lflag & ECHO);
}

}  // namespace
}  // namespace tbeam
