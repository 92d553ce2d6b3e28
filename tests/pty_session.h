// Runs a program in a pseudo-terminal and keeps what it shows in a libvterm
// screen, so tests read the terminal as a user would see it.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <termios.h>

struct VTerm;
struct VTermScreen;

namespace tbeam::testing {

class PtySession {
public:
    using ms = std::chrono::milliseconds;

    // `env` entries (NAME=value) are added to the environment; TERM is xterm
    // unless given there.
    PtySession(const std::string& program, int rows, int cols, const std::vector<std::string>& env = {},
               const std::vector<std::string>& args = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    void type(std::string_view keys);
    // Each line then Enter (a carriage return, as the terminal sends it).
    void type_lines(std::initializer_list<std::string_view> lines);

    // Reads the program's output until `done` holds or the time runs out.
    bool wait_until(const std::function<bool()>& done, ms timeout = ms(10000));
    bool wait_for_text(int row, std::string_view text, ms timeout = ms(10000));
    // Reads whatever comes within `quiet` of silence.
    void settle(ms quiet = ms(200));

    // Rows and columns count from 1, as on the program's own screen.
    std::string row(int r) const;
    bool reverse(int r, int c) const;
    int cursor_row() const;
    int cursor_col() const;
    bool alternate_screen() const { return props_.altscreen; }
    bool cursor_visible() const { return props_.cursor_visible; }
    int rows() const { return rows_; }

    void resize(int rows, int cols);
    void send_signal(int signo);
    pid_t pid() const { return pid_; }
    // The terminal's side the test holds, to set its modes from outside.
    int master_fd() const { return master_; }

    // Waits for the program to end; returns its wait status, or -1.
    int wait_exit(ms timeout = ms(10000));
    // The terminal modes the program left on its terminal.
    termios modes() const;
    std::size_t bytes_received() const { return output_.size(); }
    // Every byte the program has written to its terminal.
    const std::string& output() const { return output_; }
    // Feeds bytes to the emulator as if they had reached the terminal from
    // elsewhere: the picture is damaged behind the program's back.
    void damage(std::string_view bytes);
    // The modes of a new pseudo-terminal, as the program finds them.
    static termios fresh_modes();
    // Peak resident memory of the program, in KiB, once it has ended.
    long peak_rss_kib() const { return peak_rss_kib_; }

private:
    bool pump(ms timeout);

    // What the program set with escape sequences besides the cells.
    struct Props {
        bool altscreen = false;
        bool cursor_visible = true;
    };

    int master_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    int rows_;
    int cols_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    Props props_;
    std::string output_;
    long peak_rss_kib_ = 0;
};

}  // namespace tbeam::testing
