// The program's arguments, and what it does when it has no usable terminal.
#include "pty_session.h"
#include "version.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tbeam {
namespace {

// The status starts at -1, which exit_code() does not take for a normal exit: its low seven bits
// are not zero. A run whose pipes could not be made therefore fails the exit code checks.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program with standard input from /dev/null and both outputs
// captured: no terminal anywhere. With `output_file`, standard output goes
// there instead.
Outcome run_without_terminal(const std::vector<std::string>& args, const char* output_file = nullptr)
{
    int out[2], err[2];
    // Both pipes exist before the fork so that parent and child share them.
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        // With an output file nothing reaches the first pipe through standard output, so
        // Outcome::out stays empty.
        dup2(output_file ? open(output_file, O_WRONLY) : out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        std::vector<char*> argv{const_cast<char*>(TBEAM_BINARY)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TBEAM_BINARY, argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output that
        // the child copied from the test process, and 127 differs from the codes 0, 1 and 2 the
        // tests expect.
        _exit(127);
    }
    // The parent must give up its write ends, or the reads below would never see end of file and
    // drain() would not return.
    close(out[1]);
    close(err[1]);
    Outcome o;
    auto drain = [](int fd, std::string& into) {
        char buf[4096];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) into.append(buf, static_cast<std::size_t>(n));
        close(fd);
    };
    drain(out[0], o.out);
    drain(err[0], o.err);
    // Reaps the child once both pipes are at end of file and stores the raw wait status, which
    // exit_code() decodes.
    waitpid(pid, &o.status, 0);
    return o;
}

// A program killed by a signal has no exit code and gives -1, so a crash cannot pass for an
// expected code.
int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

TEST(Program, HelpAndVersionNeedNoTerminal)
{
    const Outcome help = run_without_terminal({"--help"});
    EXPECT_EQ(exit_code(help.status), 0);
    // rfind with position 0 can match only at the very start, so this tests a prefix.
    EXPECT_EQ(help.out.rfind("Uso: tbeam", 0), 0u) << help.out;
    const Outcome version = run_without_terminal({"--version"});
    EXPECT_EQ(exit_code(version.status), 0);
    EXPECT_EQ(version.out, std::string("tbeam ") + tbeam::version + "\n");
}

TEST(Program, HelpOrVersionThatCannotBeWrittenIsAnError)
{
    for (const char* arg : {"--help", "--version"}) {
        // Opening /dev/full succeeds but writing to it fails with "no space left", so the program
        // has to notice the failed write. It then exits with 1, not the 2 of a wrong argument.
        const Outcome o = run_without_terminal({arg}, "/dev/full");
        EXPECT_EQ(exit_code(o.status), 1) << arg;
        EXPECT_NE(o.err.find("tbeam:"), std::string::npos) << arg;
    }
}

TEST(Program, AnEmptyArgumentIsNamedAsTheShellWritesIt)
{
    const Outcome o = run_without_terminal({""});
    EXPECT_EQ(exit_code(o.status), 2);
    EXPECT_NE(o.err.find("argomento non previsto: ''\n"), std::string::npos) << o.err;
}

TEST(Program, TerminalWithoutCursorAddressingIsRefusedUntouched)
{
    testing::PtySession session(TBEAM_BINARY, 25, 80, {"TERM=dumb"});
    const int status = session.wait_exit();
    EXPECT_EQ(exit_code(status), 1);
    // Without an escape byte in the whole output, no control sequence was sent.
    EXPECT_EQ(session.output().find('\x1b'), std::string::npos);
    EXPECT_NE(session.output().find("dumb"), std::string::npos) << session.output();
    const termios t = session.modes();
    const termios fresh = testing::PtySession::fresh_modes();
    // The local flags hold echo and line mode, the input flags the carriage return translation; a
    // full-screen program usually changes both.
    EXPECT_EQ(t.c_lflag, fresh.c_lflag);
    EXPECT_EQ(t.c_iflag, fresh.c_iflag);
}

TEST(Program, AnyOtherArgumentIsAnError)
{
    // One table of cases is an argument of the program's; two are not.
    for (const auto& args : std::vector<std::vector<std::string>>{{"-x"}, {"a.csv", "b.csv"}, {"--help", "--version"}}) {
        const Outcome o = run_without_terminal(args);
        // The last case gives 2 although each of its options alone gives 0.
        EXPECT_EQ(exit_code(o.status), 2) << args[0];
        EXPECT_TRUE(o.out.empty());
        EXPECT_NE(o.err.find("tbeam:"), std::string::npos);
    }
}

TEST(Program, NoTerminalIsAnErrorAndWritesNothingToTheOutput)
{
    const Outcome o = run_without_terminal({});
    EXPECT_EQ(exit_code(o.status), 1);
    EXPECT_TRUE(o.out.empty());
    EXPECT_NE(o.err.find("terminale"), std::string::npos) << o.err;
}

TEST(Program, UnusableTerminalTypeLeavesTheTerminalAlone)
{
    // putenv() in PtySession takes a name without "=" as a request to remove the variable, so
    // "TERM" also undoes the default xterm.
    for (const char* term : {"TERM=no-such-terminal", "TERM"}) {  // unknown, and unset
        testing::PtySession session(TBEAM_BINARY, 25, 80, {term});
        const int status = session.wait_exit();
        EXPECT_EQ(exit_code(status), 1) << term;
        session.settle();
        EXPECT_FALSE(session.alternate_screen());
        // The message must stand on the first row of the normal screen.
        EXPECT_NE(session.row(1).find("tipo di terminale"), std::string::npos) << session.row(1);
    }
}

}  // namespace
}  // namespace tbeam
