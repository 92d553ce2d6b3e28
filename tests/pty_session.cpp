/*
 * Runs a child program on a pseudo-terminal and passes its output to a libvterm emulator, whose
 * screen the tests then query. Bytes move only when pump() runs: it reads the master side, keeps
 * the raw bytes and feeds them to the emulator. The waiting methods call it in a loop, so the
 * screen queries show the state as of the last pump. Emulator replies travel the other way,
 * straight to the master. A status of -1 means the child has not been reaped, which wait_exit()
 * changes and the destructor relies on.
 */
#include "pty_session.h"

#include <vterm.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tbeam::testing {

namespace {

// A template because Props is private to PtySession: the constructor can name it as an argument, a
// free function cannot.
template <typename Props>
int settermprop(VTermProp prop, VTermValue* value, void* user)
{
    auto* props = static_cast<Props*>(user);
    if (prop == VTERM_PROP_ALTSCREEN) props->altscreen = value->boolean;
    if (prop == VTERM_PROP_CURSORVISIBLE) props->cursor_visible = value->boolean;
    return 1;
}

void answer(const char* s, size_t len, void* user)
{
    const int fd = *static_cast<int*>(user);
    [[maybe_unused]] ssize_t n = write(fd, s, len);
}

}  // namespace

PtySession::PtySession(const std::string& program, int rows, int cols, const std::vector<std::string>& env,
                       const std::vector<std::string>& args)
    : rows_(rows), cols_(cols)
{
    // Static because libvterm keeps the pointer to this table beyond the constructor.
    static const VTermScreenCallbacks callbacks = {
        nullptr, nullptr, nullptr, settermprop<Props>, nullptr, nullptr, nullptr, nullptr,
    };
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Without an alternate buffer libvterm would not report the switch, and alternate_screen()
    // would stay false.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_set_callbacks(screen_, &callbacks, &props_);
    vterm_screen_reset(screen_, 1);
    // Answers to the program's queries go back to it.
    vterm_output_set_callback(vt_, answer, &master_);

    std::vector<std::string> environment = env;
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    // The child gets the terminal side as its standard streams and controlling terminal, with the
    // size already set. The reply callback holds the address of master_, so it sees the descriptor
    // stored here.
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
        setenv("TERM", "xterm", 1);
        // Runs after the setenv, so a TERM entry from the caller wins. putenv keeps the pointer it
        // is given, hence the writable copy, which lasts until execv.
        for (auto& e : environment) putenv(e.data());
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
}

PtySession::~PtySession()
{
    // A reaped child is left alone, as its process number may already belong to another process.
    if (pid_ > 0 && status_ == -1) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    vterm_free(vt_);
}

void PtySession::type(std::string_view keys)
{
    while (!keys.empty()) {
        // A write may take only part of the keys; the loop sends the rest. Errors other than an
        // interruption or a full buffer drop what is left.
        const ssize_t n = write(master_, keys.data(), keys.size());
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        keys.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PtySession::type_lines(std::initializer_list<std::string_view> lines)
{
    for (auto line : lines) {
        type(line);
        type("\r");
    }
}

bool PtySession::pump(ms timeout)
{
    pollfd fd{master_, POLLIN, 0};
    // A timeout, an error and the end of the output all give false, so callers cannot tell silence
    // from a closed terminal.
    if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    vterm_input_write(vt_, buffer, static_cast<std::size_t>(n));
    return true;
}

bool PtySession::wait_until(const std::function<bool()>& done, ms timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        const auto left = std::chrono::duration_cast<ms>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Waits in slices of at most 50 ms so that the condition is checked again even in silence;
        // with 30 ms left, the slice is 30.
        if (!pump(std::min(left, ms(50)))) {
            // Nothing to read: the program may have ended.
            if (status_ != -1) return done();
        }
    }
    return true;
}

bool PtySession::wait_for_text(int r, std::string_view text, ms timeout)
{
    return wait_until([&] { return row(r).find(text) != std::string::npos; }, timeout);
}

void PtySession::settle(ms quiet)
{
    // The quiet time starts again after each read, so a program that keeps writing prolongs the
    // wait.
    while (pump(quiet)) {
    }
}

std::string PtySession::row(int r) const
{
    std::string line;
    for (int c = 0; c < cols_; ++c) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{r - 1, c}, &cell);
        const uint32_t ch = cell.chars[0];
        // One character per cell keeps string index c at column c + 1: empty cells become blanks
        // and anything beyond ASCII a question mark.
        line += ch == 0 ? ' ' : (ch < 128 ? static_cast<char>(ch) : '?');
    }
    return line;
}

bool PtySession::reverse(int r, int c) const
{
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
    return cell.attrs.reverse;
}

int PtySession::cursor_row() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

int PtySession::cursor_col() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}

void PtySession::resize(int rows, int cols)
{
    // row() reads cols_ cells, so this must change together with the emulator's size.
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH
}

void PtySession::send_signal(int signo) { kill(pid_, signo); }

int PtySession::wait_exit(ms timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (status_ == -1) {
        int status = 0;
        rusage usage{};
        // WNOHANG returns 0 while the child runs. wait4 also gives its resource usage, where Linux
        // counts peak memory in KiB.
        const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
        if (done == pid_) {
            status_ = status;
            peak_rss_kib_ = usage.ru_maxrss;
            break;
        }
        // The status stays unset on a timeout, so a later call can wait again and the destructor
        // still kills the child.
        if (std::chrono::steady_clock::now() > end) return -1;
        // Reading while waiting keeps the child from blocking on a full terminal buffer before it
        // can exit.
        pump(ms(20));
    }
    // Collects the output that was still unread when the child ended.
    settle(ms(50));
    return status_;
}

// Bypasses output_, so output() and bytes_received() still count only what the program wrote.
void PtySession::damage(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

termios PtySession::fresh_modes()
{
    int master = -1, slave = -1;
    termios t{};
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
        tcgetattr(slave, &t);
        close(slave);
        close(master);
    }
    return t;
}

termios PtySession::modes() const
{
    termios t{};
    // On Linux the master side reports the modes of the terminal side, so this works after the
    // program has ended.
    tcgetattr(master_, &t);
    return t;
}

}  // namespace tbeam::testing
