// One writer per table, through the real program: a link saved through,
// the lock met by every path and by --batch -o, the spreadsheet's lock both
// ways, the files that are no table, the permissions of another user, the
// attributes kept, and what killed runs leave.
#include "file_contents.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tbeam {
namespace {

namespace fs = std::filesystem;
using testing::PtySession;
using namespace std::chrono_literals;

using testing::contents;

// T1 starts with B, the eighth field, at 40. The tests set it to 60 and then look for ";10;60;" in
// the file, so a found match proves that a save happened. Several tests compare the whole file
// with these bytes, CRLF line ends included.
const std::string table_bytes =
    "TRAVE;Piano;Mf;T;h;h';b;B;d;Af';Af\r\n"
    "T1;terra;300;900;18;2;10;40;4;1;3\r\n"
    "T3;primo;300;900;18;2;10;40;4;1;3\r\n";

// A .~lock as the program writes it, naming `pid` on this host.
std::string office_lock_of(pid_t pid)
{
    // The buffer starts zeroed and its last byte is kept out of the call, so the name ends in a
    // null even if gethostname cuts it short.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    // Five fields parted by four commas, the last being "tbeam:" with the pid and a closing
    // semicolon. The date is fixed, so two calls for one pid give equal strings, which the test of
    // a live tbeam relies on when it compares the file again.
    return std::string("tbeam,root,") + host + ",02.01.2027 10:00,tbeam:" + std::to_string(pid) + ";";
}

// How a program run by run() ended. The status is the raw word from waitpid, not the exit code.
struct Finished {
    // A status of -1 does not count as a normal exit, so a run that never started gives
    // exit_code() -1 and cannot pass for a success.
    int status = -1;
    std::string output;  // standard output and error together
    // Gives -1 also for a program killed by a signal, so a crash fails a comparison with 0, 1 or
    // 2.
    int exit_code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

// A program with no terminal: standard input from /dev/null.
Finished run(const std::vector<std::string>& argv)
{
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        // Output and error share one pipe, so the tests can compare the exact text whichever
        // stream the program used.
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        std::vector<char*> args;
        // execv wants pointers to non-const char but does not change the strings. They belong to
        // argv, which outlives the call.
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // There is no search of PATH here: the first argument has to be a path, as in
        // "/usr/bin/unshare".
        execv(args[0], args.data());
        // Reached when execv fails. _exit leaves without running the exit handlers or flushing the
        // buffers that the child copied from the test process.
        _exit(127);
    }
    // The parent's copy of the write end has to go first: while it is open, the read loop below
    // would never see the end of the output.
    close(out[1]);
    Finished r;
    char buffer[4096];
    // The output is read to its end before waitpid. In the other order, a program that filled the
    // pipe would block on its write while the test waited for it to finish.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) r.output.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    waitpid(pid, &r.status, 0);
    return r;
}

// Gives every test a folder of its own, with the table's path and the path of the spreadsheet lock
// beside it. No file is made in advance: a test writes the table itself, since some need a link, a
// FIFO or a folder there.
class TableWriter : public ::testing::Test {
protected:
    // The pid keeps test processes running side by side apart. In a parameterized test the name
    // holds a slash, as in "LastsAsLongAsTheRun/CtrlD", so the path gains a level and SetUp needs
    // create_directories.
    fs::path dir = fs::path(::testing::TempDir()) / ("tbeam-writer-" + std::to_string(getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path table = dir / "travi.csv";
    fs::path office_lock = dir / ".~lock.travi.csv#";
    void SetUp() override
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Replaces what the file held. The stream is a temporary, closed at the end of the statement,
    // so a program started next reads the complete bytes.
    void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

    // Opens a table in an interactive session and returns once the first prompt is on the screen.
    // The tests take that prompt as the sign that the locks are in place, and start rivals right
    // after it. The check is an EXPECT because an ASSERT cannot be used in a function that returns
    // a value.
    std::unique_ptr<PtySession> start(const std::string& path)
    {
        auto term = std::make_unique<PtySession>(TBEAM_BINARY, 25, 80, std::vector<std::string>{}, std::vector<std::string>{path});
        EXPECT_TRUE(term->wait_for_text(23, " IDENTIFICAZIONE"));
        return term;
    }
    // Waits until the program is ready for an item number: the prompt text is there and the cursor
    // has reached its input column. The text alone could be seen while the screen is still being
    // drawn. A failed ASSERT here leaves this helper, not the test that called it.
    static void wait_for_menu(PtySession& term)
    {
        ASSERT_TRUE(term.wait_until([&] { return term.row(23).starts_with(" NUMERO DELLA GRANDEZZA") && term.cursor_col() == 42; }));
        term.settle(50ms);
    }
    // T1 opened, B made 60, and the program ended by item 13.
    static void change_t1(PtySession& term)
    {
        term.type_lines({"T1"});
        wait_for_menu(term);
        term.type_lines({"4", "60"});
        // Row 13 shows the new value of B, which proves that item 4 took the 60. The menu has to
        // return before "13" is typed, or it could land in another prompt.
        ASSERT_TRUE(term.wait_for_text(13, "(B)   = 60"));
        wait_for_menu(term);
        term.type_lines({"13"});
        // This is the raw wait status: 0 means a normal exit with code 0, so an end by a signal
        // fails here too.
        EXPECT_EQ(term.wait_exit(), 0);
    }
    // Hidden files are listed too, which is how the tests catch lock files and temporary files
    // left behind. Names are sorted because a directory is read in no fixed order. Subfolders
    // appear by name, without what is in them.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir)) found.push_back(e.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_F(TableWriter, ALinkIsSavedThroughAndMeetsTheLockOfItsFile)
{
    fs::create_directories(dir / "dati");
    const fs::path real = dir / "dati" / "travi-reali.csv";
    write(real, table_bytes);
    // The target is relative, so it is resolved from the link's own folder, not from the working
    // folder of the program.
    fs::create_symlink("dati/travi-reali.csv", table);
    auto term = start(table.string());
    // The session was opened through the link and this run names the real file: they collide only
    // if the lock belongs to the file that the link leads to.
    const Finished second = run({TBEAM_BINARY, real.string()});
    EXPECT_EQ(second.exit_code(), 1);
    EXPECT_EQ(second.output, "tbeam: " + real.string() + ": tabella gia' aperta da un altro tbeam\n");
    EXPECT_TRUE(fs::exists(dir / "dati" / ".~lock.travi-reali.csv#")) << "the spreadsheet's lock beside the real file";
    change_t1(*term);
    EXPECT_TRUE(fs::is_symlink(table)) << "the link stays a link";
    // The semicolon after the final 3 is part of the check. In the bytes written above the row
    // ends there, so a match also shows that the saved row has further fields.
    EXPECT_NE(contents(real).find("T1;terra;300;900;18;2;10;60;4;1;3;"), std::string::npos) << contents(real);
    // Nothing but the folder and the link stands at this level, so no lock or temporary file was
    // put beside the link.
    EXPECT_EQ(names(), (std::vector<std::string>{"dati", "travi.csv"}));
}

TEST_F(TableWriter, BatchResultsNeverGoOverATableThatIsHeld)
{
    write(table, table_bytes);
    auto term = start(table.string());
    const fs::path booklet = dir / "fascicolo.pdf";
    // The booklet's path is free and only the results meet the lock. That the booklet is missing
    // afterwards shows that the refusal comes before either output is written.
    const Finished batch = run({TBEAM_BINARY, "--batch", table.string(), "-o", table.string(), "--pdf", booklet.string()});
    EXPECT_EQ(batch.exit_code(), 1);
    EXPECT_EQ(batch.output, "tbeam: " + table.string() + ": tabella gia' aperta da un altro tbeam\n");
    EXPECT_EQ(contents(table), table_bytes);
    EXPECT_FALSE(fs::exists(booklet)) << "nothing written at all";
    // Reading it is always safe: the table is always whole.
    const Finished reading = run({TBEAM_BINARY, "--batch", table.string(), "-o", (dir / "risultati.csv").string()});
    EXPECT_EQ(reading.exit_code(), 0) << reading.output;
    // Byte 4 is Ctrl-D, which ends the session with status 0 even at the first prompt.
    term->type("\x04");
    EXPECT_EQ(term->wait_exit(), 0);
}

// The booklet meets the same lock as the results: over a table a tbeam
// holds, nothing is written at all.
TEST_F(TableWriter, ABookletNeverGoesOverATableThatIsHeld)
{
    write(table, table_bytes);
    write(dir / "altre.csv", table_bytes);
    auto term = start(table.string());
    const fs::path results = dir / "risultati.csv";
    // The reverse of the test above: the table read and the results path are free, and the held
    // table is the booklet's path.
    const Finished batch = run({TBEAM_BINARY, "--batch", (dir / "altre.csv").string(), "-o", results.string(), "--pdf", table.string()});
    EXPECT_EQ(batch.exit_code(), 1);
    EXPECT_EQ(batch.output, "tbeam: " + table.string() + ": tabella gia' aperta da un altro tbeam\n");
    EXPECT_EQ(contents(table), table_bytes);
    EXPECT_FALSE(fs::exists(results)) << "nothing written at all";
    term->type("\x04");
    EXPECT_EQ(term->wait_exit(), 0);
}

// One pair of output paths that the batch mode must refuse. Exit code 2 goes with a clash among
// the arguments and is followed by the usage lines, exit code 1 with an existing file that may not
// be replaced.
struct ClashingOutputs {
    // Becomes part of the test's name, where GoogleTest accepts letters, digits and underscores.
    std::string name;
    // Makes what the case needs in `dir` and gives the batch mode's arguments.
    std::function<std::vector<std::string>(const fs::path& dir)> arguments;
    // A leading RESULTS or BOOKLET stands for a path in the test's folder, which is not known when
    // the cases are built. The test puts the path in.
    std::string message;  // after "tbeam: "
    int exit_code;
    // GoogleTest finds this by the argument's type and prints the name in place of the raw bytes
    // of the struct.
    friend void PrintTo(const ClashingOutputs& c, std::ostream* os) { *os << c.name; }
};

class BatchOutputs : public TableWriter, public ::testing::WithParamInterface<ClashingOutputs> {};

// Refused before anything is read or written: every file as it was, and
// no file made beside them.
TEST_P(BatchOutputs, AreRefusedWhereOneWouldOverwriteAnother)
{
    write(table, table_bytes);
    std::vector<std::string> argv{TBEAM_BINARY, "--batch"};
    // The function also makes the links and old files of its case. It needs the table to exist
    // already, for the hard link, and has to run before the names are noted.
    for (const std::string& a : GetParam().arguments(dir)) argv.push_back(a);
    const auto before = names();
    const Finished r = run(argv);
    std::string message = GetParam().message;
    for (const auto& [name, file] : {std::pair{std::string("RESULTS"), "risultati.csv"}, std::pair{std::string("BOOKLET"), "fascicolo.pdf"}}) {
        // For example "RESULTS: ha altri collegamenti fisici" becomes the full path of
        // risultati.csv followed by ": ha altri collegamenti fisici". Messages that start with an
        // option are left as they are.
        if (message.starts_with(name)) message.replace(0, name.size(), (dir / file).string());
    }
    EXPECT_EQ(r.exit_code(), GetParam().exit_code);
    EXPECT_TRUE(r.output.starts_with("tbeam: " + message + "\n")) << r.output;
    if (GetParam().exit_code == 2) {
        EXPECT_NE(r.output.find("Uso: tbeam"), std::string::npos) << "the usage lines: " << r.output;
    }
    EXPECT_EQ(contents(table), table_bytes);
    EXPECT_EQ(names(), before);
}

// The cases reach one file by the same path, a symbolic link, a hard link, another spelling of the
// path and standard output. Two more concern outputs that exist under a second name.
INSTANTIATE_TEST_SUITE_P(
    Files, BatchOutputs,
    ::testing::Values(
        ClashingOutputs{"BookletAtTheTable",
                        [](const fs::path& d) { return std::vector<std::string>{(d / "travi.csv").string(), "--pdf", (d / "travi.csv").string()}; },
                        "--pdf e' la tabella letta", 2},
        ClashingOutputs{"BookletAtALinkToTheTable",
                        [](const fs::path& d) {
                            // The paths differ and so do the names: the two are one file only once
                            // the link is followed.
                            fs::create_symlink("travi.csv", d / "collegamento.pdf");
                            return std::vector<std::string>{(d / "travi.csv").string(), "--pdf", (d / "collegamento.pdf").string()};
                        },
                        "--pdf e' la tabella letta", 2},
        ClashingOutputs{"BookletAtAHardLinkOfTheTable",
                        [](const fs::path& d) {
                            // Neither path is a link to the other, so resolving paths would not
                            // show the clash. The table is read as copia.csv and the booklet would
                            // replace the same file under its other name.
                            fs::create_hard_link(d / "travi.csv", d / "copia.csv");
                            return std::vector<std::string>{(d / "copia.csv").string(), "--pdf", (d / "travi.csv").string()};
                        },
                        "--pdf e' la tabella letta", 2},
        ClashingOutputs{"BookletAtTheResults",
                        [](const fs::path& d) {
                            // Neither output exists yet, so there are no two files to compare:
                            // "uscita" and "./uscita" have to be recognized as one place from
                            // their paths.
                            return std::vector<std::string>{(d / "travi.csv").string(), "-o", (d / "uscita").string(), "--pdf",
                                                            (d / "." / "uscita").string()};
                        },
                        "-o e --pdf sono lo stesso file", 2},
        ClashingOutputs{"BookletAtStandardOutputWithTheResults",
                        [](const fs::path& d) { return std::vector<std::string>{(d / "travi.csv").string(), "--pdf", "-"}; },
                        "-o e --pdf sono lo stesso file", 2},
        ClashingOutputs{"ResultsAtAFileOfTwoNames",
                        [](const fs::path& d) {
                            std::ofstream(d / "risultati.csv") << "vecchi";
                            // Replacing one of the two names by a new file would part them and
                            // leave the old contents under the other. The program refuses instead.
                            fs::create_hard_link(d / "risultati.csv", d / "anche.csv");
                            return std::vector<std::string>{(d / "travi.csv").string(), "-o", (d / "risultati.csv").string()};
                        },
                        "RESULTS: ha altri collegamenti fisici", 1},
        ClashingOutputs{"BookletAtAFileOfTwoNames",
                        [](const fs::path& d) {
                            std::ofstream(d / "fascicolo.pdf") << "vecchio";
                            fs::create_hard_link(d / "fascicolo.pdf", d / "anche.pdf");
                            return std::vector<std::string>{(d / "travi.csv").string(), "--pdf", (d / "fascicolo.pdf").string(), "-o",
                                                            (d / "risultati.csv").string()};
                        },
                        "BOOKLET: ha altri collegamenti fisici", 1}),
    [](const auto& info) { return info.param.name; });

TEST_F(TableWriter, ASpreadsheetsLockRefusesTheTableAndTheBatchResults)
{
    write(table, table_bytes);
    // A stored lock file, copied byte for byte, stands for a spreadsheet that has the table open.
    fs::copy_file(fs::path(TBEAM_SOURCE_DIR) / "tests/fixtures/libreoffice-7.4-lock", office_lock);
    const std::string message = "tbeam: " + table.string() + ": tabella aperta in un foglio di calcolo (.~lock.travi.csv#): chiuderla prima\n";
    const Finished interactive = run({TBEAM_BINARY, table.string()});
    EXPECT_EQ(interactive.exit_code(), 1);
    EXPECT_EQ(interactive.output, message);
    write(dir / "altre.csv", table_bytes);
    // Here the locked table is not read but is where the results would go. The message is the same
    // as in the interactive run.
    const Finished batch = run({TBEAM_BINARY, "--batch", (dir / "altre.csv").string(), "-o", table.string()});
    EXPECT_EQ(batch.exit_code(), 1);
    EXPECT_EQ(batch.output, message);
    EXPECT_EQ(contents(table), table_bytes);
    EXPECT_EQ(contents(office_lock), contents(fs::path(TBEAM_SOURCE_DIR) / "tests/fixtures/libreoffice-7.4-lock")) << "left to its owner";
    // No ".travi.csv.tbeam-lock" in the list: a run refused by the spreadsheet's lock leaves no
    // lock file of its own.
    EXPECT_EQ(names(), (std::vector<std::string>{".~lock.travi.csv#", "altre.csv", "travi.csv"}));
}

// One way for a session to end. The lock has to go in each of them, including the two signals.
struct Ending {
    std::string name;
    std::function<void(PtySession&)> end;
    friend void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }
};

class OwnSpreadsheetLock : public TableWriter, public ::testing::WithParamInterface<Ending> {};

TEST_P(OwnSpreadsheetLock, LastsAsLongAsTheRun)
{
    write(table, table_bytes);
    auto term = start(table.string());
    // Read while the session is running, since the file is expected to be gone after the end.
    const std::string lock = contents(office_lock);
    EXPECT_TRUE(lock.starts_with("tbeam,")) << lock;
    EXPECT_TRUE(lock.ends_with(",tbeam:" + std::to_string(term->pid()) + ";")) << lock;
    EXPECT_EQ(std::count(lock.begin(), lock.end(), ','), 4) << lock;
    GetParam().end(*term);
    // The status is not compared, because the endings by signal need not give the same one as a
    // normal exit.
    term->wait_exit();
    EXPECT_EQ(names(), (std::vector<std::string>{".travi.csv.tbeam-lock", "travi.csv"})) << "the spreadsheet's lock gone";
    EXPECT_EQ(fs::file_size(dir / ".travi.csv.tbeam-lock"), 0u) << "the program's lock file stays, empty, for the next run";
}

// Item 13 belongs to the menu, so that case opens T1 first. The others end the session at the
// first prompt.
INSTANTIATE_TEST_SUITE_P(
    Ends, OwnSpreadsheetLock,
    ::testing::Values(Ending{"ItemThirteen", [](PtySession& t) { t.type_lines({"T1"}); t.wait_for_text(23, " NUMERO"); t.type_lines({"13"}); }},
                      Ending{"CtrlD", [](PtySession& t) { t.type("\x04"); }},
                      Ending{"Sigterm", [](PtySession& t) { t.send_signal(SIGTERM); }},
                      Ending{"Sighup", [](PtySession& t) { t.send_signal(SIGHUP); }}),
    [](const auto& info) { return info.param.name; });

TEST_F(TableWriter, AStaleLockOfTheProgramsOwnIsRemoved)
{
    write(table, table_bytes);
    // Linux gives out no pid above 4194304, so 99999999 cannot belong to a running process and the
    // lock has no living owner.
    write(office_lock, "tbeam,root,vm,24.12.2026 18:30,tbeam:99999999;");
    auto term = start(table.string());
    EXPECT_TRUE(contents(office_lock).ends_with(",tbeam:" + std::to_string(term->pid()) + ";"));
    term->type("\x04");
    EXPECT_EQ(term->wait_exit(), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{".travi.csv.tbeam-lock", "travi.csv"}));
}

// A lock of ours whose flock is free is stale only when its program is
// gone: a tbeam that lost its lock file still holds the table.
TEST_F(TableWriter, ALockOfALiveTbeamIsNotTakenForStale)
{
    write(table, table_bytes);
    write(dir / "altre.csv", table_bytes);
    auto other = start((dir / "altre.csv").string());
    // The live session holds altre.csv, not this table. The program's own lock on travi.csv is
    // therefore free, and only the pid in this file can cause the refusal.
    write(office_lock, office_lock_of(other->pid()));
    const Finished refused = run({TBEAM_BINARY, table.string()});
    EXPECT_EQ(refused.exit_code(), 1);
    EXPECT_EQ(refused.output, "tbeam: " + table.string() + ": tabella gia' aperta da un altro tbeam\n");
    EXPECT_EQ(contents(office_lock), office_lock_of(other->pid())) << "left to its owner";
    other->type("\x04");
    EXPECT_EQ(other->wait_exit(), 0);

    // A pid that runs another program now: stale.
    write(office_lock, office_lock_of(getpid()));
    auto term = start(table.string());
    // The test process is alive, but it is not a tbeam. That the lock was replaced shows that a
    // living pid is not enough: the program it runs counts too.
    EXPECT_TRUE(contents(office_lock).ends_with(",tbeam:" + std::to_string(term->pid()) + ";")) << contents(office_lock);
    term->type("\x04");
    EXPECT_EQ(term->wait_exit(), 0);
}

// The lock file removed while a session holds the table: the session
// makes it again at its next save, and a second tbeam meanwhile still
// meets the first's own .~lock.
TEST_F(TableWriter, ALockFileRemovedDuringASessionLetsNoSecondWriterIn)
{
    write(table, table_bytes);
    auto term = start(table.string());
    term->type_lines({"T1"});
    wait_for_menu(*term);
    fs::remove(dir / ".travi.csv.tbeam-lock");
    // Runs before the first session saves again, so the lock file is still missing and the .~lock
    // is what stops this run.
    const Finished second = run({TBEAM_BINARY, table.string()});
    EXPECT_EQ(second.exit_code(), 1);
    EXPECT_EQ(second.output, "tbeam: " + table.string() + ": tabella gia' aperta da un altro tbeam\n");
    term->type_lines({"4", "60"});
    ASSERT_TRUE(term->wait_for_text(13, "(B)   = 60"));
    wait_for_menu(*term);
    EXPECT_NE(contents(table).find("T1;terra;300;900;18;2;10;60;"), std::string::npos) << "saved";
    const int held = open((dir / ".travi.csv.tbeam-lock").c_str(), O_RDONLY);
    // This has to stop the test: flock on a descriptor of -1 fails as well, and the next check
    // would pass without a lock file.
    ASSERT_GE(held, 0) << "the lock file made again";
    // The file was opened anew here, so this lock competes with the session's. LOCK_NB makes the
    // call fail at once instead of waiting for the session to end.
    EXPECT_NE(flock(held, LOCK_EX | LOCK_NB), 0) << "and held";
    close(held);
    term->type_lines({"13"});
    EXPECT_EQ(term->wait_exit(), 0);
}

// Both locks removed, a second tbeam takes the table: the first writes
// nothing more, says so, and names its cases at the end.
TEST_F(TableWriter, ASessionWhoseTableAnotherTbeamTookWritesNothingMore)
{
    write(table, table_bytes);
    auto first = start(table.string());
    first->type_lines({"T1"});
    wait_for_menu(*first);
    // Taken after T1 was opened and before the change, so the later comparison isolates what the
    // first session does with its 60.
    const std::string before = contents(table);
    fs::remove(dir / ".travi.csv.tbeam-lock");
    fs::remove(office_lock);
    auto second = start(table.string());
    first->type_lines({"4", "60"});
    // The message uses the same row as the menu's prompt, so it has to be awaited first: once the
    // menu is back it is gone.
    ASSERT_TRUE(first->wait_for_text(23, " *** TABELLA APERTA DA UN ALTRO TBEAM"));
    wait_for_menu(*first);
    EXPECT_TRUE(first->row(3).starts_with(" *** NON SALVATE: T1 ")) << first->row(3);
    // Both sessions type the same 60, so this check has to come before the second one saves. It
    // shows that the file still had 40, and that the 60 found at the end is the second's.
    EXPECT_EQ(contents(table), before) << "nothing written by the first";
    change_t1(*second);
    first->type_lines({"13"});
    const int status = first->wait_exit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // Looked for in everything the session put out, not on one screen row, because the message
    // comes as the program ends.
    EXPECT_NE(first->output().find("la trave T1 non e' stata salvata: tabella aperta da un altro tbeam"), std::string::npos);
    EXPECT_NE(contents(table).find("T1;terra;300;900;18;2;10;60;"), std::string::npos) << "the second's save kept";
}

// Something at the table's path that the program must refuse, with the text that follows the path
// in its message.
struct NoTable {
    std::string name;
    // Makes what stands at the path given, and gives it.
    std::function<std::string(const fs::path& dir)> make;
    std::string reason;
    friend void PrintTo(const NoTable& c, std::ostream* os) { *os << c.name; }
};

class NotATable : public TableWriter, public ::testing::WithParamInterface<NoTable> {};

TEST_P(NotATable, IsRefusedBeforeAnythingIsMade)
{
    // Called before the names are noted, so what the case itself makes is not taken for something
    // the program left.
    const std::string path = GetParam().make(dir);
    const auto before = names();
    const Finished r = run({TBEAM_BINARY, path});
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_EQ(r.output, "tbeam: " + path + ": " + GetParam().reason + "\n");
    EXPECT_EQ(names(), before) << "no lock left";
}

// A free function, because the cases below are built outside any fixture and receive just the
// folder.
std::string make_table_with(const fs::path& dir, const std::string& bytes)
{
    std::ofstream(dir / "travi.csv", std::ios::binary) << bytes;
    return (dir / "travi.csv").string();
}

// The encoded texts contain null bytes, so each string is given its length: 14 is a mark of 2
// bytes and six characters of 2, 20 is ten characters of 2, and 12 is three units of 4. Without
// the length the string would stop at the first null. The UTF-32 case expects the UTF-16 message.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NotATable,
    ::testing::Values(
        NoTable{"Device", [](const fs::path&) { return std::string("/dev/null"); }, "non e' un file normale"},
        NoTable{"Fifo",
                [](const fs::path& dir) {
                    // run() has no time limit, and an ordinary open of a FIFO for reading waits
                    // for a writer: a program that tried it would hang here, not fail.
                    mkfifo((dir / "travi.csv").c_str(), 0644);
                    return (dir / "travi.csv").string();
                },
                "non e' un file normale"},
        NoTable{"Folder",
                [](const fs::path& dir) {
                    fs::create_directory(dir / "travi.csv");
                    return (dir / "travi.csv").string();
                },
                "non e' un file normale"},
        NoTable{"HardLink",
                [](const fs::path& dir) {
                    const std::string path = make_table_with(dir, table_bytes);
                    fs::create_hard_link(path, dir / "copia.csv");
                    return path;
                },
                "ha altri collegamenti fisici"},
        NoTable{"Utf16WithItsMark", [](const fs::path& dir) { return make_table_with(dir, std::string("\xff\xfeT\0R\0A\0V\0E\0;\0", 14)); },
                "tabella in UTF-16: salvarla come CSV UTF-8"},
        NoTable{"Utf16BigEndianWithoutAMark",
                [](const fs::path& dir) { return make_table_with(dir, std::string("\0T\0R\0A\0V\0E\0;\0M\0f\0\r\0\n", 20)); },
                "tabella in UTF-16: salvarla come CSV UTF-8"},
        NoTable{"Utf32", [](const fs::path& dir) { return make_table_with(dir, std::string("\xff\xfe\0\0T\0\0\0R\0\0\0", 12)); },
                "tabella in UTF-16: salvarla come CSV UTF-8"}),
    [](const auto& info) { return info.param.name; });

// Where the tests run as root: in a mount namespace of their own.
TEST_F(TableWriter, AMountPointIsRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
    write(table, table_bytes);
    write(dir / "altrove.csv", table_bytes);
    // After the script, "sh" is $0 and the three paths are $1 to $3. exec puts the program in the
    // shell's place, so the status is the program's own. The mount is private and disappears with
    // the namespace, so it does not hinder TearDown.
    const Finished r = run({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                       "mount --bind \"$1\" \"$2\" && exec \"$3\" \"$2\"", "sh", (dir / "altrove.csv").string(), table.string(),
                       TBEAM_BINARY});
    // Without the right to make a namespace or a mount, the message comes from those tools and the
    // program was never reached, so there is nothing to judge.
    if (r.output.starts_with("unshare:") || r.output.starts_with("mount:")) GTEST_SKIP() << r.output;
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_EQ(r.output, "tbeam: " + table.string() + ": e' un punto di montaggio\n");
}

// The program as a user who is not root, whose checks root would pass:
// nobody, with the group `shared_group` besides its own, running a copy
// that user can reach. As that user itself when the tests are not root.
class AnotherUser : public TableWriter {
protected:
    // The same numbers are written out in as_user(), as 65534 and 100: change both places
    // together.
    static constexpr uid_t nobody = 65534;
    static constexpr gid_t shared_group = 100;
    bool root = geteuid() == 0;
    std::string binary = TBEAM_BINARY;
    void SetUp() override
    {
        TableWriter::SetUp();
        if (!root) return;
        fs::create_directories(dir / "bin");
        binary = (dir / "bin" / "tbeam").string();
        fs::copy_file(TBEAM_BINARY, binary);
        fs::permissions(dir / "bin", fs::perms(0755));
        fs::permissions(binary, fs::perms(0755));
    }
    // The words to put before the program's own command. The list is empty when the tests are not
    // root, and the program then runs directly as the current user.
    std::vector<std::string> as_user() const
    {
        if (!root) return {};
        return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--groups=100"};
    }
    Finished run_as_user(const std::string& path)
    {
        auto argv = as_user();
        argv.push_back(binary);
        argv.push_back(path);
        return run(argv);
    }
};

TEST_F(AnotherUser, IsRefusedATableItMayNotWrite)
{
    write(table, table_bytes);
    fs::permissions(table, fs::perms(0444));
    // The folder is open to everyone, so the table's own mode is the one thing left that can cause
    // the refusal.
    fs::permissions(dir, fs::perms(0777));
    const Finished r = run_as_user(table.string());
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_EQ(r.output, "tbeam: " + table.string() + ": tabella in sola lettura\n");
    EXPECT_EQ(contents(table), table_bytes);
}

// Every save keeps the table's group, which only a member can give: a
// table writable by all, of a group the user is not in, is refused at
// start, not found unsaveable after the first change.
TEST_F(AnotherUser, IsRefusedATableOfAGroupItIsNotIn)
{
    if (!root) GTEST_SKIP() << "needs a table of another group than the user's own";
    write(table, table_bytes);
    ASSERT_EQ(::chown(table.c_str(), 0, 0), 0);
    // Writing to the file is allowed to the user, and so is making files in the folder: what
    // remains is the group, 0, which setpriv did not give.
    fs::permissions(table, fs::perms(0666));
    fs::permissions(dir, fs::perms(0777));
    const Finished r = run_as_user(table.string());
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_EQ(r.output, "tbeam: " + table.string() + ": tabella di un gruppo di cui non si fa parte: non si potrebbe salvare\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"bin", "travi.csv"})) << "no lock made";
}

// What may change while a session holds the table is checked before
// every save: made read-only, or given a second name, it is not written,
// and the prompt line says why; put back, the next change saves.
TEST_F(AnotherUser, IsToldWhenTheTableIsMadeReadOnlyOrLinkedDuringASession)
{
    write(table, table_bytes);
    fs::permissions(dir, fs::perms(0777));
    fs::permissions(table, fs::perms(0666));
    if (root) {
        ASSERT_EQ(::chown(table.c_str(), nobody, nobody), 0);
    }
    std::vector<std::string> args = as_user();
    args.push_back(binary);
    args.push_back(table.string());
    // The first word is the program to start and the rest are its arguments. That is setpriv under
    // root, and the tbeam binary otherwise.
    const std::string program = args.front();
    args.erase(args.begin());
    auto term = std::make_unique<PtySession>(program, 25, 80, std::vector<std::string>{}, args);
    ASSERT_TRUE(term->wait_for_text(23, " IDENTIFICAZIONE"));
    term->type_lines({"T1"});
    wait_for_menu(*term);
    const std::string before = contents(table);

    // The session has already opened the table, so only a new check at save time can notice this.
    // The values 60, 61 and 62 differ so that the file shows at the end which save went through.
    fs::permissions(table, fs::perms(0444));
    term->type_lines({"4", "60"});
    EXPECT_TRUE(term->wait_for_text(23, " *** ARCHIVIO NON AGGIORNATO: tabella in sola lettura"));
    wait_for_menu(*term);
    EXPECT_EQ(contents(table), before);
    fs::permissions(table, fs::perms(0666));

    fs::create_hard_link(table, dir / "copia.csv");
    term->type_lines({"4", "61"});
    EXPECT_TRUE(term->wait_for_text(23, " *** ARCHIVIO NON AGGIORNATO: ha altri collegamenti fisici"));
    wait_for_menu(*term);
    EXPECT_EQ(contents(table), before);
    EXPECT_EQ(fs::hard_link_count(table), 2u) << "the two names still one file";
    // With the second name gone and the mode put back, both obstacles are removed and the next
    // change can be saved.
    fs::remove(dir / "copia.csv");

    term->type_lines({"4", "62"});
    ASSERT_TRUE(term->wait_for_text(13, "(B)   = 62"));
    wait_for_menu(*term);
    // The blank columns are on the row where unsaved cases are listed: after a good save no notice
    // is left there.
    EXPECT_EQ(term->row(3).substr(0, 53), std::string(53, ' '));
    term->type_lines({"13"});
    EXPECT_EQ(term->wait_exit(), 0);
    EXPECT_NE(contents(table).find("T1;terra;300;900;18;2;10;62;"), std::string::npos);
}

// In a folder with the sticky bit only the table's owner or the folder's
// may rename over it: another user's table there would take no save.
TEST_F(AnotherUser, IsRefusedAnotherUsersTableInAStickyFolder)
{
    if (!root) GTEST_SKIP() << "needs a table of another user";
    write(table, table_bytes);
    // The user belongs to this group and the mode lets everyone write, so neither the group nor
    // the mode can be the reason. Root owns both the table and the folder, which leaves the sticky
    // bit.
    ASSERT_EQ(::chown(table.c_str(), 0, shared_group), 0);
    fs::permissions(table, fs::perms(0666));
    fs::permissions(dir, fs::perms(01777));
    const Finished r = run_as_user(table.string());
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_EQ(r.output, "tbeam: " + table.string() + ": cartella con sticky bit: la tabella non e' dell'utente\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"bin", "travi.csv"})) << "no lock made";
    // Root may replace anyone's file there.
    auto term = start(table.string());
    term->type("\x04");
    EXPECT_EQ(term->wait_exit(), 0);
}

TEST_F(AnotherUser, IsRefusedAFolderWhereItCannotMakeFiles)
{
    write(table, table_bytes);
    fs::permissions(table, fs::perms(0666));
    fs::permissions(dir, fs::perms(0555));
    const Finished r = run_as_user(table.string());
    // Put back before the checks, so that TearDown can empty the folder even when the tests are
    // not root.
    fs::permissions(dir, fs::perms(0755));
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_EQ(r.output, "tbeam: " + table.string() + ": cartella in sola lettura\n");
}

// A table of a shared group, written by another member of it: saved by a
// rename, as every editor saves, it becomes that user's, and keeps its
// group, its mode and its attributes.
TEST_F(AnotherUser, WhoWritesASharedTableKeepsItsGroupModeAndAttributes)
{
    write(table, table_bytes);
    // Some file systems take no user attributes. The result is kept so that the last part is
    // checked only where the attribute was really set.
    const bool attributes = ::setxattr(table.c_str(), "user.progetto", "Scuola", 6, 0) == 0;
    if (root) {
        ASSERT_EQ(::chown(dir.c_str(), 0, shared_group), 0);
        ASSERT_EQ(::chown(table.c_str(), 0, shared_group), 0);
        fs::permissions(dir, fs::perms(0775));
    }
    fs::permissions(table, fs::perms(0664));
    // Under root the group was just set to the shared one. Otherwise it is whatever the new file
    // received, read here before the program replaces it.
    const gid_t group = fs::exists(table) && root ? shared_group : [&] {
        struct stat before;
        return ::stat(table.c_str(), &before) == 0 ? before.st_gid : gid_t{0};
    }();
    std::vector<std::string> args = as_user();
    args.push_back(binary);
    args.push_back(table.string());
    const std::string program = args.front();
    args.erase(args.begin());
    auto term = std::make_unique<PtySession>(program, 25, 80, std::vector<std::string>{}, args);
    ASSERT_TRUE(term->wait_for_text(23, " IDENTIFICAZIONE"));
    change_t1(*term);
    struct stat after;
    ASSERT_EQ(::stat(table.c_str(), &after), 0);
    EXPECT_NE(contents(table).find("T1;terra;300;900;18;2;10;60;"), std::string::npos);
    // The mask drops the file type bits and keeps the permission bits, so the mode can be compared
    // with 0664.
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(after.st_gid, group);
    EXPECT_EQ(after.st_uid, root ? nobody : geteuid()) << "the saved table is the writer's";
    if (attributes) {
        // The attribute is stored as 6 bytes without a closing null. The zeroed buffer supplies
        // one for the string comparison.
        char value[16] = {};
        EXPECT_EQ(::getxattr(table.c_str(), "user.progetto", value, sizeof value), 6);
        EXPECT_STREQ(value, "Scuola");
    } else {
        std::printf("no user.* attributes on this file system: not checked\n");
    }
}

// A kill between the link of a temporary file and its rename leaves it
// under its hidden name: the next run that writes the same table or
// results removes it, and leaves a live run's.
TEST_F(TableWriter, TheNextRunRemovesWhatAKilledRunLeft)
{
    write(table, table_bytes);
    write(dir / ".travi.csv.tbeam-Ab12Cd", "half a table");
    write(dir / ".travi.csv.tbeam-Zz99Yy", "a live run's");
    const int held = open((dir / ".travi.csv.tbeam-Zz99Yy").c_str(), O_RDONLY);
    // The test's own flock plays the live run. The two leftovers have names of the same form, so
    // the lock is what tells them apart.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    auto term = start(table.string());
    change_t1(*term);
    EXPECT_EQ(names(), (std::vector<std::string>{".travi.csv.tbeam-Zz99Yy", ".travi.csv.tbeam-lock", "travi.csv"}));

    write(dir / ".risultati.csv.tbeam-Qw34Er", "half the results");
    const Finished batch = run({TBEAM_BINARY, "--batch", table.string(), "-o", (dir / "risultati.csv").string()});
    EXPECT_EQ(batch.exit_code(), 0) << batch.output;
    EXPECT_EQ(names(), (std::vector<std::string>{".travi.csv.tbeam-Zz99Yy", ".travi.csv.tbeam-lock", "risultati.csv", "travi.csv"}))
        << "the batch mode leaves no lock file of its own";
    // Kept open through both runs: closing it releases the flock, and the file would then look
    // like the one left by a killed run.
    close(held);
}

// Killed while its results and booklet are written, the batch mode leaves
// no file behind, of any size.
TEST_F(TableWriter, AKilledBatchRunLeavesNothingBeside)
{
    std::string big = "TRAVE;Mf;T;h;h';b;B;d;Af';Af\r\n";
    // Eight thousand beams, B0 to B7999, make the run long enough for the kills to have work to
    // interrupt.
    for (int i = 0; i < 8000; ++i) {
        big += 'B';
        big += std::to_string(i);
        big += ";300;900;18;2;10;40;4;1;3\r\n";
    }
    write(table, big);
    // Three delays aim at different moments of the run. A run that finishes sooner does no harm:
    // until waitpid its pid is not given to another process, so the kill cannot hit a stranger.
    for (const int after_ms : {30, 120, 300}) {
        // Forked here and not through run(), which would wait for the program to finish and leave
        // no moment to kill it.
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execl(TBEAM_BINARY, TBEAM_BINARY, "--batch", table.c_str(), "-o", (dir / "risultati.csv").c_str(), "--pdf",
                  (dir / "fascicolo.pdf").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
        kill(pid, SIGKILL);
        int status = 0;
        // Once this returns the process is gone and its descriptors are closed, so the folder
        // listed next no longer changes.
        waitpid(pid, &status, 0);
        // The lock files of the results and the booklet may stay, empty,
        // for the next run.
        for (const std::string& name : names()) {
            if (name == ".risultati.csv.tbeam-lock" || name == ".fascicolo.pdf.tbeam-lock") {
                EXPECT_EQ(fs::file_size(dir / name), 0u);
                continue;
            }
            // Only hidden names count as leftovers. A results file or booklet under its proper
            // name may be there if the run got that far.
            EXPECT_FALSE(name.starts_with(".")) << name << " after " << after_ms << " ms";
        }
        // Clears the outputs for the next delay. Removing a file that is not there is no error for
        // fs::remove, so it does not matter how far the run got.
        fs::remove(dir / "risultati.csv");
        fs::remove(dir / "fascicolo.pdf");
    }
}

}  // namespace
}  // namespace tbeam
