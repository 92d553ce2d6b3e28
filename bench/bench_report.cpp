// Microseconds to make a report in each of its forms, for the typical case:
// the dot-matrix bytes, and the page (layout and PDF file).
#include "report/report.h"
#include "report/report_page.h"

#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();
