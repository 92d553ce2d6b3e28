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
int wake_pipe[2] = {-1, -1};

volatile std::sig_atomic_t crash_restore_armed = 0;
termios crash_modes{};
char crash_bytes[256];
std::size_t crash_length = 0;
void (*volatile crash_cleanup)() = nullptr;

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

void on_crash(int signo)
{
    if (crash_restore_armed) {
        crash_restore_armed = 0;
        tcsetattr(STDIN_FILENO, TCSADRAIN, &crash_modes);
        [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, crash_bytes, crash_length);
    }
    if (void (*cleanup)() = crash_cleanup) cleanup();
    // The handler was reset on entry: this takes the default action, core
    // dump included, whether the fault was real or the signal was sent.
    raise(signo);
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
    for (int signo = 1; signo <= SIGRTMAX; ++signo) {
        if (ends_the_program(signo)) sigaction(signo, &sa, nullptr);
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
    crash.sa_handler = on_crash;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signo : crash_signals) sigaction(signo, &crash, nullptr);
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
