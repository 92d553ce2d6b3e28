// The real terminal, through ncurses. The only part of the program that
// knows about curses.
#pragma once

#include "console/terminal.h"
#include "console/terminal_signals.h"

#include <optional>
#include <string>

namespace tbeam {

class CursesTerminal : public Terminal {
public:
    CursesTerminal() = default;
    CursesTerminal(const CursesTerminal&) = delete;
    CursesTerminal& operator=(const CursesTerminal&) = delete;
    ~CursesTerminal() override { close(); }

    // Takes over the terminal. On failure says why, and leaves the terminal
    // as it was.
    std::optional<std::string> open();
    // Gives the terminal back as it was found. Safe to call more than once,
    // from any way out of the program.
    static void close();

    // Whether a signal has asked the program to end: long waits elsewhere
    // (a print) give up on it.
    static bool signal_pending();

    Key read_key(const Screen& screen) override;
    void bell() override;
    void show(const Screen& screen) override;
    void pause(const Screen& screen, std::chrono::milliseconds length) override;
};

}  // namespace tbeam
