// The signals a terminal program must answer: every ending signal and a
// change of the window's size wake the input loop through a pipe; a crash
// puts the terminal back as it was found before the process dies. No
// curses here: the terminal hands over what a crash must send.
#pragma once

#include <string_view>
#include <termios.h>

namespace tbeam {

// Thrown out of the dialogue when a signal that ends the program arrives
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, ...); the program restores the
// terminal, then dies of the same signal.
struct Interrupted {
    int signal;
};

namespace terminal_signals {

// Before curses starts, so that it leaves these signals to us. A signal
// ignored at start stays ignored. A crash's handler chains to the one it
// replaces once the terminal is restored.
void install();

// What a crash restores: the terminal modes found at start, and the bytes
// that leave the alternate screen, show the cursor and turn the attributes
// and the keypad off. Cut to what fits a fixed buffer.
void arm_crash_restore(const termios& found_modes, std::string_view restore_bytes);
void disarm_crash_restore();
// What a crash also does before the process dies, with the calls a signal
// handler may make: the program's files that must not outlive it.
void on_crash_also(void (*cleanup)());

// The ending signal that has arrived, or 0.
int pending();
// Throws Interrupted once an ending signal has arrived.
void throw_if_pending();
// Whether the window's size changed since the last call.
bool take_window_change();
// Whether the program was continued after a stop since the last call
// (SIGSTOP, SIGTTIN, SIGTTOU then fg: the shell's own modes may be on the
// terminal meanwhile).
bool take_continue();

// Whether a stop (SIGTSTP, SIGTTIN, SIGTTOU) has arrived since the last
// call: the caller gives the terminal back, then stop_job().
bool take_stop();
// Stops the program's whole process group with SIGTSTP's default action;
// returns once continued, our handler back.
void stop_job();
// Whether SIGTSTP was ignored by whoever started the program: Ctrl-Z then
// stops nothing.
bool stops_are_ignored();
// Whether SIGTSTP's handler is still ours (curses did not replace it).
bool stop_handler_installed();
// Whether a stop can be given back to the user: not where the program
// leads its session (nothing there resumes it), nor where its process
// group is orphaned (the kernel discards the stop), nor where SIGTSTP was
// ignored at start. Where not, Ctrl-Z rings the bell.
constexpr bool can_be_given_back(bool leads_session, bool orphaned, bool stops_ignored)
{
    return !leads_session && !orphaned && !stops_ignored;
}

// Readable whenever a signal has arrived; drain it before waiting again.
int wake_fd();
void drain_wake();

}  // namespace terminal_signals
}  // namespace tbeam
