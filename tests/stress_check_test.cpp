#include "analysis/stress_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace tbeam {
namespace {

struct Section {
    float m, h, hp, b, bf, d, afp, af, t;
};

CaseRecord record_of(const Section& s, float n = 15.0f)
{
    CaseRecord r;
    const float v[] = {s.m, s.h, s.hp, s.b, s.bf, s.d, s.afp, s.af, s.t};
    for (int i = 0; i < 9; ++i) r.set(i, v[i]);
    r.set(item::modular_ratio, n);
    return r;
}

// The worked example of a T-beam: 300 kg*m, neutral axis in the web.
constexpr Section typical{30000, 18, 2, 10, 40, 4, 1, 3, 900};

// ---------------------------------------------------------------------------
// Worked examples, figures as an engineer would check them by hand.

struct WorkedCase {
    std::string name;
    Section s;
    StressResults expected;
    float tolerance;  // relative
    friend void PrintTo(const WorkedCase& c, std::ostream* os) { *os << c.name; }
};

class WorkedExamples : public testing::TestWithParam<WorkedCase> {};

TEST_P(WorkedExamples, GiveTheHandFigures)
{
    const auto& c = GetParam();
    const StressResults r = check(record_of(c.s));
    auto near = [&](float actual, float expected) {
        return std::fabs(actual - expected) <= c.tolerance * std::fabs(expected);
    };
    EXPECT_TRUE(near(r.x, c.expected.x)) << r.x;
    EXPECT_TRUE(near(r.sigma_cls, c.expected.sigma_cls)) << r.sigma_cls;
    EXPECT_TRUE(near(r.tau_cls, c.expected.tau_cls)) << r.tau_cls;
    if (c.expected.sigma_af_prime == 0.0f) {
        EXPECT_EQ(r.sigma_af_prime, 0.0f);
    } else {
        EXPECT_TRUE(near(r.sigma_af_prime, c.expected.sigma_af_prime)) << r.sigma_af_prime;
    }
    EXPECT_TRUE(near(r.sigma_af, c.expected.sigma_af)) << r.sigma_af;
}

INSTANTIATE_TEST_SUITE_P(
    StressCheck, WorkedExamples,
    testing::Values(
        WorkedCase{"NeutralAxisInTheWeb", typical, {5.238f, 16.75f, 5.058f, -155.3f, 612.0f}, 5e-4f},
        WorkedCase{"NeutralAxisInTheFlange",
                   {30000, 25, 2, 10, 40, 8, 1, 3, 900},
                   {6.246f, 9.685f, 3.640f, -98.76f, 436.2f},
                   5e-4f}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A negative moment: the section turned over, worked by hand as a rectangle
// as wide as the web, compressed at the bottom, the top steel in tension.

struct HoggingCase {
    std::string name;
    Section s;
    float n;
    StressResults expected;  // on the layers as they are: Af' the top steel
    friend void PrintTo(const HoggingCase& c, std::ostream* os) { *os << c.name; }
};

class Hogging : public testing::TestWithParam<HoggingCase> {};

TEST_P(Hogging, IsTheSectionTurnedOver)
{
    const auto& c = GetParam();
    const StressResults r = check(record_of(c.s, c.n));
    const StressResults& e = c.expected;
    for (const auto& [actual, expected] : {std::pair{r.x, e.x}, std::pair{r.sigma_cls, e.sigma_cls},
                                          std::pair{r.tau_cls, e.tau_cls}, std::pair{r.sigma_af_prime, e.sigma_af_prime},
                                          std::pair{r.sigma_af, e.sigma_af}, std::pair{r.tau_z, e.tau_z}}) {
        EXPECT_NEAR(actual, expected, 2e-6f * std::fabs(expected) + 1e-6f) << actual;
    }
}

INSTANTIATE_TEST_SUITE_P(
    StressCheck, Hogging,
    testing::Values(
        // The worked example's cantilever: X = 8.91 cm above the bottom edge.
        HoggingCase{"Cantilever",
                    {-42000, 28, 3, 25, 25, 4, 6.16f, 3.08f, 1500},
                    10,
                    {8.914964f, 12.727388f, 2.044724f, 272.466219f, -84.444584f, 2.397703f}},
        // The flange is in tension and takes no part: only the 30 cm web.
        HoggingCase{"FlangeInTension",
                    {-1.5e6f, 46, 4, 30, 100, 12, 10, 5, 10000},
                    15,
                    {15.657072f, 125.808190f, 6.617997f, 3657.186393f, -1405.008999f, 8.127081f}}),
    [](const auto& info) { return info.param.name; });

TEST(StressCheck, ANegativeMomentWithoutTopSteelHasNothingToCarryTheTension)
{
    const StressResults r = check(record_of({-42000, 28, 3, 25, 25, 4, 0, 3.08f, 1500}, 10));
    EXPECT_EQ(r.sigma_af_prime, 0.0f);
    for (const float v : {r.x, r.sigma_cls, r.tau_cls, r.sigma_af, r.tau_z}) EXPECT_FALSE(is_valid(v)) << v;
}

TEST(StressCheck, ANegativeMomentWithoutBottomSteelHasNoCompressedSteel)
{
    const StressResults r = check(record_of({-42000, 28, 3, 25, 25, 4, 6.16f, 0, 1500}, 10));
    EXPECT_EQ(r.sigma_af, 0.0f);
    EXPECT_GT(r.sigma_af_prime, 0.0f);
    EXPECT_TRUE(is_valid(r.x));
}

TEST(StressCheck, AMinusZeroMomentIsNotNegative)
{
    Section s = typical;
    s.m = -0.0f;
    const StressResults r = check(record_of(s));
    s.m = 0.0f;
    EXPECT_EQ(r, check(record_of(s)));
}

// ---------------------------------------------------------------------------
// Exact behaviour at the fallback to the rectangle.

TEST(StressCheck, RectangularBeamGivesTheSameFiguresWithOrWithoutFallback)
{
    // B = b with the neutral axis in the slab: the recomputation repeats the
    // very same arithmetic, so everything but the last bit of tau is equal.
    Section s{30000, 18, 2, 40, 40, 10, 1, 3, 900};
    const StressResults in_slab = check(record_of(s));
    ASSERT_LT(in_slab.x, s.d);
    s.d = 0.0f;  // same rectangle, no fallback possible
    const StressResults plain = check(record_of(s));
    EXPECT_EQ(in_slab.x, plain.x);
    EXPECT_EQ(in_slab.sigma_cls, plain.sigma_cls);
    EXPECT_EQ(in_slab.sigma_af_prime, plain.sigma_af_prime);
    EXPECT_EQ(in_slab.sigma_af, plain.sigma_af);
    EXPECT_NEAR(in_slab.tau_cls, plain.tau_cls, std::fabs(plain.tau_cls) * 2e-7f);
}

TEST(StressCheck, NeutralAxisExactlyAtTheSlabTakesNoFallback)
{
    // A rectangle of width b whose neutral axis is 6: taking d = 6 must keep
    // the T formulas, so a narrow-flange result would show in tau.
    Section s{30000, 18, 2, 10, 10, 0, 1, 3, 900};
    const float x = check(record_of(s)).x;
    s.d = x;
    s.bf = 10.0f;
    const StressResults at_d = check(record_of(s));
    EXPECT_EQ(at_d.x, x);
    // Just above: the fallback happens with B = b and gives the same X.
    s.d = std::nextafter(x, 100.0f);
    EXPECT_EQ(check(record_of(s)).x, x);
}

TEST(StressCheck, NoCompressionSteelHasExactlyZeroStress)
{
    Section s = typical;
    s.afp = 0.0f;
    EXPECT_EQ(check(record_of(s)).sigma_af_prime, 0.0f);
    // Even where X is 0 and dividing by it would give NaN.
    const Section flat{30000, 0, 0, 10, 10, 0, 0, 3, 900};
    const StressResults r = check(record_of(flat));
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.sigma_af_prime, 0.0f);
}

TEST(StressCheck, FallbackLeavesNothingBehind)
{
    const Section flange{30000, 25, 2, 10, 40, 8, 1, 3, 900};
    const StressResults web_first = check(record_of(typical));
    const CaseRecord record = record_of(flange);
    const CaseRecord before = record;
    check(record);
    EXPECT_EQ(record, before);
    EXPECT_EQ(check(record_of(typical)), web_first);
}

// ---------------------------------------------------------------------------
// An independent reference: the equilibrium of the cracked section solved in
// double precision by bisection, the inertia and the lever arm written from
// the geometry of the compressed zone.

struct Reference {
    double x, sigma_cls, tau_cls, sigma_af_prime, sigma_af, tau_z;
};

Reference reference(const Section& s, double n = 15.0)
{
    if (s.m < 0) {
        // Compressed at the bottom: the same solver on the section as it
        // stands turned over, a web alone, the steels' places exchanged.
        Reference r = reference({-s.m, s.h, s.hp, s.b, s.b, 0, s.af, s.afp, s.t}, n);
        std::swap(r.sigma_af, r.sigma_af_prime);
        return r;
    }
    const double bf = s.bf, b = s.b, d = s.d, w = bf - b;
    auto flange_part = [&](double x, int power) {  // overhangs below the slab
        const double below = std::max(0.0, x - d);
        return w * std::pow(below, power);
    };
    // Static moment about the neutral axis: compressed concrete and both
    // steels (n times) must balance the tension steel.
    auto balance = [&](double x) {
        return bf * x * x / 2 - flange_part(x, 2) / 2 + n * s.afp * (x - s.hp) - n * s.af * (s.h - x);
    };
    double lo = 0.0, hi = s.h * 2 + 1;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (balance(mid) > 0 ? hi : lo) = mid;
    }
    const double x = (lo + hi) / 2;
    const double inertia = bf * x * x * x / 3 - flange_part(x, 3) / 3
                           + n * s.afp * (x - s.hp) * (x - s.hp) + n * s.af * (s.h - x) * (s.h - x);
    const double lever_moment = (bf * x * x - flange_part(x, 2) + s.afp * (x - s.hp)) / 2;
    Reference r;
    r.x = x;
    r.sigma_cls = s.m * x / inertia;
    r.tau_cls = s.t * lever_moment / (b * inertia);  // always the web width
    r.sigma_af_prime = s.afp == 0 ? 0.0 : -n * s.m * (x - s.hp) / inertia;
    r.sigma_af = n * s.m * (s.h - x) / inertia;
    // The textbook lever arm: the static moment of the homogenised
    // compressed zone, the compression steel taken n times.
    const double homogenised_moment = (bf * x * x - flange_part(x, 2)) / 2 + n * s.afp * (x - s.hp);
    r.tau_z = s.t * homogenised_moment / (b * inertia);
    return r;
}

struct ReferenceCase {
    std::string name;
    Section s;
    friend void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }
};

class AgainstReference : public testing::TestWithParam<ReferenceCase> {};

TEST_P(AgainstReference, AgreesToSinglePrecision)
{
    const Section& s = GetParam().s;
    const StressResults r = check(record_of(s));
    const Reference ref = reference(s);
    // Stresses are compared on the scale of the largest one, so that a small
    // compression-steel stress near the neutral axis is judged fairly.
    const double scale = std::max({std::fabs(ref.sigma_cls), std::fabs(ref.sigma_af),
                                   std::fabs(ref.sigma_af_prime)});
    constexpr double tol = 2e-5;
    EXPECT_NEAR(r.x, ref.x, tol * ref.x);
    EXPECT_NEAR(r.sigma_cls, ref.sigma_cls, tol * scale);
    EXPECT_NEAR(r.sigma_af_prime, ref.sigma_af_prime, tol * scale);
    EXPECT_NEAR(r.sigma_af, ref.sigma_af, tol * scale);
    EXPECT_NEAR(r.tau_cls, ref.tau_cls, tol * std::fabs(ref.tau_cls));
    EXPECT_NEAR(r.tau_z, ref.tau_z, tol * std::fabs(ref.tau_z));
}

INSTANTIATE_TEST_SUITE_P(
    StressCheck, AgainstReference,
    testing::Values(
        ReferenceCase{"TypicalT", typical},
        ReferenceCase{"FlangeFallback", {30000, 25, 2, 10, 40, 8, 1, 3, 900}},
        ReferenceCase{"WideFlangeThinWeb", {2.5e6f, 60, 3, 8, 250, 5, 4, 30, 12000}},
        ReferenceCase{"DeepWebThinSlab", {5e6f, 120, 4, 30, 80, 1, 0, 40, 50000}},
        ReferenceCase{"TinySection", {2.0f, 1.2f, 0.1f, 0.5f, 1.5f, 0.2f, 0.01f, 0.03f, 3.0f}},
        ReferenceCase{"BridgeGirder", {4.5e8f, 400, 8, 60, 900, 25, 200, 900, 1.5e6f}},
        ReferenceCase{"HeavyCompressionSteel", {80000, 45, 4, 30, 30, 0, 20, 25, 20000}},
        ReferenceCase{"NegativeMoment", {-30000, 18, 2, 10, 40, 4, 1, 3, -900}}),
    [](const auto& info) { return info.param.name; });

// A negative moment with the whole height given (covers unequal): from the
// compressed bottom edge the top steel lies at H - h' and the bottom one at
// H - h, against the reference solved on that section as it stands.
TEST(StressCheck, ANegativeMomentWithItsWholeHeightUsesItsOwnCovers)
{
    const Section s{-30000, 18, 2, 10, 40, 4, 1, 3, -900};
    CaseRecord record = record_of(s);
    record.set_total_height(24.0f);  // 6 cm under the bottom steel, 2 over the top one
    const StressResults r = check(record);
    // As it stands turned over: Af' = 1 in tension 22 cm down, Af = 3
    // compressed 6 cm down, a web 10 cm wide.
    Reference ref = reference({30000, 22, 6, 10, 10, 0, 3, 1, -900});
    std::swap(ref.sigma_af, ref.sigma_af_prime);
    constexpr double tol = 2e-5;
    const double scale = std::max({std::fabs(ref.sigma_cls), std::fabs(ref.sigma_af), std::fabs(ref.sigma_af_prime)});
    EXPECT_NEAR(r.x, ref.x, tol * ref.x);
    EXPECT_NEAR(r.sigma_cls, ref.sigma_cls, tol * scale);
    EXPECT_NEAR(r.sigma_af_prime, ref.sigma_af_prime, tol * scale);
    EXPECT_NEAR(r.sigma_af, ref.sigma_af, tol * scale);
    EXPECT_GT(r.sigma_af_prime, 0.0f) << "the top steel in tension";
    // The equal covers' figures differ: H = h + h' = 20 gives today's.
    CaseRecord equal = record_of(s);
    equal.set_total_height(20.0f);
    EXPECT_EQ(check(equal), check(record_of(s)));
    EXPECT_NE(r.sigma_cls, check(record_of(s)).sigma_cls);
}

// ---------------------------------------------------------------------------
// Properties that catch real faults.

// The two shear stresses differ only by how the compression steel enters
// the static moment: the same without it, the textbook one higher with it.
TEST(StressCheck, TheTextbookShearStressAgreesWithoutCompressionSteelAndExceedsItWith)
{
    for (const Section& s : {typical, Section{30000, 25, 2, 10, 40, 8, 1, 3, 900}}) {
        Section bare = s;
        bare.afp = 0;
        const StressResults without = check(record_of(bare));
        EXPECT_NEAR(without.tau_z, without.tau_cls, 4 * std::numeric_limits<float>::epsilon() * without.tau_cls);
        const StressResults with = check(record_of(s));
        EXPECT_GT(with.tau_z, with.tau_cls * 1.02f);
        EXPECT_LT(with.tau_z, with.tau_cls * 1.25f);
    }
}

TEST(StressCheck, NeutralAxisIsARootOfItsEquation)
{
    for (const Section& s : {typical, Section{30000, 25, 2, 10, 40, 8, 1, 3, 900},
                             Section{2.5e6f, 60, 3, 8, 250, 5, 4, 30, 12000}}) {
        const double x = check(record_of(s)).x;
        const double width = x < s.d ? s.bf : s.b;  // the rectangle after a fallback
        const double w = s.bf - width;
        const double p = (s.d * w + 15.0 * (s.af + s.afp)) / width;
        const double two_q = (2 * 15.0 * (s.afp * s.hp + s.af * s.h) + s.d * s.d * w) / width;
        EXPECT_NEAR(x * x + 2 * p * x - two_q, 0.0, 1e-5 * two_q) << x;
    }
}

TEST(StressCheck, StressesScaleExactlyWithTheMoment)
{
    Section doubled = typical;
    doubled.m *= 2;
    const StressResults one = check(record_of(typical));
    const StressResults two = check(record_of(doubled));
    EXPECT_EQ(two.x, one.x);
    EXPECT_EQ(two.tau_cls, one.tau_cls);
    EXPECT_EQ(two.sigma_cls, 2 * one.sigma_cls);
    EXPECT_EQ(two.sigma_af_prime, 2 * one.sigma_af_prime);
    EXPECT_EQ(two.sigma_af, 2 * one.sigma_af);
}

TEST(StressCheck, ResultsAreContinuousWhereTheFallbackStarts)
{
    // Move the slab thickness across the neutral axis of the rectangle.
    Section s = typical;
    s.d = 0.0f;
    s.b = s.bf;
    const float x_rect = check(record_of(s)).x;
    s = typical;
    s.d = x_rect * (1 - 1e-4f);
    const StressResults below = check(record_of(s));
    ASSERT_GE(below.x, s.d);  // a T-section
    s.d = x_rect * (1 + 1e-4f);
    const StressResults above = check(record_of(s));
    ASSERT_LT(above.x, s.d);  // recomputed as a rectangle
    auto close = [](float a, float b) { return std::fabs(a - b) <= 1e-3f * std::fabs(b); };
    EXPECT_TRUE(close(below.x, above.x)) << below.x << " " << above.x;
    EXPECT_TRUE(close(below.sigma_cls, above.sigma_cls));
    EXPECT_TRUE(close(below.tau_cls, above.tau_cls));
    EXPECT_TRUE(close(below.sigma_af_prime, above.sigma_af_prime));
    EXPECT_TRUE(close(below.sigma_af, above.sigma_af));
}

// ---------------------------------------------------------------------------
// Arithmetic that cannot be carried out gives figures that cannot be shown,
// never a trap.

struct ImpossibleCase {
    std::string name;
    Section s;
    friend void PrintTo(const ImpossibleCase& c, std::ostream* os) { *os << c.name; }
};

class Impossible : public testing::TestWithParam<ImpossibleCase> {};

TEST_P(Impossible, GivesNonFiniteFiguresInsteadOfStopping)
{
    const StressResults r = check(record_of(GetParam().s));
    const bool any_invalid = !is_valid(r.x) || !is_valid(r.sigma_cls) || !is_valid(r.tau_cls)
                             || !is_valid(r.sigma_af_prime) || !is_valid(r.sigma_af);
    EXPECT_TRUE(any_invalid);
}

INSTANTIATE_TEST_SUITE_P(
    StressCheck, Impossible,
    testing::Values(ImpossibleCase{"ZeroWebWidth", {30000, 18, 2, 0, 40, 4, 1, 3, 900}},
                    ImpossibleCase{"NegativeDiscriminant", {30000, -18, 2, 10, 10, 0, 0, 3, 900}},
                    ImpossibleCase{"EmptyCase", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
                    ImpossibleCase{"ZeroDepthWithCompressionSteel", {30000, 0, 0, 10, 10, 0, 1, 3, 900}},
                    ImpossibleCase{"Overflow", {3e38f, 1e-30f, 0, 1e30f, 1e30f, 0, 0, 1e-30f, 0}}),
    [](const auto& info) { return info.param.name; });

TEST(StressCheck, IsValidMeansFinite)
{
    EXPECT_TRUE(is_valid(0.0f));
    EXPECT_TRUE(is_valid(-3.4e38f));
    EXPECT_FALSE(is_valid(std::nanf("")));
    EXPECT_FALSE(is_valid(INFINITY));
    EXPECT_FALSE(is_valid(-INFINITY));
}

}  // namespace
}  // namespace tbeam
