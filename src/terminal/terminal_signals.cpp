#include "terminal/terminal_signals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tbeam::terminal_signals {

namespace {

// Signals of a crash: only async-signal-safe calls can be made then.
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
// Signals whose default is to ignore, to stop or to continue, the one that
// cannot be caught, and the window's change, which has a handler of its own.
constexpr int not_ending_signals[] = {SIGCHLD, SIGCONT, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGURG, SIGWINCH, SIGKILL};
// The stops a program may take: each stops the whole job, outside any
// handler, once the terminal is given back.
constexpr int stop_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Every other signal, the real-time ones included, ends the process by
// default: each ends the program cleanly, the terminal restored, then by
// the same signal. (The C library keeps a few real-time signals below
// SIGRTMIN for itself and refuses a handler for them.)
bool ends_the_program(int signo)
{
    for (int s : crash_signals) {
        if (s == signo) return false;
    }
    for (int s : not_ending_signals) {
        if (s == signo) return false;
    }
    return true;
}

// Read by a print's watchdog thread too: an atomic, lock-free so that the
// handler may set it.
std::atomic<int> pending_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
volatile std::sig_atomic_t window_changed = 0;
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t stop_asked = 0;
bool stops_ignored = false;  // SIGTSTP ignored by whoever started us
int wake_pipe[2] = {-1, -1};

volatile std::sig_atomic_t crash_restore_armed = 0;
termios crash_modes{};
char crash_bytes[256];
std::size_t crash_length = 0;
void (*volatile crash_cleanup)() = nullptr;
// The handlers a crash's replaced (a sanitizer's, in a sanitizer build),
// each called after the terminal is back so that its report is seen.
struct sigaction replaced_crash[sizeof crash_signals / sizeof crash_signals[0]];

void wake_up()
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(wake_pipe[1], &byte, 1);
    errno = saved;
}

void on_signal(int signo)
{
    pending_signal = signo;
    wake_up();
}

void on_window_change(int)
{
    window_changed = 1;
    wake_up();
}

void on_continue(int)
{
    continued = 1;
    wake_up();
}

void on_stop(int)
{
    stop_asked = 1;
    wake_up();
}

void on_crash(int signo, siginfo_t* info, void* context)
{
    if (crash_restore_armed) {
        crash_restore_armed = 0;
        tcsetattr(STDIN_FILENO, TCSADRAIN, &crash_modes);
        [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, crash_bytes, crash_length);
    }
    if (void (*cleanup)() = crash_cleanup) cleanup();
    for (std::size_t i = 0; i < sizeof crash_signals / sizeof crash_signals[0]; ++i) {
        if (crash_signals[i] != signo) continue;
        const struct sigaction& before = replaced_crash[i];
        if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
            before.sa_sigaction(signo, info, context);
            break;
        }
        if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN && before.sa_handler != nullptr) {
            before.sa_handler(signo);
            break;
        }
    }
    // The handler was reset on entry: this takes the default action, core
    // dump included, whether the fault was real or the signal was sent.
    raise(signo);
}

bool ignored_at_start(int signo)
{
    struct sigaction now {};
    return sigaction(signo, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN;
}

}  // namespace

void install()
{
    if (wake_pipe[0] < 0 && pipe(wake_pipe) == 0) {
        for (int fd : wake_pipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a signal must wake the wait
    // A signal ignored by whoever started us stays ignored: SIGHUP under
    // nohup, SIGINT in a background job.
    for (int signo = 1; signo <= SIGRTMAX; ++signo) {
        if (ends_the_program(signo) && !ignored_at_start(signo)) sigaction(signo, &sa, nullptr);
    }
    // The stops: ours, so that curses installs none of its own (it takes
    // SIGTSTP only where it finds SIG_DFL), and so that no stop is acted on
    // inside a handler. A SIGTSTP ignored at start stays so.
    stops_ignored = ignored_at_start(SIGTSTP);
    sa.sa_handler = on_stop;
    for (int signo : stop_signals) {
        if (!ignored_at_start(signo)) sigaction(signo, &sa, nullptr);
    }
    // The window's size is read from the terminal itself on every change
    // (curses would trust LINES and COLUMNS when they are exported).
    sa.sa_handler = on_window_change;
    sigaction(SIGWINCH, &sa, nullptr);
    // A stop that curses did not see: its modes and its picture are put
    // back on the next wait.
    sa.sa_handler = on_continue;
    sigaction(SIGCONT, &sa, nullptr);

    struct sigaction crash {};
    crash.sa_sigaction = on_crash;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
    for (std::size_t i = 0; i < sizeof crash_signals / sizeof crash_signals[0]; ++i) {
        struct sigaction before {};
        if (sigaction(crash_signals[i], &crash, &before) == 0 && before.sa_sigaction != on_crash) replaced_crash[i] = before;
    }
}

bool take_stop()
{
    if (!stop_asked) return false;
    stop_asked = 0;
    return true;
}

bool stops_are_ignored() { return stops_ignored; }

bool stop_handler_installed()
{
    struct sigaction now {};
    return sigaction(SIGTSTP, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == on_stop;
}

void stop_job()
{
    // Out of any handler: the default action, for the whole process group
    // as the terminal's Ctrl-Z would send it, so that a shell running us
    // (sh -c, make) stops too and its parent gets the terminal back.
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction ours {};
    sigaction(SIGTSTP, &stop, &ours);
    kill(0, SIGTSTP);
    // Here again once continued.
    sigaction(SIGTSTP, &ours, nullptr);
    stop_asked = 0;
}

void arm_crash_restore(const termios& found_modes, std::string_view restore_bytes)
{
    crash_restore_armed = 0;
    crash_modes = found_modes;
    crash_length = std::min(restore_bytes.size(), sizeof crash_bytes);
    std::memcpy(crash_bytes, restore_bytes.data(), crash_length);
    crash_restore_armed = 1;
}

void disarm_crash_restore() { crash_restore_armed = 0; }

void on_crash_also(void (*cleanup)()) { crash_cleanup = cleanup; }

int pending() { return pending_signal; }

void throw_if_pending()
{
    if (const int signo = pending_signal) throw Interrupted{signo};
}

bool take_window_change()
{
    if (!window_changed) return false;
    window_changed = 0;
    return true;
}

bool take_continue()
{
    if (!continued) return false;
    continued = 0;
    return true;
}

int wake_fd() { return wake_pipe[0]; }

void drain_wake()
{
    char buffer[64];
    while (read(wake_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

}  // namespace tbeam::terminal_signals
