// Whole-process figures of the batch mode: a table of a million cases to
// /dev/null against the floor program, the peak memory at a million rows
// against a thousand, and the booklet of a thousand cases a page against
// the booklet of one. Median of several runs each, run alternately.
//   batch_bench TBEAM BATCH_FLOOR MAKE_CASES
#include "figures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::median;

struct Figures {
    double seconds;
    long peak_kib;
};

Figures run(const std::vector<std::string>& args, const std::string& out = "/dev/null")
{
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (std::freopen(out.c_str(), "wb", stdout) == nullptr || std::freopen("/dev/null", "wb", stderr) == nullptr) _exit(126);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), usage.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: batch_bench TBEAM BATCH_FLOOR MAKE_CASES\n");
        return 2;
    }
    const std::string tbeam = argv[1], floor = argv[2], make = argv[3];
    const std::string dir = "/tmp/tbeam-batch-bench";
    if (std::system(("mkdir -p " + dir).c_str()) != 0) return 1;
    for (const char* n : {"1", "1000", "10000", "1000000"}) run({make, n}, dir + "/cases-" + n + ".csv");
    run({make, "1000000", "slu"}, dir + "/ultimate-1000000.csv");

    std::vector<double> mine, base;
    long rss_million = 0;
    for (int i = 0; i < 5; ++i) {
        const Figures t = run({tbeam, "--batch", dir + "/cases-1000000.csv"});
        const Figures f = run({floor, dir + "/cases-1000000.csv"});
        mine.push_back(t.seconds);
        base.push_back(f.seconds);
        rss_million = std::max(rss_million, t.peak_kib);
    }
    // A verification on every row against the same run without.
    std::vector<double> judged, plain;
    for (int i = 0; i < 5; ++i) {
        judged.push_back(run({tbeam, "--batch", dir + "/cases-1000000.csv", "--verifica", "TA", "--cls", "Rck250", "--acciaio", "FeB44k"}).seconds);
        plain.push_back(run({tbeam, "--batch", dir + "/cases-1000000.csv"}).seconds);
    }
    std::printf("1,000,000 cases with --verifica TA: %.3f s, without %.3f s (ratio %.2f)\n", median(judged), median(plain),
                median(judged) / median(plain));
    // The ultimate limit state against the characteristic combination's
    // stresses, on the same table with its loads and stirrups.
    std::vector<double> ultimate, characteristic;
    for (int i = 0; i < 5; ++i) {
        const std::string table = dir + "/ultimate-1000000.csv";
        ultimate.push_back(run({tbeam, "--batch", table, "--verifica", "SLU", "--cls", "C25/30", "--acciaio", "B450C"}).seconds);
        characteristic.push_back(run({tbeam, "--batch", table, "--verifica", "SLE-RARA", "--cls", "C25/30", "--acciaio", "B450C"}).seconds);
    }
    std::printf("1,000,000 cases with --verifica SLU: %.3f s, with SLE-RARA %.3f s (ratio %.2f)\n", median(ultimate),
                median(characteristic), median(ultimate) / median(characteristic));
    long rss_thousand = 0;
    for (int i = 0; i < 5; ++i) rss_thousand = std::max(rss_thousand, run({tbeam, "--batch", dir + "/cases-1000.csv"}).peak_kib);
    std::printf("1,000,000 cases to /dev/null: tbeam %.3f s, floor %.3f s (ratio %.2f)\n", median(mine), median(base),
                median(mine) / median(base));
    std::printf("peak RSS: %ld KiB at 1,000,000 rows, %ld KiB at 1,000 (ratio %.2f)\n", rss_million, rss_thousand,
                static_cast<double>(rss_million) / static_cast<double>(rss_thousand));

    // The booklet: what a page costs in a thousand, and in a booklet of one.
    std::vector<double> thousand, thousand_bare, one, one_bare;
    long rss_booklet_1k = 0, rss_booklet_10k = 0;
    for (int i = 0; i < 7; ++i) {
        const Figures b = run({tbeam, "--batch", dir + "/cases-1000.csv", "-o", "/dev/null", "--pdf", dir + "/b1000.pdf"});
        thousand.push_back(b.seconds);
        rss_booklet_1k = std::max(rss_booklet_1k, b.peak_kib);
        thousand_bare.push_back(run({tbeam, "--batch", dir + "/cases-1000.csv", "-o", "/dev/null"}).seconds);
        one.push_back(run({tbeam, "--batch", dir + "/cases-1.csv", "-o", "/dev/null", "--pdf", dir + "/b1.pdf"}).seconds);
        one_bare.push_back(run({tbeam, "--batch", dir + "/cases-1.csv", "-o", "/dev/null"}).seconds);
    }
    for (int i = 0; i < 3; ++i) {
        rss_booklet_10k = std::max(
            rss_booklet_10k, run({tbeam, "--batch", dir + "/cases-10000.csv", "-o", "/dev/null", "--pdf", dir + "/b10000.pdf"}).peak_kib);
    }
    // A booklet of one case has two pages: its summary and its page.
    const double per_page = (median(thousand) - median(thousand_bare)) / 1000.0;
    const double single = (median(one) - median(one_bare)) / 2.0;
    std::printf("booklet: %.1f us a page in 1,000 cases, %.1f us a page in a booklet of one (ratio %.2f)\n", per_page * 1e6,
                single * 1e6, per_page / single);
    std::printf("booklet memory: %ld KiB at 1,000 cases, %ld KiB at 10,000: %.0f bytes a case\n", rss_booklet_1k,
                rss_booklet_10k, static_cast<double>(rss_booklet_10k - rss_booklet_1k) * 1024.0 / 9000.0);
    return 0;
}
