// The real program in a pseudo-terminal, read back through a terminal
// emulator: what a user sees, and what is left of the terminal afterwards.
#include "pty_session.h"
#include "typical_case.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

namespace tbeam {
namespace {

using testing::PtySession;
using namespace std::chrono_literals;

// Signals that dump core must not leave core files behind the tests.
const bool no_core_files = [] {
    const rlimit none{0, 0};
    return setrlimit(RLIMIT_CORE, &none) == 0;
}();

std::vector<std::string> typical_rows()
{
    std::vector<std::string> rows;
    std::istringstream in(testing::typical_screen);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
}

void type_typical_case(PtySession& term)
{
    term.type_lines({TBEAM_TYPICAL_KEYS});
    ASSERT_TRUE(term.wait_for_text(19, "SIGMA Af  =  612"));
    ASSERT_TRUE(term.wait_until([&] { return term.cursor_row() == 23 && term.cursor_col() == 42; }));
    term.settle(std::chrono::milliseconds(50));
}

// The screen as left by the dialogue, cell for cell, reverse video included.
void expect_typical_screen(const PtySession& term, int rows)
{
    const auto expected = typical_rows();
    for (int r = 1; r <= rows; ++r) EXPECT_EQ(term.row(r), expected[static_cast<std::size_t>(r - 1)]) << "row " << r;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const bool heading = (r == 1 || r == 2) && c >= 54 && c <= 75;
            const bool prompt = r == 23 && c <= 39;
            EXPECT_EQ(term.reverse(r, c), heading || prompt) << r << "," << c;
        }
    }
    EXPECT_EQ(term.cursor_row(), 23);
    EXPECT_EQ(term.cursor_col(), 42);
    EXPECT_TRUE(term.cursor_visible());
}

// The terminal as the program found it: normal screen, cursor shown, every
// mode as on a new terminal (line editing, echo, flow control...).
void expect_restored(const PtySession& term)
{
    EXPECT_FALSE(term.alternate_screen());
    EXPECT_TRUE(term.cursor_visible());
    const termios t = term.modes();
    const termios fresh = PtySession::fresh_modes();
    EXPECT_TRUE(t.c_lflag & ICANON);
    EXPECT_TRUE(t.c_lflag & ECHO);
    EXPECT_EQ(t.c_iflag, fresh.c_iflag);
    EXPECT_EQ(t.c_oflag, fresh.c_oflag);
    EXPECT_EQ(t.c_cflag, fresh.c_cflag);
    EXPECT_EQ(t.c_lflag, fresh.c_lflag);
}

// Row 1 as it stands once the identifier has been taken.
std::string identifier_row(const std::string& identifier)
{
    std::string row = "9.  TRAVE: " + identifier;
    return row + std::string(53 - row.size(), ' ');
}

void wait_for_identifier_prompt(PtySession& term)
{
    ASSERT_TRUE(term.wait_for_text(23, "IDENTIFICAZIONE"));
    ASSERT_TRUE(term.wait_until([&] { return term.cursor_col() == 42; }));
}

TEST(Terminal, TypicalCaseOnAnEightyByTwentyFiveTerminal)
{
    PtySession term(TBEAM_BINARY, 25, 80);
    ASSERT_TRUE(term.wait_for_text(23, "IDENTIFICAZIONE"));
    EXPECT_TRUE(term.alternate_screen());
    type_typical_case(term);
    expect_typical_screen(term, 25);
    term.type_lines({"13"});
    const int status = term.wait_exit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expect_restored(term);
}

TEST(Terminal, TwentyFourRowsAreEnough)
{
    PtySession term(TBEAM_BINARY, 24, 80);
    type_typical_case(term);
    expect_typical_screen(term, 24);
}

TEST(Terminal, TooSmallTerminalSaysSoThenDrawsTheScreenWhenEnlarged)
{
    PtySession term(TBEAM_BINARY, 20, 70);
    ASSERT_TRUE(term.wait_for_text(2, "servono almeno 80 colonne e 24 righe."));
    EXPECT_EQ(term.row(1).substr(0, 26), "Terminale troppo piccolo: ");
    term.resize(25, 80);
    ASSERT_TRUE(term.wait_for_text(23, "IDENTIFICAZIONE"));
    type_typical_case(term);
    expect_typical_screen(term, 25);
}

TEST(Terminal, KeysTypedWhileTooSmallAreDroppedWithTheBell)
{
    PtySession term(TBEAM_BINARY, 25, 80);
    type_typical_case(term);
    term.resize(20, 70);
    ASSERT_TRUE(term.wait_for_text(2, "servono almeno 80 colonne e 24 righe."));
    const std::size_t before = term.output().size();
    // Unseen, these would end the program and start a new case.
    term.type_lines({"12", "13"});
    ASSERT_TRUE(term.wait_until([&] { return term.output().find('\a', before) != std::string::npos; }));
    term.settle();
    EXPECT_EQ(term.wait_exit(100ms), -1);
    term.resize(25, 80);
    ASSERT_TRUE(term.wait_for_text(19, "SIGMA Af  =  612"));
    term.settle();
    expect_typical_screen(term, 25);
    // Ctrl-D still ends it while too small.
    term.resize(20, 70);
    ASSERT_TRUE(term.wait_for_text(2, "servono almeno"));
    term.type("\x04");
    const int status = term.wait_exit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Terminal, TheWindowSizeWinsOverLinesAndColumns)
{
    PtySession term(TBEAM_BINARY, 25, 80, {"LINES=20", "COLUMNS=70"});
    type_typical_case(term);
    expect_typical_screen(term, 25);
    term.resize(20, 70);
    ASSERT_TRUE(term.wait_for_text(2, "servono almeno"));
    term.resize(24, 80);
    ASSERT_TRUE(term.wait_for_text(19, "SIGMA Af  =  612"));
    term.settle();
    expect_typical_screen(term, 24);
}

TEST(Terminal, CtrlLRepaintsADamagedPicture)
{
    PtySession term(TBEAM_BINARY, 25, 80);
    type_typical_case(term);
    term.damage("\x1b[2J\x1b[5;5Hrubbish\x1b[7m over the results\x1b[m");
    ASSERT_NE(term.row(5).substr(4, 7), "   MOME");
    term.type("\x0c");
    ASSERT_TRUE(term.wait_for_text(19, "SIGMA Af  =  612"));
    term.settle();
    expect_typical_screen(term, 25);
}

TEST(Terminal, AccentedLettersAndOtherCharacters)
{
    PtySession term(TBEAM_BINARY, 25, 80);
    wait_for_identifier_prompt(term);
    term.type("Trav\xc3\xa8\xe2\x82\xac\r");
    ASSERT_TRUE(term.wait_for_text(23, "MOMENTO FLETTENTE"));
    term.settle();
    EXPECT_EQ(term.row(1).substr(0, 53), identifier_row("Trave'"));
    EXPECT_NE(term.output().find('\a'), std::string::npos);
    // An accented letter in a number: refused, and typed again.
    term.type("3\xc3\xa8" "0\r");
    ASSERT_TRUE(term.wait_until([&] { return term.cursor_col() == 26; }));
    term.settle();
    EXPECT_EQ(term.row(23).substr(25, 5), "     ");
    term.type_lines({"300"});
    ASSERT_TRUE(term.wait_for_text(5, "0.  MOMENTO FLETTENTE = 300"));
}

struct SequenceCase {
    std::string name;
    std::string keys;
    friend void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }
};

class KeySequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(KeySequence, IsOneIgnoredKey)
{
    PtySession term(TBEAM_BINARY, 25, 80);
    wait_for_identifier_prompt(term);
    term.type(GetParam().keys);
    // Longer than the escape delay, so that T is not taken as Alt+T.
    std::this_thread::sleep_for(300ms);
    term.type_lines({"T1"});
    ASSERT_TRUE(term.wait_for_text(23, "MOMENTO FLETTENTE"));
    term.settle();
    EXPECT_EQ(term.row(1).substr(0, 53), identifier_row("T1"));
}

INSTANTIATE_TEST_SUITE_P(Terminal, KeySequence,
                         ::testing::Values(SequenceCase{"CsiWithParameters", "\x1b[1;5D"},
                                           SequenceCase{"HomeAsTmuxSendsIt", "\x1b[1~"},
                                           SequenceCase{"ArrowInNormalCursorMode", "\x1b[B"},
                                           SequenceCase{"Ss3", "\x1bOB"},
                                           SequenceCase{"AltDigit", "\x1b" "5"},
                                           SequenceCase{"LoneEscape", "\x1b"},
                                           SequenceCase{"CtrlS", "\x13"},
                                           SequenceCase{"CtrlQ", "\x11"},
                                           SequenceCase{"CtrlSThenMoreKeys", "\x13" "\x1b[A"}),
                         [](const auto& info) { return info.param.name; });

TEST(Terminal, ChangeCycleNoticeNewCaseAndEnd)
{
    PtySession term(TBEAM_BINARY, 25, 80);
    type_typical_case(term);
    term.type_lines({"4", "60"});
    ASSERT_TRUE(term.wait_for_text(13, "(B)   = 60"));
    ASSERT_TRUE(term.wait_for_text(9, "SIGMA cls =  13.0"));
    ASSERT_TRUE(term.wait_for_text(19, "SIGMA Af  =  605"));

    term.type_lines({"3", "70"});
    ASSERT_TRUE(term.wait_for_text(23, " *** DIMENSIONE INCOMPATIBILE  "));
    EXPECT_EQ(term.row(23).substr(31), std::string(49, ' '));
    ASSERT_TRUE(term.wait_for_text(23, "N. 3 :  NUOVO VALORE"));
    term.type_lines({"20"});
    ASSERT_TRUE(term.wait_for_text(11, "(b)   = 20"));

    // Typed during the pause: kept for the entry that follows it.
    term.type_lines({"3", "70", "30"});
    ASSERT_TRUE(term.wait_for_text(23, " *** DIMENSIONE INCOMPATIBILE  "));
    ASSERT_TRUE(term.wait_for_text(11, "(b)   = 30", std::chrono::milliseconds(5000)));
    ASSERT_TRUE(term.wait_for_text(23, " NUMERO DELLA GRANDEZZA DA MODIFICARE"));

    term.type_lines({"12"});
    ASSERT_TRUE(term.wait_for_text(23, "IDENTIFICAZIONE"));
    EXPECT_NE(term.row(4).find("10. n = 15"), std::string::npos);
    EXPECT_EQ(term.row(13), std::string(80, ' '));
    term.type_lines({"13"});  // an identifier now, not the end
    term.settle();
    EXPECT_EQ(term.wait_exit(std::chrono::milliseconds(100)), -1);
}

struct FunctionKeyCase {
    std::string name;
    std::string term;  // the terminal type the key comes from
    std::string key;
    friend void PrintTo(const FunctionKeyCase& c, std::ostream* os) { *os << c.name; }
};

class FunctionKeyInANumber : public ::testing::TestWithParam<FunctionKeyCase> {};

// A function or editing key typed between two digits changes nothing: h
// is 12, not 1E2 or 100.
TEST_P(FunctionKeyInANumber, ChangesNothing)
{
    PtySession term(TBEAM_BINARY, 25, 80, {"TERM=" + GetParam().term});
    term.type_lines({"T1", "300", "900"});
    ASSERT_TRUE(term.wait_until([&] { return term.cursor_row() == 7 && term.cursor_col() == 36; }));
    term.type("1");
    term.type(GetParam().key);
    term.type("2\r");
    ASSERT_TRUE(term.wait_until([&] { return term.cursor_row() == 9; }));
    term.settle();
    EXPECT_EQ(term.row(7).substr(0, 40), "1.  ALTEZZA UTILE          (h)   = 12   ");
    EXPECT_EQ(term.output().find('\a'), std::string::npos) << "an ignored key rings no bell";
}

INSTANTIATE_TEST_SUITE_P(Terminal, FunctionKeyInANumber,
                         ::testing::Values(FunctionKeyCase{"LinuxConsoleF5", "linux", "\x1b[[E"},
                                           FunctionKeyCase{"LinuxConsoleF1", "linux", "\x1b[[A"},
                                           FunctionKeyCase{"RxvtShiftedHome", "rxvt", "\x1b[7$"},
                                           FunctionKeyCase{"KonsoleShiftedF1", "konsole", "\x1bO2P"},
                                           FunctionKeyCase{"GnomeShiftedF1", "gnome", "\x1bO1;2P"},
                                           // Led by a NUL, as ANSI.SYS's keys are (wy50's and
                                           // dg-generic's, led by ^A and ^^, are tested where the
                                           // descriptions are read: no emulator here draws them).
                                           FunctionKeyCase{"AnsiSysF1", "ansi.sys", std::string("\0;", 2)},
                                           // The interrupt character inside a key string.
                                           FunctionKeyCase{"MicrosoftF25", "ms-vt100+", "\x1b\x03\x1b" "1"},
                                           // Led by a C1 byte in a UTF-8 locale.
                                           FunctionKeyCase{"Ti928End", "ti928-8", "\x9f" "1\x9c"}),
                         [](const auto& info) { return info.param.name; });

// GNU screen inside tmux leaves the keypad in application mode: its keys
// still type their digits, and its Enter ends the entry.
TEST(Terminal, TheKeypadTypesItsDigitsInApplicationMode)
{
    PtySession term(TBEAM_BINARY, 25, 80);
    term.type_lines({"T1", "300"});
    ASSERT_TRUE(term.wait_for_text(23, " SOLLECITAZIONE DI TAGLIO (Kg) "));
    term.type("\x1bOy\x1bOp\x1bOp\x1bOM");
    ASSERT_TRUE(term.wait_until([&] { return term.cursor_row() == 7 && term.cursor_col() == 36; }));
    EXPECT_EQ(term.row(23).substr(0, 34), " SOLLECITAZIONE DI TAGLIO (Kg) 900");
    term.type_lines({"18", "2", "10", "40", "4", "1", "3"});
    ASSERT_TRUE(term.wait_for_text(21, "8.  TAGLIO                       = 900"));
    ASSERT_TRUE(term.wait_for_text(11, "Tau cls   =  5.1"));
}

TEST(Terminal, CtrlLAlsoShowsTheCursorAgain)
{
    PtySession term(TBEAM_BINARY, 25, 80);
    type_typical_case(term);
    term.damage("\x1b[?25l");
    ASSERT_FALSE(term.cursor_visible());
    term.type("\x0c");
    ASSERT_TRUE(term.wait_until([&] { return term.cursor_visible(); }));
    term.settle();
    expect_typical_screen(term, 25);
}

// A Latin-1 terminal: the locale made for the test in a folder of its own.
TEST(Terminal, AccentedLettersInALatin1Locale)
{
    // A folder of this process's own: another copy of the suite making the
    // same locale at the same moment would leave this one half written.
    const std::string locales = ::testing::TempDir() + "tbeam-locales-" + std::to_string(getpid());
    struct Removed {
        std::string path;
        ~Removed() { std::filesystem::remove_all(path); }
    } removed{locales};
    // localedef may warn, and say so by its status, and still write it.
    [[maybe_unused]] const int made = std::system(
        ("mkdir -p " + locales + " && localedef -i it_IT -f ISO-8859-1 " + locales + "/it_IT.ISO-8859-1").c_str());
    ASSERT_TRUE(std::filesystem::exists(locales + "/it_IT.ISO-8859-1/LC_CTYPE"));
    PtySession term(TBEAM_BINARY, 25, 80, {"LOCPATH=" + locales, "LANG=it_IT.ISO-8859-1", "LC_ALL="});
    wait_for_identifier_prompt(term);
    // è, then è followed by the degree sign: each byte a character.
    term.type("Trav\xe8\xe8\xb0\r");
    ASSERT_TRUE(term.wait_for_text(23, "MOMENTO FLETTENTE"));
    term.settle();
    EXPECT_EQ(term.row(1).substr(0, 53), identifier_row("Trave'e'"));
    EXPECT_NE(term.output().find('\a'), std::string::npos) << "the degree sign is refused";
}

struct SignalCase {
    std::string name;
    int signo;
    bool during_pause;
    std::string typed = {};  // the key that raises it, else it is sent
    friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
};

class TerminalSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TerminalSignal, RestoresTheTerminalThenDiesOfTheSignal)
{
    PtySession term(TBEAM_BINARY, 25, 80);
    if (GetParam().during_pause) {
        type_typical_case(term);
        term.type_lines({"3", "70"});
        ASSERT_TRUE(term.wait_for_text(23, "DIMENSIONE INCOMPATIBILE"));
    } else {
        ASSERT_TRUE(term.wait_for_text(23, "IDENTIFICAZIONE"));
        term.type("T");  // in the middle of an entry
        ASSERT_TRUE(term.wait_until([&] { return term.cursor_col() == 43; }));
    }
    if (GetParam().typed.empty()) {
        term.send_signal(GetParam().signo);
    } else {
        term.type(GetParam().typed);
    }
    const int status = term.wait_exit();
    expect_restored(term);
    // A sanitizer's own handler of a fault runs after the terminal is back,
    // and ends the process its own way with its report.
    const bool sanitizer_handles = TBEAM_SANITIZED && (GetParam().signo == SIGSEGV || GetParam().signo == SIGBUS);
    if (sanitizer_handles) {
        const std::size_t report = term.output().find("AddressSanitizer");
        ASSERT_NE(report, std::string::npos) << "the sanitizer's report";
        EXPECT_LT(term.output().rfind("\x1b[?1049l", report), report) << "after the terminal is restored";
        return;
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), GetParam().signo);
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalSignal,
                         ::testing::Values(SignalCase{"TermDuringEntry", SIGTERM, false},
                                           SignalCase{"InterruptDuringEntry", SIGINT, false},
                                           SignalCase{"HangupDuringEntry", SIGHUP, false},
                                           SignalCase{"TermDuringPause", SIGTERM, true},
                                           SignalCase{"InterruptDuringPause", SIGINT, true},
                                           SignalCase{"CtrlBackslashDuringEntry", SIGQUIT, false, "\x1c"},
                                           SignalCase{"QuitDuringPause", SIGQUIT, true},
                                           SignalCase{"BrokenPipeDuringEntry", SIGPIPE, false},
                                           SignalCase{"User1DuringEntry", SIGUSR1, false},
                                           SignalCase{"AlarmDuringEntry", SIGALRM, false},
                                           SignalCase{"CpuLimitDuringEntry", SIGXCPU, false},
                                           SignalCase{"SegmentationFaultDuringEntry", SIGSEGV, false},
                                           SignalCase{"AbortDuringEntry", SIGABRT, false},
                                           SignalCase{"BusErrorDuringPause", SIGBUS, true},
                                           SignalCase{"BadSystemCallDuringEntry", SIGSYS, false},
                                           SignalCase{"InputPossibleDuringEntry", SIGIO, false},
                                           SignalCase{"PowerFailureDuringEntry", SIGPWR, false},
                                           SignalCase{"StackFaultDuringEntry", SIGSTKFLT, false},
                                           SignalCase{"FirstRealTimeDuringEntry", SIGRTMIN, false},
                                           SignalCase{"LastRealTimeDuringPause", SIGRTMAX, true}),
                         [](const auto& info) { return info.param.name; });

TEST(Terminal, CtrlCTypedEndsLikeSigint)
{
    PtySession term(TBEAM_BINARY, 25, 80);
    ASSERT_TRUE(term.wait_for_text(23, "IDENTIFICAZIONE"));
    term.type("\x03");
    const int status = term.wait_exit();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    expect_restored(term);
}

TEST(Terminal, CtrlBackslashTypedEndsLikeSigquit)
{
    PtySession term(TBEAM_BINARY, 25, 80);
    ASSERT_TRUE(term.wait_for_text(23, "IDENTIFICAZIONE"));
    term.type("\x1c");
    const int status = term.wait_exit();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGQUIT);
    expect_restored(term);
}

// Where the program leads its own session (as here, and under ssh -t or
// xterm -e) nothing could give it back after a stop: Ctrl-Z rings the
// bell, and the keys around it stay keys, in the same read. Typed while
// the program is still drawing, before it reads the signal characters as
// keys, Ctrl-Z is the terminal's signal: the terminal then must not throw
// away the 1 before it (the program's modes keep NOFLSH; found once when
// two copies of the suite ran together).
TEST(Terminal, CtrlZWithNoJobControlRingsTheBell)
{
    PtySession term(TBEAM_BINARY, 25, 80);
    term.type_lines({"T1", "300", "900"});
    ASSERT_TRUE(term.wait_until([&] { return term.cursor_row() == 7 && term.cursor_col() == 36; }));
    EXPECT_TRUE(term.modes().c_lflag & NOFLSH);
    term.type("1\x1a" "2\r");
    ASSERT_TRUE(term.wait_until([&] { return term.cursor_row() == 9; }));
    term.settle();
    EXPECT_EQ(term.row(7).substr(0, 40), "1.  ALTEZZA UTILE          (h)   = 12   ");
    EXPECT_NE(term.output().find('\a'), std::string::npos) << "the bell";
    term.type_lines({"2", "10", "40", "4", "1", "3"});
    ASSERT_TRUE(term.wait_for_text(7, "X ="));
    term.type_lines({"13"});
    EXPECT_EQ(term.wait_exit(), 0);
}

TEST(Terminal, CtrlDOnAnEmptyEntryEndsNormally)
{
    PtySession term(TBEAM_BINARY, 25, 80);
    type_typical_case(term);
    term.type("\x04");
    const int status = term.wait_exit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expect_restored(term);
}

TEST(Terminal, SuspendRestoresTheTerminalAndResumeRedraws)
{
    // Job control needs a shell that owns the terminal.
    PtySession term("/bin/bash", 25, 80, {"PS1=$ "}, {"--norc", "--noprofile", "-i"});
    ASSERT_TRUE(term.wait_for_text(1, "$"));
    term.type_lines({TBEAM_BINARY});
    type_typical_case(term);
    term.type("\x1a");  // Ctrl-Z
    ASSERT_TRUE(term.wait_until([&] { return !term.alternate_screen(); }));
    // The shell has its terminal back and says the program is stopped.
    ASSERT_TRUE(term.wait_until([&] {
        for (int r = 1; r <= 25; ++r) {
            if (term.row(r).find("Stopped") != std::string::npos) return true;
        }
        return false;
    }));
    EXPECT_TRUE(term.cursor_visible());
    term.type_lines({"fg"});
    ASSERT_TRUE(term.wait_until([&] { return term.alternate_screen(); }));
    ASSERT_TRUE(term.wait_for_text(19, "SIGMA Af  =  612"));
    term.settle();
    expect_typical_screen(term, 25);
}

// A process's state letter from /proc (T stopped); '?' where unreadable.
char process_state(pid_t pid)
{
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (f == nullptr) return '?';
    char line[512] = {};
    const std::size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    // The state follows the command's closing parenthesis.
    const char* close = std::strrchr(line, ')');
    return close != nullptr && close + 2 < line + n ? close[2] : '?';
}

// A stop that curses does not see (SIGSTOP, SIGTTIN, SIGTTOU), the
// terminal's modes changed meanwhile as a shell changes them, then a
// continue: the program's modes back and the screen drawn anew.
TEST(Terminal, AContinueAfterAnyStopPutsBackTheModesAndTheScreen)
{
    PtySession term(TBEAM_BINARY, 25, 80);
    type_typical_case(term);
    const termios program = term.modes();
    term.send_signal(SIGSTOP);
    // Stopped, as the kernel says, before the shell touches the modes.
    ASSERT_TRUE(term.wait_until([&] { return process_state(term.pid()) == 'T'; }, 5s));
    termios shell = program;
    shell.c_lflag |= ECHO | ICANON;
    ASSERT_EQ(tcsetattr(term.master_fd(), TCSANOW, &shell), 0);
    term.damage("\x1b[2J");
    term.send_signal(SIGCONT);
    ASSERT_TRUE(term.wait_for_text(19, "SIGMA Af  =  612"));
    term.settle();
    expect_typical_screen(term, 25);
    const termios now = term.modes();
    EXPECT_EQ(now.c_lflag & (ECHO | ICANON), program.c_lflag & (ECHO | ICANON));
    // Keys still come one by one, unechoed: a change of h without Enter's help.
    term.type_lines({"1", "20"});
    ASSERT_TRUE(term.wait_for_text(7, "(h)   = 20"));
    term.type_lines({"13"});
    EXPECT_EQ(term.wait_exit(), 0);
}

// A hundred stops sent from outside to a program that leads its session
// (nothing could resume it: each rings the bell), then a continue and an
// end: the terminal as found, the program ended by the signal.
TEST(Terminal, StopsFromOutsideLeaveTheTerminalAsFound)
{
    PtySession term(TBEAM_BINARY, 25, 80);
    type_typical_case(term);
    for (int i = 0; i < 100; ++i) term.send_signal(SIGTSTP);
    term.settle();
    term.send_signal(SIGCONT);
    term.settle(std::chrono::milliseconds(50));
    term.send_signal(SIGTERM);
    const int status = term.wait_exit();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    expect_restored(term);
}

// Stops among resizes: acted on outside any handler, so nothing is freed
// twice (the sanitizer build would report it and end otherwise).
TEST(Terminal, StopsAmongResizesCorruptNothing)
{
    PtySession term(TBEAM_BINARY, 25, 80);
    type_typical_case(term);
    for (int i = 0; i < 30; ++i) {
        term.resize(i % 2 == 0 ? 30 : 25, i % 2 == 0 ? 100 : 80);
        term.send_signal(SIGTSTP);
    }
    term.settle();
    ASSERT_TRUE(term.wait_for_text(19, "SIGMA Af  =  612"));
    term.type_lines({"13"});
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_EQ(term.output().find("Sanitizer"), std::string::npos);
}

// Under a shell's job control, Ctrl-Z stops the whole job: a program run
// by sh -c stops with its shell, and the user's shell comes back.
TEST(Terminal, CtrlZUnderShCStopsTheWholeJob)
{
    PtySession term("/bin/bash", 25, 80, {"PS1=$ "}, {"--norc", "--noprofile", "-i"});
    ASSERT_TRUE(term.wait_for_text(1, "$"));
    term.type_lines({"sh -c '" TBEAM_BINARY "; echo ended'"});
    type_typical_case(term);
    term.type("\x1a");
    ASSERT_TRUE(term.wait_until([&] {
        for (int r = 1; r <= 25; ++r) {
            if (term.row(r).find("Stopped") != std::string::npos) return true;
        }
        return false;
    }));
    EXPECT_FALSE(term.alternate_screen());
    term.type_lines({"fg"});
    ASSERT_TRUE(term.wait_until([&] { return term.alternate_screen(); }));
    ASSERT_TRUE(term.wait_for_text(19, "SIGMA Af  =  612"));
    term.type_lines({"13"});
    ASSERT_TRUE(term.wait_until([&] {
        for (int r = 1; r <= 25; ++r) {
            if (term.row(r).find("ended") != std::string::npos) return true;
        }
        return false;
    }));
}

// A hangup the parent ignores (nohup) stays ignored: the program goes on.
TEST(Terminal, ASignalIgnoredAtStartStaysIgnored)
{
    PtySession term("/bin/sh", 25, 80, {}, {"-c", "trap '' HUP; exec " TBEAM_BINARY});
    type_typical_case(term);
    term.send_signal(SIGHUP);
    term.settle();
    term.type_lines({"1", "20"});
    ASSERT_TRUE(term.wait_for_text(7, "(h)   = 20"));
    term.type_lines({"13"});
    EXPECT_EQ(term.wait_exit(), 0);
}

// Where Backspace sends ^H (vt420pc) and the tty erases with ^H, the
// Delete key's DEL erases nothing: 12 stays 12.
TEST(Terminal, DelIsTheDeleteKeyWhereBackspaceIsCtrlH)
{
    PtySession term("/bin/sh", 25, 80, {"TERM=vt420pc"}, {"-c", "stty erase '^H'; exec " TBEAM_BINARY});
    term.type_lines({"T1", "300", "900"});
    ASSERT_TRUE(term.wait_until([&] { return term.cursor_row() == 7 && term.cursor_col() == 36; }));
    term.type("12\x7f\r");
    ASSERT_TRUE(term.wait_until([&] { return term.cursor_row() == 9; }));
    term.settle();
    EXPECT_EQ(term.row(7).substr(0, 40), "1.  ALTEZZA UTILE          (h)   = 12   ");
}

}  // namespace
}  // namespace tbeam
