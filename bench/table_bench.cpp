// The interactive program on a table of cases, from outside and inside:
// a change's time to the whole response (the new results and the next
// prompt) with a table of 1,000 rows against none, the save that follows
// it (in the process, on this disk), start-up with a table of 10,000 rows
// against none, and with 100,000 rows: opening a case and a save, each
// with and without its flushes to the disk, and the program's peak
// memory against the program without a table.
//   table_bench TBEAM DIR
#include "commit/system_calls.h"
#include "figures.h"
#include "pty_session.h"
#include "table/table_file.h"

#include <sys/stat.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

using tbeam::testing::PtySession;
using bench::clock_type;
using bench::median;
using bench::micros;

namespace {

// A building's table, as a spreadsheet exports it; `checked`: every row's
// results already filled, as after a run of the batch mode.
void write_table(const std::string& path, int rows, bool checked = false)
{
    std::ofstream out(path, std::ios::binary);
    out << "TRAVE;Piano;Mf;T;h;h';b;B;d;Af';Af;n;TITOLO;X;SIGMA cls;Tau cls;SIGMA Af';SIGMA Af;Tau z=I/Sn;NOTE\r\n";
    for (int i = 0; i < rows; ++i) {
        out << "B" << i << ";" << i / 50 << ";" << 200 + i % 300 << ";900;18;2;10;40;4;1;3;;"
            << (checked ? "Solaio tipo;5,2379;16,74599;5,0578933;-155,27742;612,02203;5,508197;\r\n" : ";;;;;;;;\r\n");
    }
}

// The calls of a save, its flushes to the disk left out: what the save
// costs the program itself.
class NoFlush : public tbeam::commit::SystemCalls {
public:
    int fsync(int) override { return 0; }
};

// The program's own peak memory so far, in MiB: VmHWM of its memory since
// its exec (the rusage of a child counts the forking parent's too).
double peak_mib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

tbeam::CaseRecord beam(const std::string& identifier, float moment)
{
    tbeam::CaseRecord record;
    record.set_identifier(identifier);
    const float values[] = {moment, 18, 2, 10, 40, 4, 1, 3, 900};
    for (int k = 0; k <= tbeam::item::shear; ++k) record.set(k, values[k]);
    return record;
}

std::vector<std::string> args_for(const std::string& table)
{
    return table.empty() ? std::vector<std::string>{} : std::vector<std::string>{table};
}

// A program with the typical case typed in, at the change menu.
std::unique_ptr<PtySession> typical_session(const char* tbeam, const std::string& table)
{
    auto t = std::make_unique<PtySession>(tbeam, 25, 80, std::vector<std::string>{}, args_for(table));
    t->wait_until([&] { return t->row(23).find("IDENTIFICAZIONE") != std::string::npos; });
    t->type_lines({"T1", "300", "900", "18", "2", "10", "40", "4", "1", "3"});
    t->wait_until([&] { return t->row(23).starts_with(" NUMERO") && t->cursor_col() == 42; });
    return t;
}

// Enter of a new depth to the whole response: the new X on the screen and
// the next prompt with the cursor where the number goes; its save done
// before the next.
double change_time(PtySession& t, const char* value)
{
    t.type_lines({"1"});
    t.wait_until([&] { return t.row(23).starts_with("N."); });
    t.type(value);
    t.wait_until([&] { return t.row(23).find(value) != std::string::npos; });
    t.settle(std::chrono::milliseconds(5));
    const std::string results_before = t.row(7).substr(54);
    const auto start = clock_type::now();
    t.type("\r");
    t.wait_until([&] { return t.row(7).substr(54) != results_before && t.row(23).starts_with(" NUMERO") && t.cursor_col() == 42; });
    const double elapsed = micros(clock_type::now() - start);
    t.settle(std::chrono::milliseconds(5));
    return elapsed;
}

void end_session(PtySession& t)
{
    t.type_lines({"13"});
    t.wait_exit();
}

double startup_time(const char* tbeam, const std::string& table)
{
    const auto start = clock_type::now();
    PtySession t(tbeam, 25, 80, {}, args_for(table));
    t.wait_until([&] { return t.row(23).find("IDENTIFICAZIONE") != std::string::npos && t.cursor_col() == 42; });
    const double elapsed = micros(clock_type::now() - start);
    t.type("\x04");
    t.wait_exit();
    return elapsed;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: table_bench TBEAM DIR\n");
        return 2;
    }
    const std::string dir = argv[2];
    std::filesystem::create_directories(dir);
    const std::string thousand = dir + "/mille.csv", ten_thousand = dir + "/diecimila.csv";

    // Two programs side by side, one on a table, one without, a change in
    // each in turn (alternately 20 and 18), so that the machine's drift
    // touches both alike: the ratio pair by pair.
    std::vector<double> with, without, change_ratios;
    for (int i = 0; i < 4; ++i) {
        write_table(thousand, 1000);
        auto on_table = typical_session(argv[1], thousand);
        auto alone = typical_session(argv[1], "");
        for (int r = 0; r < 20; ++r) {
            const char* value = r % 2 ? "18" : "20";
            with.push_back(change_time(*on_table, value));
            without.push_back(change_time(*alone, value));
            change_ratios.push_back(with.back() / without.back());
        }
        end_session(*on_table);
        end_session(*alone);
    }
    std::printf("change to the whole response: %.0f us with a table of 1,000 rows, %.0f us without "
                "(ratio of medians %.2f, median ratio of %zu pairs %.2f)\n",
                median(with), median(without), median(with) / median(without), change_ratios.size(), median(change_ratios));

    // The save alone, as the program makes it after a change.
    write_table(thousand, 1000);
    std::string error;
    auto table = tbeam::table::TableFile::open(thousand, error);
    if (!table) {
        std::fprintf(stderr, "table_bench: %s\n", error.c_str());
        return 1;
    }
    std::vector<double> saves;
    for (int i = 0; i < 50; ++i) {
        const tbeam::CaseRecord record = beam("B500", 30000.0f + static_cast<float>(i));
        const auto start = clock_type::now();
        table->save(record, tbeam::check(record));
        saves.push_back(micros(clock_type::now() - start));
    }
    table.reset();
    std::printf("save of a case in a table of 1,000 rows (read, rewrite, fsync, rename): median %.0f us, max %.0f us\n",
                median(saves), *std::max_element(saves.begin(), saves.end()));

    // Start-up with the table as the program leaves it, its results filled.
    const std::string large = dir + "/centomila.csv";
    write_table(ten_thousand, 10000, true);
    write_table(large, 100000, true);
    for (const auto& [table_path, rows] : {std::pair{ten_thousand, "10,000"}, std::pair{large, "100,000"}}) {
        std::vector<double> big, none, startup_ratios;
        for (int i = 0; i < 40; ++i) {
            big.push_back(startup_time(argv[1], table_path));
            none.push_back(startup_time(argv[1], ""));
            startup_ratios.push_back(big.back() / none.back());
        }
        std::printf("start-up to the first screen: %.0f us with a table of %s rows, %.0f us without "
                    "(ratio of medians %.2f, median ratio of %zu pairs %.2f)\n",
                    median(big), rows, median(none), median(big) / median(none), startup_ratios.size(), median(startup_ratios));
    }

    // A large building: 100,000 rows, every one checked already.
    struct stat status {};
    stat(large.c_str(), &status);
    const double table_mib = static_cast<double>(status.st_size) / (1024.0 * 1024.0);
    for (const bool flushed : {false, true}) {
        NoFlush no_flush;
        auto store = flushed ? tbeam::table::TableFile::open(large, error) : tbeam::table::TableFile::open(large, error, no_flush);
        if (!store) {
            std::fprintf(stderr, "table_bench: %s\n", error.c_str());
            return 1;
        }
        std::vector<double> opens, large_saves;
        for (int i = 0; i < 20; ++i) {
            // The last row: the whole table read to find it.
            tbeam::CaseRecord found;
            auto start = clock_type::now();
            store->load("B99999", found);
            opens.push_back(micros(clock_type::now() - start) / 1000.0);
            const tbeam::CaseRecord record = beam("B50000", 30000.0f + static_cast<float>(i));
            start = clock_type::now();
            store->save(record, tbeam::check(record));
            large_saves.push_back(micros(clock_type::now() - start) / 1000.0);
        }
        std::printf("100,000 rows (%.1f MiB), %s: opening a case median %.1f ms, a save median %.1f ms (max %.1f)\n", table_mib,
                    flushed ? "with the flushes to the disk" : "without the flushes", median(opens), median(large_saves),
                    *std::max_element(large_saves.begin(), large_saves.end()));
    }

    // The yardstick of a save: one write of the table's bytes to a new file
    // in the same folder, and its flush to the disk.
    {
        std::ifstream in(large, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<double> writes;
        for (int i = 0; i < 20; ++i) {
            const std::string copy = dir + "/copia.csv";
            const auto start = clock_type::now();
            std::FILE* out = std::fopen(copy.c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fflush(out);
            fsync(fileno(out));
            std::fclose(out);
            writes.push_back(micros(clock_type::now() - start) / 1000.0);
            std::filesystem::remove(copy);
        }
        std::printf("one write and flush of the table's %.1f MiB: median %.1f ms\n", table_mib, median(writes));
    }

    // The whole program's peak memory: the case opened, changed once and
    // saved, against the same change with no table.
    std::vector<double> with_table, without_table;
    for (int i = 0; i < 3; ++i) {
        {
            PtySession t(argv[1], 25, 80, {}, {large});
            t.wait_until([&] { return t.row(23).find("IDENTIFICAZIONE") != std::string::npos; });
            t.type_lines({"B99999"});
            t.wait_until([&] { return t.row(23).starts_with(" NUMERO") && t.cursor_col() == 42; });
            change_time(t, "20");
            with_table.push_back(peak_mib(t.pid()));
            end_session(t);
        }
        auto alone = typical_session(argv[1], "");
        change_time(*alone, "20");
        without_table.push_back(peak_mib(alone->pid()));
        end_session(*alone);
    }
    std::printf("peak memory with the table of 100,000 rows: %.1f MiB, without a table %.1f MiB: %.2f times the table's size above\n",
                median(with_table), median(without_table), (median(with_table) - median(without_table)) / table_mib);
    return 0;
}
