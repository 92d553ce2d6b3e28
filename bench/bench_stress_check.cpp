// Nanoseconds per stress check, against the same formulas written
// straight-line in one function: the two square roots and the divisions
// are the floor no implementation can go below.
#include "analysis/stress_check.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// One case's figures in the order the positional initialisers below rely on; a field moved here
// silently changes both cases.
struct Section {
    float m, h, hp, b, bf, d, afp, af, t, n;
};

// With these figures p = 18 and q2 = 216, so x = -18 + sqrt(540) = 5.24, below the slab's 4: the
// first root stands. In flange_case the first x is 6.37, less than d = 8, so the second root is
// taken too.
constexpr Section web_case{30000, 18, 2, 10, 40, 4, 1, 3, 900, 15};
constexpr Section flange_case{30000, 25, 2, 10, 40, 8, 1, 3, 900, 15};

tbeam::CaseRecord record_of(const Section& s)
{
    tbeam::CaseRecord r;
    // The position is the item number: slot 9 gets 0, as Section has no figure for it, which puts
    // n at 10.
    const float v[] = {s.m, s.h, s.hp, s.b, s.bf, s.d, s.afp, s.af, s.t, 0, s.n};
    for (int i = 0; i < tbeam::item::count; ++i) r.set(i, v[i]);
    return r;
}

// The bare formulas, no record and no loop: what the check costs at least.
[[gnu::noinline]] tbeam::StressResults bare(const Section& s)
{
    float b = s.b;
    float w = s.bf - b;
    float p = (s.d * w + s.n * (s.af + s.afp)) / b;
    float q2 = (2.0f * s.n * (s.afp * s.hp + s.af * s.h) + s.d * s.d * w) / b;
    float x = -p + std::sqrt(p * p + q2);
    float b0 = b;
    const bool rect = x < s.d;
    // The axis lies in the slab, so the section works as a rectangle of width bf, and w = 0 drops
    // the web terms from the sums below.
    if (rect) {
        b = s.bf;
        w = 0.0f;
        p = (s.n * (s.af + s.afp)) / b;
        q2 = (2.0f * s.n * (s.afp * s.hp + s.af * s.h)) / b;
        x = -p + std::sqrt(p * p + q2);
    }
    const float xd = x - s.d, xh = x - s.hp, hx = s.h - x;
    const float i = (s.bf * (x * x * x) - w * (xd * xd * xd)) / 3.0f + s.n * (s.afp * (xh * xh) + s.af * (hx * hx));
    const float st = (s.bf * (x * x) - w * (xd * xd) + s.afp * xh) * 0.5f;
    float bz = b * i / st;
    // b is bf by now; the factor b0 / b brings the shear width back to the web's, 10 instead of 40
    // in flange_case.
    if (rect) bz = bz * b0 / b;
    const float k = s.m / i;
    const float sc = x * k;
    return {x, sc, s.t / bz, s.afp == 0.0f ? 0.0f : -s.n * xh * sc / x, hx * s.n * k};
}

void BM_Check(benchmark::State& state, Section s)
{
    tbeam::CaseRecord record = record_of(s);
    for (auto _ : state) {
        // Makes the compiler assume the record may have changed, so the check can't be computed
        // once and moved out of the loop.
        benchmark::DoNotOptimize(record);
        tbeam::StressResults r = tbeam::check(record);
        benchmark::DoNotOptimize(r);
    }
}

void BM_BareFormulas(benchmark::State& state, Section s)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(s);
        tbeam::StressResults r = bare(s);
        benchmark::DoNotOptimize(r);
    }
}

BENCHMARK_CAPTURE(BM_Check, web, web_case);
BENCHMARK_CAPTURE(BM_BareFormulas, web, web_case);
BENCHMARK_CAPTURE(BM_Check, flange_fallback, flange_case);
BENCHMARK_CAPTURE(BM_BareFormulas, flange_fallback, flange_case);

}  // namespace

BENCHMARK_MAIN();
