// What the dialogue needs of a terminal: keys in, the screen shown, a bell
// and a pause. The real terminal and the tests' scripted keyboard both
// provide it.
#pragma once

#include <chrono>

namespace tbeam {

class Screen;

enum class KeyKind {
    character,     // printable ASCII, in `ch`
    backspace,
    enter,
    end_of_file,   // Ctrl-D: ends the program when typed on an empty entry
    closed,        // the keyboard is gone
    redraw,        // Ctrl-L: the terminal repaints itself; no key of an entry
    refused,       // a character the program cannot take: rings the bell
    other,         // anything else (control keys, escape sequences): ignored
    // The terminal's interrupt, quit and suspend characters typed alone,
    // read as keys so that they can also stand inside a key string: the
    // terminal does what their signals do, the dialogue never sees them.
    interrupt,
    quit,
    suspend,
};

struct Key {
    KeyKind kind = KeyKind::other;
    char ch = 0;
};

class Terminal {
public:
    virtual ~Terminal() = default;
    // Shows the screen as it now stands, then waits for the next key.
    virtual Key read_key(const Screen& screen) = 0;
    virtual void bell() = 0;
    // Shows the screen as it now stands, at once: before slow work that
    // follows a change (writing the case away), so that it is seen first.
    virtual void show(const Screen& screen) = 0;
    // Shows the screen and holds it; keys typed meanwhile wait for the next
    // entry.
    virtual void pause(const Screen& screen, std::chrono::milliseconds length) = 0;
};

// Thrown when the keyboard ends; the dialogue ends the program normally.
struct InputClosed {};

}  // namespace tbeam
