#include "console/curses_terminal.h"

#include <curses.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tbeam {

namespace {

// The smallest terminal the screen fits: row 25 only ever holds what an odd
// item number sends there, so 24 rows will do.
constexpr int min_rows = 24;
constexpr int min_cols = 80;

volatile std::sig_atomic_t pending_signal = 0;
int wake_pipe[2] = {-1, -1};

bool active = false;
SCREEN* term_screen = nullptr;

// What the terminal shows, so that only changed cells are sent.
std::array<Cell, Screen::rows * Screen::cols> shown{};
bool shown_valid = false;
bool too_small_shown = false;

std::deque<Key> pending_keys;

void on_signal(int signo)
{
    pending_signal = signo;
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(wake_pipe[1], &byte, 1);
    errno = saved;
}

void throw_if_signalled()
{
    if (const int signo = pending_signal) throw Interrupted{signo};
}

void install_signal_handlers()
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
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) sigaction(signo, &sa, nullptr);
}

void drain_wake_pipe()
{
    char buffer[64];
    while (read(wake_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

Key translate(int ch)
{
    switch (ch) {
    case KEY_BACKSPACE:
    case 127:
    case 8:
        return {KeyKind::backspace, 0};
    case KEY_ENTER:
    case '\n':
    case '\r':
        return {KeyKind::enter, 0};
    case 4:  // Ctrl-D
        return {KeyKind::end_of_file, 0};
    default:
        if (ch >= 32 && ch <= 126) return {KeyKind::character, static_cast<char>(ch)};
        return {KeyKind::other, 0};
    }
}

void draw(const Screen& screen)
{
    if (LINES < min_rows || COLS < min_cols) {
        if (!too_small_shown) {
            erase();
            // Short lines, so that even a narrow terminal shows them whole.
            mvaddstr(0, 0, "Terminale troppo piccolo:");
            mvaddstr(1, 0, "servono almeno 80 colonne e 24 righe.");
            too_small_shown = true;
            shown_valid = false;
        }
        refresh();
        return;
    }
    if (!shown_valid) {
        erase();
        shown.fill(Cell{});
        too_small_shown = false;
        shown_valid = true;
        clearok(curscr, TRUE);  // a full repaint after a resize or a suspend
    }
    const int rows = LINES < Screen::rows ? LINES : Screen::rows;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= Screen::cols; ++c) {
            const Cell& cell = screen.at(r, c);
            Cell& old = shown[static_cast<std::size_t>((r - 1) * Screen::cols + c - 1)];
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
void wait_for_keys()
{
    for (;;) {
        throw_if_signalled();
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        if (ready < 0 && errno != EINTR) {
            pending_keys.push_back({KeyKind::closed, 0});
            return;
        }
        if (fds[1].revents) drain_wake_pipe();
        throw_if_signalled();

        // curses may hold keys of its own (a resize, the rest of a burst):
        // read everything there is without waiting.
        bool got_any = false;
        for (;;) {
            const int ch = getch();
            if (ch == ERR) break;
            got_any = true;
            if (ch == KEY_RESIZE) {
                shown_valid = false;
                continue;
            }
            pending_keys.push_back(translate(ch));
        }
        if (!pending_keys.empty()) return;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            pending_keys.push_back({KeyKind::closed, 0});
            return;
        }
        // Readable, yet curses found nothing and nothing waits: the input
        // has reached its end.
        int waiting = 0;
        if ((fds[0].revents & POLLIN) && !got_any && ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting == 0) {
            pending_keys.push_back({KeyKind::closed, 0});
            return;
        }
        if (got_any) return;  // only a resize: redraw and wait again
    }
}

}  // namespace

std::optional<std::string> CursesTerminal::open()
{
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        return "tbeam: serve un terminale interattivo (ingresso e uscita)";
    }
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') return "tbeam: tipo di terminale non utilizzabile: TERM non impostato";

    // Before curses starts, so that it leaves these signals to us.
    install_signal_handlers();
    // An unknown type makes newterm fail without touching the terminal.
    term_screen = newterm(type, stdout, stdin);
    if (term_screen == nullptr) return std::string("tbeam: tipo di terminale non utilizzabile: ") + type;
    active = true;
    std::atexit(close);
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    curs_set(1);
    shown_valid = false;
    return std::nullopt;
}

void CursesTerminal::close()
{
    if (!active) return;
    active = false;
    endwin();
    delscreen(term_screen);
    term_screen = nullptr;
}

Key CursesTerminal::read_key(const Screen& screen)
{
    // A signal wins over keys typed ahead.
    throw_if_signalled();
    while (pending_keys.empty()) {
        draw(screen);
        wait_for_keys();
    }
    const Key key = pending_keys.front();
    pending_keys.pop_front();
    return key;
}

void CursesTerminal::bell() { beep(); }

void CursesTerminal::pause(const Screen& screen, std::chrono::milliseconds length)
{
    draw(screen);
    // Keys typed meanwhile stay in the terminal's queue for the next entry.
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + length;
    for (;;) {
        throw_if_signalled();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
        if (left <= 0) return;
        pollfd fd{wake_pipe[0], POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left)) > 0) drain_wake_pipe();
    }
}

}  // namespace tbeam
