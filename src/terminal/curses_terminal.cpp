#include "terminal/curses_terminal.h"

#include "dialogue/screen.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_signals.h"

#include <curses.h>
#include <term.h>
// term.h names every capability as a macro; this one is also ours.
#undef bell

#include <array>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <poll.h>
#include <time.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace tbeam {

namespace {

// The smallest terminal the screen fits: row 25 only ever holds what an odd
// item number sends there, so 24 rows will do.
constexpr int min_rows = 24;
constexpr int min_cols = 80;

bool capability_present(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1); }

// What a crash sends to leave the alternate screen, show the cursor and
// turn the attributes and the keypad off.
std::string crash_restore_bytes()
{
    std::string bytes;
    for (const char* name : {"rmcup", "cnorm", "sgr0", "rmkx"}) {
        const char* s = tigetstr(name);
        if (!capability_present(s)) continue;
        for (; *s != '\0'; ++s) {
            // Padding ("$<5>") is for tputs to turn into delays, not to send.
            if (s[0] == '$' && s[1] == '<') {
                while (s[1] != '\0' && *s != '>') ++s;
                continue;
            }
            bytes += *s;
        }
    }
    return bytes;
}

bool too_small() { return LINES < min_rows || COLS < min_cols; }

}  // namespace

CursesTerminal* CursesTerminal::active_ = nullptr;

// After a change of the window's size, or a continue after a stop curses
// did not see: curses takes the size (and the program's modes), and the
// whole screen is drawn again. Returns whether there was one.
bool CursesTerminal::follow_window_size()
{
    const bool continued = terminal_signals::take_continue();
    if (!terminal_signals::take_window_change() && !continued) return false;
    // After a stop curses did not see, the shell may have put its own modes
    // back: the program's again.
    if (continued) reset_prog_mode();
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        resizeterm(ws.ws_row, ws.ws_col);
    }
    shown_valid_ = false;
    return true;
}

// While the screen cannot be shown no key is taken, since nothing typed
// could be seen: only Ctrl-D and Ctrl-L still do what they do.
void CursesTerminal::take(const std::vector<Key>& keys)
{
    for (const Key& key : keys) {
        if (too_small() && key.kind != KeyKind::end_of_file && key.kind != KeyKind::redraw) {
            beep();
            continue;
        }
        pending_keys_.push_back(key);
    }
}

void CursesTerminal::draw(const Screen& screen)
{
    if (too_small()) {
        if (!too_small_shown_) {
            erase();
            // Short lines, so that even a narrow terminal shows them whole.
            mvaddstr(0, 0, "Terminale troppo piccolo:");
            mvaddstr(1, 0, "servono almeno 80 colonne e 24 righe.");
            too_small_shown_ = true;
            shown_valid_ = false;
            clearok(curscr, TRUE);
        }
        refresh();
        return;
    }
    if (!shown_valid_) {
        erase();
        shown_.fill(Cell{});
        too_small_shown_ = false;
        shown_valid_ = true;
        clearok(curscr, TRUE);  // a full repaint after a resize, a suspend, Ctrl-L
    }
    const int rows = LINES < Screen::rows ? LINES : Screen::rows;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= Screen::cols; ++c) {
            const Cell& cell = screen.at(r, c);
            Cell& old = shown_[static_cast<std::size_t>((r - 1) * Screen::cols + c - 1)];
            if (cell == old) continue;
            // The bottom-right cell makes addch report an error, yet it is
            // drawn: nothing to do about it.
            mvaddch(r - 1, c - 1, static_cast<chtype>(static_cast<unsigned char>(cell.ch)) | (cell.reverse ? A_REVERSE : A_NORMAL));
            old = cell;
        }
    }
    const int row = screen.row() <= rows ? screen.row() : rows;
    move(row - 1, screen.col() - 1);
    refresh();
}

// Blocks until a key, a signal or the end of the keyboard; queues the keys.
namespace {

// The terminal's signal characters read as bytes while the program waits
// for a key, and turned into signals again after: a print that waits on
// the server, or a save, is still interrupted by Ctrl-C.
class SignalCharactersRead {
public:
    SignalCharactersRead() { set(false); }
    ~SignalCharactersRead() { set(true); }
    SignalCharactersRead(const SignalCharactersRead&) = delete;
    SignalCharactersRead& operator=(const SignalCharactersRead&) = delete;
    // After a stop, whose shell put its own modes back.
    void again() { set(false); }

private:
    static void set(bool signals)
    {
        termios modes{};
        if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
        const tcflag_t lflag = signals ? (modes.c_lflag | ISIG) : (modes.c_lflag & static_cast<tcflag_t>(~ISIG));
        if (lflag == modes.c_lflag) return;
        modes.c_lflag = lflag;
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }
};


// The parent of process `pid`, from /proc; 0 where it cannot be read.
pid_t parent_of(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr) return 0;
    // The name may hold blanks and parentheses: the fields after its last ')'.
    char line[1024];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read) return 0;
    const char* after = std::strrchr(line, ')');
    int parent = 0;
    char state = 0;
    if (after == nullptr || std::sscanf(after + 1, " %c %d", &state, &parent) != 2) return 0;
    return static_cast<pid_t>(parent);
}

// Whether our process group is orphaned: no process in the session outside
// the group is the parent of one in it, so the kernel discards a stop. Our
// own ancestors in the group (sh -c, make) are walked up to the first that
// is not.
bool group_orphaned()
{
    pid_t p = getppid();
    for (int depth = 0; p > 1 && getpgid(p) == getpgrp() && depth < 64; ++depth) p = parent_of(p);
    return p <= 1 || getsid(p) != getsid(0);
}

// Whether a shell can stop the program and give it back: not when the
// program leads its own session (ssh -t, xterm -e, setsid), nor when its
// process group is orphaned, nor when SIGTSTP was ignored at start.
bool job_control()
{
    return terminal_signals::can_be_given_back(getsid(0) == getpgrp(), group_orphaned(), terminal_signals::stops_are_ignored());
}

}  // namespace

// The terminal given back as it was found, the whole job stopped; once
// continued, the program's modes and its picture again.
void CursesTerminal::suspend()
{
    endwin();
    terminal_signals::stop_job();
    reset_prog_mode();
    shown_valid_ = false;
    too_small_shown_ = false;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
}

void CursesTerminal::wait_for_keys()
{
    SignalCharactersRead signal_characters;
    std::vector<Key> keys;
    for (;;) {
        terminal_signals::throw_if_pending();
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {terminal_signals::wake_fd(), POLLIN, 0}};
        const int ready = poll(fds, 2, decoder_.incomplete() ? escape_delay_ms_ : -1);
        if (ready < 0 && errno != EINTR) {
            pending_keys_.push_back({KeyKind::closed, 0});
            return;
        }
        if (ready == 0) {
            // The rest did not come: a lone ESC, or something cut short.
            keys.clear();
            decoder_.expire(keys);
            take(keys);
            return;
        }
        if (fds[1].revents) terminal_signals::drain_wake();
        terminal_signals::throw_if_pending();
        // A stop from outside, or one that came while curses was busy: acted
        // on here, out of any handler.
        bool stopped = false;
        if (terminal_signals::take_stop()) {
            if (job_control()) {
                suspend();
                signal_characters.again();
                stopped = true;
            } else {
                beep();
            }
        }
        const bool resized = follow_window_size() || stopped;

        // curses may hold bytes of its own (the rest of a burst): read
        // everything there is without waiting. The keypad is off, so each
        // byte comes as the terminal sent it and the decoder_ makes keys.
        bool got_any = false;
        for (;;) {
            const int ch = getch();
            if (ch == ERR) break;
            if (ch < 0 || ch > 255) continue;  // KEY_RESIZE, already followed
            got_any = true;
            const char byte = static_cast<char>(ch);
            keys.clear();
            decoder_.feed(std::string_view(&byte, 1), keys);
            take(keys);
        }
        if (!pending_keys_.empty() || resized) return;
        // The keyboard has ended only when the terminal hangs up: a read
        // that finds nothing is no end.
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            pending_keys_.push_back({KeyKind::closed, 0});
            return;
        }
        // Keys dropped: wait again. What a sequence has begun waits here for
        // its rest.
        if (got_any && !decoder_.incomplete()) return;
    }
}

std::optional<std::string> CursesTerminal::open()
{
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        return "tbeam: serve un terminale interattivo (ingresso e uscita)";
    }
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') return "tbeam: tipo di terminale non utilizzabile: TERM non impostato";
    if (const char* delay = std::getenv("ESCDELAY")) {
        const int ms = std::atoi(delay);
        if (ms > 0) escape_delay_ms_ = ms;
    }

    // The window's own size, whatever LINES and COLUMNS say: exported, they
    // go stale as soon as the window is resized.
    use_tioctl(TRUE);
    if (tcgetattr(STDIN_FILENO, &found_modes_) != 0) return "tbeam: serve un terminale interattivo (ingresso e uscita)";

    // Before curses starts, so that it leaves these signals to us.
    terminal_signals::install();
    // An unknown type makes newterm fail without touching the terminal.
    term_screen_ = newterm(type, stdout, stdin);
    if (term_screen_ == nullptr) return std::string("tbeam: tipo di terminale non utilizzabile: ") + type;
    // curses takes SIGTSTP only where it finds SIG_DFL: ours must still be
    // there (or the parent's SIG_IGN), or a stop would redraw from inside
    // the signal.
    assert(terminal_signals::stops_are_ignored() || terminal_signals::stop_handler_installed());
    // Cursor addressing is the least the screen needs: on a terminal without
    // it (dumb, an editor's shell buffer) everything would run together.
    // Nothing has been drawn yet: curses is dropped unflushed, the modes put
    // back as they were found.
    if (!capability_present(tigetstr("cup"))) {
        delscreen(term_screen_);
        term_screen_ = nullptr;
        tcsetattr(STDIN_FILENO, TCSADRAIN, &found_modes_);
        return std::string("tbeam: il terminale di tipo ") + type + " non sa posizionare il cursore";
    }
    active_ = this;
    // The keys this terminal sends, in its locale's character set, and its
    // interrupt, quit and suspend characters, read as keys while the
    // program waits for one, so that a key string may hold them.
    std::vector<KnownKey> keys = terminal_key_strings();
    for (const auto& [index, kind] : {std::pair{VINTR, KeyKind::interrupt}, std::pair{VQUIT, KeyKind::quit}, std::pair{VSUSP, KeyKind::suspend}}) {
        const cc_t c = found_modes_.c_cc[index];
        if (c != _POSIX_VDISABLE) keys.push_back({std::string(1, static_cast<char>(c)), {kind, 0}});
    }
    // Where Backspace sends ^H, DEL is the Delete key, which does nothing.
    if (del_is_delete(found_modes_.c_cc[VERASE])) keys.push_back({"\x7f", {KeyKind::other, 0}});
    decoder_ = KeyDecoder(keyboard_charset(), std::move(keys));
    terminal_signals::arm_crash_restore(found_modes_, crash_restore_bytes());
    std::atexit(close);
    cbreak();
    noecho();
    nonl();
    // Keys come as the bytes the terminal sends; the decoder knows them all,
    // the sequences this terminal's description does not list included.
    keypad(stdscr, FALSE);
    nodelay(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    curs_set(1);
    // No flow control: Ctrl-S would freeze the screen while keys go on being
    // taken. And no flush on a signal character: one typed while the
    // program is busy (drawing, saving) would throw away the keys typed
    // before it, still waiting to be read. curses keeps this as the
    // program's mode (after a suspend too), and endwin gives back the modes
    // found.
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_iflag &= static_cast<tcflag_t>(~IXON);
        modes.c_lflag |= NOFLSH;
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
        def_prog_mode();
    }
    shown_valid_ = false;
    return std::nullopt;
}

void CursesTerminal::close()
{
    if (active_ != nullptr) active_->release();
}

void CursesTerminal::release()
{
    if (active_ != this) return;
    active_ = nullptr;
    terminal_signals::disarm_crash_restore();
    endwin();
    delscreen(term_screen_);
    term_screen_ = nullptr;
}

bool CursesTerminal::signal_pending() { return terminal_signals::pending() != 0; }

Key CursesTerminal::read_key(const Screen& screen)
{
    // A signal wins over keys typed ahead.
    terminal_signals::throw_if_pending();
    for (;;) {
        while (pending_keys_.empty()) {
            draw(screen);
            wait_for_keys();
        }
        const Key key = pending_keys_.front();
        pending_keys_.pop_front();
        // The signal characters typed alone do what their signals do.
        if (key.kind == KeyKind::interrupt) throw Interrupted{SIGINT};
        if (key.kind == KeyKind::quit) throw Interrupted{SIGQUIT};
        if (key.kind == KeyKind::suspend) {
            // The whole job, as the terminal's own Ctrl-Z would stop it.
            if (job_control()) {
                suspend();
            } else {
                beep();
            }
            continue;
        }
        if (key.kind != KeyKind::redraw) return key;
        // Ctrl-L: what the terminal shows is thrown away and drawn anew,
        // the cursor's visibility too, whatever hid it meanwhile.
        shown_valid_ = false;
        too_small_shown_ = false;
        curs_set(0);
        curs_set(1);
        draw(screen);
    }
}

void CursesTerminal::bell() { beep(); }

void CursesTerminal::show(const Screen& screen)
{
    // No signal is taken here: what follows is the case's save, which an
    // ending signal must not cut off (the next key's wait takes it).
    draw(screen);
    // Until the terminal has it: what follows may hold the disk for a
    // while, and a flush to the disk holds back the kernel's delivery of
    // a pseudo-terminal's output until it ends. A moment's sleep lets the
    // delivery run first; the user sees nothing of it, the response being
    // on the screen already.
    tcdrain(STDOUT_FILENO);
    constexpr timespec moment{0, 1'000'000};
    nanosleep(&moment, nullptr);
}

void CursesTerminal::pause(const Screen& screen, std::chrono::milliseconds length)
{
    terminal_signals::throw_if_pending();
    draw(screen);
    // Keys typed meanwhile stay in the terminal's queue for the next entry.
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + length;
    for (;;) {
        terminal_signals::throw_if_pending();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
        if (left <= 0) return;
        pollfd fd{terminal_signals::wake_fd(), POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left)) > 0) terminal_signals::drain_wake();
    }
}

}  // namespace tbeam
