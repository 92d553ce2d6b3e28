// Microseconds to make a report in each of its forms, for the typical case:
// the dot-matrix bytes, and the page (layout and PDF file); and a booklet
// of 1,000 beams varied as make_cases varies them, its time and its bytes a
// page (goals: 75 microseconds and 1.5 KB).
#include "report/booklet.h"
#include "report/report.h"
#include "report/report_page.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

tbeam::CaseRecord typical_case()
{
    tbeam::CaseRecord r;
    r.set_identifier("T1");
    r.set_print_title("Solaio 2");
    const float v[] = {30000, 18, 2, 10, 40, 4, 1, 3, 900};
    for (int i = 0; i <= tbeam::item::shear; ++i) r.set(i, v[i]);
    return r;
}

void BM_RawReport(benchmark::State& state)
{
    const tbeam::CaseRecord r = typical_case();
    const tbeam::StressResults s = tbeam::check(r);
    for (auto _ : state) benchmark::DoNotOptimize(tbeam::build_report(r, s, true));
}
BENCHMARK(BM_RawReport)->Unit(benchmark::kMicrosecond);

void BM_Page(benchmark::State& state)
{
    const tbeam::CaseRecord r = typical_case();
    const tbeam::StressResults s = tbeam::check(r);
    for (auto _ : state) benchmark::DoNotOptimize(tbeam::build_page(r, s, {}, tbeam::Paper::a4));
}
BENCHMARK(BM_Page)->Unit(benchmark::kMicrosecond);

// The beams of make_cases: every kind of section, in the same proportions.
tbeam::CaseRecord building_case(long i)
{
    const long k = i % 97;
    tbeam::CaseRecord r;
    std::string identifier = "T";
    identifier += std::to_string(i);
    r.set_identifier(identifier);
    const float v[] = {static_cast<float>(100 * (200 + k * 13)), static_cast<float>(18 + k % 30), 2,
                       static_cast<float>(10 + k % 20),         static_cast<float>(40 + k % 60), static_cast<float>(4 + k % 9),
                       static_cast<float>(k % 4) + 0.5f,        static_cast<float>(3 + k % 10) + 0.08f,
                       static_cast<float>(800 + k * 7) + 0.5f};
    for (int q = 0; q <= tbeam::item::shear; ++q) r.set(q, v[q]);
    r.set(tbeam::item::modular_ratio, 15);
    return r;
}

void BM_BookletOfABuilding(benchmark::State& state)
{
    constexpr long beams = 1000;
    std::vector<std::pair<tbeam::CaseRecord, tbeam::StressResults>> cases;
    for (long i = 0; i < beams; ++i) {
        tbeam::CaseRecord r = building_case(i);
        const tbeam::StressResults s = tbeam::check(r);
        cases.emplace_back(r, s);
    }
    long bytes = 0;
    double pages = 0;
    for (auto _ : state) {
        std::FILE* out = std::tmpfile();
        {
            tbeam::Booklet booklet(out, tbeam::Paper::a4, "travi.csv");
            tbeam::PageFoot foot;
            foot.date = "02/01/2027";
            booklet.set_foot(foot);
            for (const auto& [r, s] : cases) booklet.add_checked(r, s);
            if (!booklet.finish()) state.SkipWithError("the booklet was not written");
        }
        bytes = std::ftell(out);
        // The page count, from the page tree: a page a beam, the summary's
        // and the program's own.
        std::string file(static_cast<std::size_t>(bytes), '\0');
        std::rewind(out);
        if (std::fread(file.data(), 1, file.size(), out) != file.size()) state.SkipWithError("the booklet was not read back");
        const std::size_t count = file.rfind("/Count ");
        pages = count == std::string::npos ? 1 : std::stod(file.substr(count + 7, 12));
        std::fclose(out);
    }
    state.counters["a_page"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes_a_page"] = static_cast<double>(bytes) / pages;
}
BENCHMARK(BM_BookletOfABuilding)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
