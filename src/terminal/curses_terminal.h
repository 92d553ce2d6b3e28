// The real terminal, through ncurses: the only part of the program that
// draws with curses. Its state is its own; one terminal at a time holds
// the real one, and the ways out of the program that have no object at
// hand (exit, a crash, an uncaught exception) give it back through close().
#pragma once

#include "dialogue/interfaces/terminal.h"
#include "dialogue/key_decoder.h"
#include "dialogue/screen.h"

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <termios.h>
#include <vector>

struct screen;  // curses's SCREEN

namespace tbeam {

class CursesTerminal : public Terminal {
public:
    CursesTerminal() = default;
    CursesTerminal(const CursesTerminal&) = delete;
    CursesTerminal& operator=(const CursesTerminal&) = delete;
    ~CursesTerminal() override { release(); }

    // Takes over the terminal. On failure says why, and leaves the terminal
    // as it was.
    std::optional<std::string> open();
    // Gives the terminal back as it was found, whichever terminal holds
    // it. Safe to call more than once, from any way out of the program.
    static void close();

    // Whether a signal has asked the program to end: long waits elsewhere
    // (a print) give up on it.
    static bool signal_pending();

    Key read_key(const Screen& screen) override;
    void bell() override;
    void show(const Screen& screen) override;
    void pause(const Screen& screen, std::chrono::milliseconds length) override;

private:
    void release();
    bool follow_window_size();
    void suspend();
    void take(const std::vector<Key>& keys);
    void draw(const Screen& screen);
    void wait_for_keys();

    // The one that holds the real terminal, if any.
    static CursesTerminal* active_;

    // The modes the terminal had before the program took it.
    termios found_modes_{};
    ::screen* term_screen_ = nullptr;
    // What the terminal shows, so that only changed cells are sent.
    std::array<Cell, Screen::rows * Screen::cols> shown_{};
    bool shown_valid_ = false;
    bool too_small_shown_ = false;
    std::deque<Key> pending_keys_;
    KeyDecoder decoder_;
    // How long the rest of an escape sequence or of a character may take to
    // follow its first byte: ESCDELAY, as for curses programs, else 100 ms.
    int escape_delay_ms_ = 100;
};

}  // namespace tbeam
