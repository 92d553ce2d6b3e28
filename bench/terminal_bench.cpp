// Whole-program figures through a pseudo-terminal, as a user meets them:
// start-up to the first complete screen against a bare ncurses program,
// each kind of change from its Enter to the updated screen with the bytes
// it sends against the bytes a minimal program needs for the changed
// fields, peak memory, and a report from the Enter of item 11 until the
// local print server has accepted the job.
#include "figures.h"
#include "pty_session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using tbeam::testing::PtySession;
using bench::clock_type;
using bench::median;
using bench::micros;

namespace {

// The visible state of a 25 by 80 screen, character and reverse video for each cell, so that two
// moments can be compared cell by cell.
struct Snapshot {
    std::vector<std::string> rows;
    std::vector<std::vector<bool>> reverse;
};

// The session counts rows and columns from 1, the snapshot from 0: screen row 23 is rows[22].
Snapshot snapshot(const PtySession& t)
{
    Snapshot s;
    for (int r = 1; r <= 25; ++r) {
        s.rows.push_back(t.row(r));
        std::vector<bool> rev;
        for (int c = 1; c <= 80; ++c) rev.push_back(t.reverse(r, c));
        s.reverse.push_back(rev);
    }
    return s;
}

// What a program that knows exactly which cells changed must send: for each
// run of changed cells a cursor address and the characters, a colour switch
// where the run's video changes, and the final cursor address.
std::size_t minimal_bytes(const Snapshot& a, const Snapshot& b, int cursor_row, int cursor_col)
{
    // Both snapshots must hold 25 rows of 80 cells, since the loops index them without a check.
    std::size_t bytes = 0;
    // ESC, '[', ';' and 'H' are the four fixed bytes, the digits come on top: row 23, column 42
    // costs 2 + 2 + 4 = 8.
    auto address = [](int r, int c) { return std::to_string(r).size() + std::to_string(c).size() + 4; };
    for (int r = 0; r < 25; ++r) {
        int c = 0;
        while (c < 80) {
            const bool changed = a.rows[r][c] != b.rows[r][c] || a.reverse[r][c] != b.reverse[r][c];
            if (!changed) {
                ++c;
                continue;
            }
            bytes += address(r + 1, c + 1);
            // Each run starts in normal video and goes back to it at its end, so runs can be
            // priced one by one. Two changed cells in reverse at row 7, column 54 cost 7 + 4 + 2 +
            // 3 = 16 bytes.
            bool video = false;
            while (c < 80 && (a.rows[r][c] != b.rows[r][c] || a.reverse[r][c] != b.reverse[r][c])) {
                if (b.reverse[r][c] != video) {
                    bytes += b.reverse[r][c] ? 4 : 3;  // ESC[7m, ESC[m
                    video = b.reverse[r][c];
                }
                ++bytes;
                ++c;
            }
            if (video) bytes += 3;
        }
    }
    // The cursor's return is counted even when no cell changed, so the result is never 0 and can
    // serve as a divisor.
    return bytes + address(cursor_row, cursor_col);
}

// The text alone isn't enough, because it also stands there while a number is being typed; the
// cursor at column 42 tells that the prompt is waiting with nothing typed after it.
bool at_item_prompt(const PtySession& t)
{
    return t.row(23).starts_with(" NUMERO DELLA GRANDEZZA") && t.cursor_row() == 23 && t.cursor_col() == 42;
}

// Needs a session just started, still at the identifier prompt. The 612 awaited in row 19 is the
// tension steel's stress for this case, so the return means that the results are on the screen,
// not just the prompt.
void type_typical_case(PtySession& t)
{
    t.type_lines({"T1", "300", "900", "18", "2", "10", "40", "4", "1", "3"});
    t.wait_until([&] { return at_item_prompt(t) && t.row(19).find("612") != std::string::npos; });
    t.settle(std::chrono::milliseconds(30));
}

// The two programs take turns within each run, so that a drift of the machine's speed touches both
// medians alike.
void startup(const char* tbeam, const char* bare, int runs)
{
    std::vector<double> t_tbeam, t_bare;
    // Overwritten at each run, so the bytes printed are those of the last one; the peaks below
    // keep the largest instead.
    std::size_t b_tbeam = 0, b_bare = 0;
    long rss_tbeam = 0, rss_tbeam_first = 0, rss_bare = 0;
    for (int i = 0; i < runs; ++i) {
        for (int which = 0; which < 2; ++which) {
            const auto start = clock_type::now();
            PtySession t(which == 0 ? tbeam : bare, 25, 80);
            // One condition serves both programs: the bare one writes the same 41-character prompt
            // from the first column of this row, which leaves its cursor at column 42 too.
            t.wait_until([&] { return t.row(23).find("IDENTIFICAZIONE") != std::string::npos && t.cursor_col() == 42; });
            const double elapsed = micros(clock_type::now() - start);
            // The time is already taken; this pause only lets the last bytes arrive before they
            // are counted.
            t.settle(std::chrono::milliseconds(30));
            (which == 0 ? t_tbeam : t_bare).push_back(elapsed);
            (which == 0 ? b_tbeam : b_bare) = t.bytes_received();
            // tbeam ends at its first screen on odd runs, after a whole case on
            // even ones.
            long* rss = which == 1 ? &rss_bare : i % 2 ? &rss_tbeam_first : &rss_tbeam;
            // The bare program ends at any key, having a single getch().
            if (which == 1) {
                t.type("x");
            } else if (i % 2) {
                t.type("\x04");
            } else {
                type_typical_case(t);
                t.type_lines({"13"});
            }
            // Waited for before the peak is read, so that the figure belongs to a finished run.
            t.wait_exit();
            *rss = std::max(*rss, t.peak_rss_kib());
        }
    }
    std::printf("start-up to first screen: tbeam %.0f us, bare ncurses %.0f us (ratio %.2f)\n", median(t_tbeam),
                median(t_bare), median(t_tbeam) / median(t_bare));
    std::printf("bytes for the first screen: tbeam %zu, bare ncurses %zu (ratio %.2f)\n", b_tbeam, b_bare,
                static_cast<double>(b_tbeam) / static_cast<double>(b_bare));
    std::printf("peak RSS: bare ncurses %ld KiB; tbeam %ld KiB at its first screen (ratio %.2f), "
                "%ld KiB after a whole case (ratio %.2f)\n",
                rss_bare, rss_tbeam_first, static_cast<double>(rss_tbeam_first) / static_cast<double>(rss_bare),
                rss_tbeam, static_cast<double>(rss_tbeam) / static_cast<double>(rss_bare));
}

// One kind of change: the label printed, the item number typed at the menu and the values given to
// it.
struct Change {
    const char* name;
    const char* item;
    std::vector<const char*> values;  // typed in turn, so every change changes something
};

void changes(const char* tbeam, int rounds)
{
    // Each list holds two different values, so the first is a change again when the next round
    // comes. The second puts the typical figure back, as depth 20 and then 18, and the kinds that
    // follow start from the same case.
    const std::vector<Change> kinds{
        {"moment (0)", "0", {"350", "300"}},
        {"depth (1)", "1", {"20", "18"}},
        {"flange (4)", "4", {"60", "40"}},
        {"shear (8)", "8", {"1200", "900"}},
        {"identifier (9)", "9", {"T2", "T1"}},
        {"n (10)", "10", {"10", "15"}},
        {"non-whole (2.4)", "2.4", {"3", "2"}},
    };
    // One session serves all the kinds, so start-up stays out of the figures and every change
    // meets a program already warm.
    PtySession t(tbeam, 25, 80);
    type_typical_case(t);
    std::printf("\n%-18s %12s %12s %10s %10s %8s\n", "change", "median us", "max us", "bytes", "minimal", "ratio");
    for (const Change& k : kinds) {
        std::vector<double> times;
        std::vector<double> ratios;
        std::size_t bytes_sum = 0, minimal_sum = 0;
        int n = 0;
        double worst = 0;
        for (int r = 0; r < rounds; ++r) {
            for (const char* value : k.values) {
                t.type_lines({k.item});
                t.wait_until([&] { return t.cursor_row() == 23 && t.cursor_col() > 20 && !at_item_prompt(t); });
                t.type(value);
                t.wait_until([&] { return t.row(23).find(value) != std::string::npos; });
                // The value's echo must be in before the snapshot and the byte count, or its late
                // bytes would be charged to the response.
                t.settle(std::chrono::milliseconds(5));
                const Snapshot before = snapshot(t);
                const std::size_t bytes_before = t.bytes_received();
                const auto start = clock_type::now();
                t.type("\r");
                t.wait_until([&] { return at_item_prompt(t); });
                const double elapsed = micros(clock_type::now() - start);
                // Bytes that trail after the prompt still count as sent, but the pause stays out
                // of the time.
                t.settle(std::chrono::milliseconds(5));
                const std::size_t sent = t.bytes_received() - bytes_before;
                // Row 23, column 42 is where at_item_prompt() has just found the cursor.
                const std::size_t minimal = minimal_bytes(before, snapshot(t), 23, 42);
                times.push_back(elapsed);
                worst = std::max(worst, elapsed);
                bytes_sum += sent;
                minimal_sum += minimal;
                ++n;
            }
        }
        // The ratio is that of the sums, not a mean of ratios, so changes that send more weigh
        // more. With 10 rounds of two values, n is 20.
        std::printf("%-18s %12.0f %12.0f %10.1f %10.1f %8.2f\n", k.name, median(times), worst,
                    static_cast<double>(bytes_sum) / n, static_cast<double>(minimal_sum) / n,
                    static_cast<double>(bytes_sum) / static_cast<double>(minimal_sum));
    }
    t.type_lines({"13"});
    t.wait_exit();
}

// Enter of item 11 to the job accepted by the server, on one queue; the
// median in microseconds.
double report_times(const char* tbeam, const std::string& dir, const char* queue, const char* form, int runs)
{
    // The print server must be running already, with its socket under dir; the environment given
    // here points the program to it and to the queue.
    PtySession t(tbeam, 25, 80, {"CUPS_SERVER=" + dir + "/full/cups.sock", std::string("PRINTER=") + queue});
    type_typical_case(t);
    t.type_lines({"11", "Solaio 2"});  // the first report carries the title
    // The report with the title ends here, before the clock is first started, so the times are
    // those of untitled reports only.
    t.wait_until([&] { return at_item_prompt(t); });
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        t.type("11");
        // The number is on the screen before the clock starts, so its typing and echo aren't
        // timed.
        t.wait_until([&] { return t.row(23).find("11") != std::string::npos; });
        const auto start = clock_type::now();
        t.type("\r");
        // The typed 11 must be gone from the row as well, which shows that the prompt was written
        // afresh after the report.
        t.wait_until([&] { return at_item_prompt(t) && t.row(23).find("11") == std::string::npos; });
        times.push_back(micros(clock_type::now() - start));
    }
    t.type_lines({"13"});
    t.wait_exit();
    std::printf("report (%s, queue %s), Enter of item 11 to job accepted by the local server: "
                "median %.0f us, max %.0f us\n",
                form, queue, median(times), *std::max_element(times.begin(), times.end()));
    return median(times);
}

void printing(const char* tbeam, const char* server_script, int runs)
{
    const std::string dir = "/tmp/tbeam-bench-cups";
    // Without a server there is nothing to measure, so the function gives up here; the figures
    // printed earlier stand.
    if (std::system((std::string(server_script) + " start " + dir).c_str()) != 0) {
        std::printf("\nprinting: the print server did not start\n");
        return;
    }
    std::printf("\n");
    const double raw = report_times(tbeam, dir, "tbeam-test", "raw", runs);
    const double page = report_times(tbeam, dir, "tbeam-pdf", "page", runs);
    std::printf("page against raw: ratio %.2f\n", page / raw);
    std::vector<std::uintmax_t> raw_sizes, page_sizes;
    for (const auto& f : std::filesystem::directory_iterator(dir + "/full/spool")) {
        // In the CUPS spool the files with a job's data begin with d, those with its attributes
        // with c.
        if (!f.path().filename().string().starts_with("d")) continue;
        std::ifstream in(f.path(), std::ios::binary);
        // Five zeroed bytes for four read: the text stays terminated even if the file is shorter.
        char head[5] = {};
        in.read(head, 4);
        (std::string(head) == "%PDF" ? page_sizes : raw_sizes).push_back(f.file_size());
    }
    // Sorted by size, the job with the title comes last, its extra line making it the largest, and
    // an untitled one first: hence back() and front() below.
    for (auto* sizes : {&raw_sizes, &page_sizes}) std::sort(sizes->begin(), sizes->end());
    // front() and back() are undefined on an empty vector, so both forms must have left a job.
    if (!raw_sizes.empty() && !page_sizes.empty()) {
        std::printf("job size: raw %ju bytes with the title line, %ju without; page %ju bytes with the title, "
                    "%ju without (%zu jobs)\n",
                    raw_sizes.back(), raw_sizes.front(), page_sizes.back(), page_sizes.front(),
                    raw_sizes.size() + page_sizes.size());
    }
    // Comes after the spool has been read. The status is taken but not used, since the figures are
    // already printed.
    [[maybe_unused]] int rc = std::system((std::string(server_script) + " stop " + dir).c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: terminal_bench TBEAM BARE_SCREEN PRINT_SERVER_SCRIPT\n");
        return 2;
    }
    // Twenty runs here give ten peaks at the first screen and ten after a whole case.
    startup(argv[1], argv[2], 20);
    changes(argv[1], 10);
    printing(argv[1], argv[3], 20);
    return 0;
}
