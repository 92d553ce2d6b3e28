// The verification: materials by their names, the limits of each method
// worked out by hand, the ratios, the verdicts and every refusal.
#include "analysis/verification.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tbeam {
namespace {

// Builds the rectangular test record that most cases share, varying only moment, shear, top steel
// and modular ratio. A steel_compr of 0 gives a section with no top steel, which the
// non-assessable case relies on.
CaseRecord section(float moment, float shear, float steel_compr = 1, float n = 15)
{
    CaseRecord r;
    // The order follows the item indices from 0 up to item::shear, so the shear must stay last. An
    // index added or moved before item::shear would shift these figures or make the loop read past
    // the array.
    const float values[] = {moment, 18, 2, 10, 40, 4, steel_compr, 3, shear};
    for (int i = 0; i <= item::shear; ++i) r.set(i, values[i]);
    // Set on its own because the loop stops at item::shear.
    r.set(item::modular_ratio, n);
    return r;
}

struct LimitCase {
    // Becomes the suffix of the gtest name through the lambda given to INSTANTIATE_TEST_SUITE_P,
    // so it must be unique within its table and hold no spaces or punctuation.
    std::string name;
    VerificationRequest request;
    // The normalised text expected back, not the request as typed: "ta", "Rck 300", "feb38k" must
    // come out as "TA Rck300 FeB38k", and a steel named for SLE-QP is dropped.
    std::string applied;
    // By hand, kg/cm2 (NaN: none).
    double concrete, steel, tau_c0, tau_c1;
    // Found by gtest through argument-dependent lookup, so a failure prints the case name instead
    // of the raw bytes of the struct.
    friend void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }
};

class Limits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limits, AreThoseOfTheMethodAndItsMaterials)
{
    const LimitCase& c = GetParam();
    const Resolved r = resolve(c.request);
    // ASSERT rather than EXPECT: the lines below dereference the verification, so a refused
    // request has to end the test here, showing its reason.
    ASSERT_TRUE(r.verification) << r.reason;
    EXPECT_EQ(r.verification->applied(), c.applied);
    // The same section serves every row, so the limits that differ between rows come from the
    // request alone.
    const Judgement j = judge(*r.verification, check(section(30000, 900)));
    // The braced list compiles only while all four pairs have the same type, so the limits must
    // share one type among themselves.
    for (const auto& [got, hand] : {std::pair{j.concrete_limit, c.concrete}, std::pair{j.steel_limit, c.steel},
                                    std::pair{j.tau_c0, c.tau_c0}, std::pair{j.tau_c1, c.tau_c1}}) {
        // NaN compares unequal even to itself, so a limit that does not apply needs its own check;
        // EXPECT_EQ would fail on it.
        if (std::isnan(hand)) {
            EXPECT_TRUE(std::isnan(got)) << got;
        } else {
            // The hand figure is worked in double, narrowed to float and compared with no
            // tolerance. For Rck250, tau_c0 is 4 + 100/75 = 5.3333 and must match to the last bit.
            EXPECT_EQ(got, static_cast<float>(hand)) << hand;
        }
    }
}

constexpr double nd = NAN;
// Needed only where a strength is given in N/mm2. C25/30 under TA uses its second number, 30 * k =
// 305.9, giving 60 + 155.9/4 = 98.98, while SLE-RARA uses the first, 0.6 * 25 * k = 152.96. An Rck
// figure is already in kg/cm2 and takes no factor.
constexpr double k = 10.1971621;  // kg/cm2 in a N/mm2

INSTANTIATE_TEST_SUITE_P(
    Verification, Limits,
    ::testing::Values(
        // Allowable stresses: 60 + (Rck-150)/4, 4 + (Rck-150)/75, 14 + (Rck-150)/35.
        LimitCase{"TaRck250FeB44k", {"TA", "Rck250", "FeB44k"}, "TA Rck250 FeB44k", 85.0, 2600, 4 + 100.0 / 75, 14 + 100.0 / 35},
        LimitCase{"TaRck300FeB38kWrittenApart", {"ta", "Rck 300", "feb38k"}, "TA Rck300 FeB38k", 97.5, 2200, 6.0,
                  14 + 150.0 / 35},
        LimitCase{"TaOfAnNtcClass", {"TA", "C25/30", "FeB32k"}, "TA C25/30 FeB32k", 60 + (30 * k - 150) / 4, 1600,
                  4 + (30 * k - 150) / 75, 14 + (30 * k - 150) / 35},
        // Characteristic: 0.60 fck and 0.80 fyk; fck = 0.83 Rck.
        LimitCase{"RaraC25B450C", {"SLE-RARA", "C25/30", "B450C"}, "SLE-RARA C25/30 B450C", 0.6 * 25 * k, 0.8 * 450 * k, nd, nd},
        LimitCase{"RaraRck250FeB44k", {"SLE-RARA", "Rck250", "FeB44k"}, "SLE-RARA Rck250 FeB44k", 0.6 * 0.83 * 250,
                  0.8 * 430 * k, nd, nd},
        // Quasi-permanent: 0.45 fck, no steel judged.
        LimitCase{"QpC30", {"SLE-QP", "C30/37", ""}, "SLE-QP C30/37", 0.45 * 30 * k, nd, nd, nd},
        LimitCase{"QpRck300WithASteelNamed", {"SLE-QP", "Rck300", "B450A"}, "SLE-QP Rck300", 0.45 * 0.83 * 300, nd, nd, nd}),
    [](const auto& info) { return info.param.name; });

struct VerdictCase {
    std::string name;
    CaseRecord record;
    VerificationRequest request;
    // Exact text, with the failed checks listed in a fixed order. It does not follow from the
    // ratios alone: in ShearReinforcement the shear ratio is 5.508/16.857 = 0.327, well under 1,
    // yet reinforcement is asked for because tau exceeds tau_c0 = 5.333.
    std::string verdict;
    // The ratios by hand: figure / limit; NaN where not judged.
    double concrete, top_steel, bottom_steel, shear;
    friend void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }
};

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdicts, FollowTheRatiosAndTheShearBands)
{
    const VerdictCase& c = GetParam();
    const Resolved r = resolve(c.request);
    ASSERT_TRUE(r.verification) << r.reason;
    const Judgement j = judge(*r.verification, check(c.record));
    EXPECT_EQ(j.verdict_text(), c.verdict);
    // Starts below any possible ratio, so a judged ratio of 0 still replaces it.
    double largest = -1;
    for (const auto& [got, hand] : {std::pair{j.concrete_ratio, c.concrete}, std::pair{j.top_steel_ratio, c.top_steel},
                                    std::pair{j.bottom_steel_ratio, c.bottom_steel}, std::pair{j.shear_ratio, c.shear}}) {
        if (std::isnan(hand)) {
            EXPECT_TRUE(std::isnan(got)) << got;
            continue;
        }
        // The tolerance is relative, in keeping with hand figures of about seven digits. Where the
        // hand ratio is 0, as for the absent top steel, it shrinks to nothing and demands exactly
        // 0.
        EXPECT_NEAR(got, hand, 1e-6 * hand) << hand;
        largest = std::max(largest, hand);
    }
    // One finite ratio is not enough for a utilisation: the non-assessable case has a top steel
    // ratio of 0 and must still give NaN.
    if (c.verdict == "NON VALUTABILE") {
        EXPECT_TRUE(std::isnan(j.utilisation));
    } else {
        // The utilisation is the worst of the judged ratios. In Verified these are 0.172, 0.071,
        // 0.278 and 0.301, so the shear governs.
        EXPECT_NEAR(j.utilisation, largest, 1e-6 * largest);
    }
}

// The typical section's figures: SIGMA cls 16.74599, SIGMA Af' -155.27742,
// SIGMA Af 612.02203, Tau z 5.508197 (T = 900).
INSTANTIATE_TEST_SUITE_P(
    Verification, Verdicts,
    ::testing::Values(
        // tau_c0 = 6 >= 5.508: the concrete carries the shear.
        VerdictCase{"Verified", section(30000, 900), {"TA", "Rck300", "FeB38k"}, "VERIFICATA", 16.74599 / 97.5,
                    155.27742 / 2200, 612.02203 / 2200, 5.508197 / (14 + 150.0 / 35)},
        // tau_c0 = 5.333 < 5.508 <= tau_c1.
        VerdictCase{"ShearReinforcement", section(30000, 900), {"TA", "Rck250", "FeB44k"}, "ARMATURA A TAGLIO",
                    16.74599 / 85, 155.27742 / 2600, 612.02203 / 2600, 5.508197 / (14 + 100.0 / 35)},
        // Ten times the moment: the concrete and the tension steel over.
        VerdictCase{"BendingOverWithShearReinforcement", section(300000, 900), {"TA", "Rck250", "FeB44k"},
                    "NON VERIFICATA: SIGMA cls, SIGMA Af; ARMATURA A TAGLIO", 167.4599 / 85, 1552.7742 / 2600,
                    6120.2203 / 2600, 5.508197 / (14 + 100.0 / 35)},
        // Four times the shear: past tau_c1.
        VerdictCase{"ShearOver", section(30000, 3600), {"TA", "Rck250", "FeB44k"}, "NON VERIFICATA: Tau", 16.74599 / 85,
                    155.27742 / 2600, 612.02203 / 2600, 4 * 5.508197 / (14 + 100.0 / 35)},
        // SLE: no shear judged; |SIGMA Af'| with the steel's limit.
        VerdictCase{"CharacteristicOver", section(600000, 900), {"SLE-RARA", "C25/30", "B450C"},
                    "NON VERIFICATA: SIGMA cls, SIGMA Af", 334.9198 / (0.6 * 25 * k), 3105.5484 / (0.8 * 450 * k),
                    12240.4406 / (0.8 * 450 * k), nd},
        VerdictCase{"QuasiPermanentConcreteOnly", section(30000, 900), {"SLE-QP", "C30/37", ""}, "VERIFICATA",
                    16.74599 / (0.45 * 30 * k), nd, nd, nd},
        // A negative moment on its own figures (the cantilever worked by
        // hand): the top steel in tension, the bottom compressed.
        VerdictCase{"ANegativeMoment",
                    [] {
                        CaseRecord r;
                        // Same order as in section(), written out because that helper fixes the
                        // geometry. The resulting tau of 2.398 lies below tau_c0 = 5.333, so no
                        // shear reinforcement enters the verdict.
                        const float v[] = {-42000, 28, 3, 25, 25, 4, 6.16f, 3.08f, 1500};
                        for (int i = 0; i <= item::shear; ++i) r.set(i, v[i]);
                        r.set(item::modular_ratio, 10);
                        return r;
                    }(),
                    {"TA", "Rck250", "FeB44k"}, "VERIFICATA", 12.727388 / 85, 272.466219 / 2600, 84.444584 / 2600,
                    2.397703 / (14 + 100.0 / 35)},
        // No top steel under a negative moment: nothing to judge.
        VerdictCase{"NotAssessable", section(-30000, 900, 0), {"TA", "Rck250", "FeB44k"}, "NON VALUTABILE", nd, 0, nd, nd}),
    [](const auto& info) { return info.param.name; });

struct RefusalCase {
    VerificationRequest request;
    std::string reason;
};

TEST(Verification, RefusesWhatItCannotApplyAndSaysWhy)
{
    const RefusalCase cases[] = {
        {{"TA", "C26/31", "FeB44k"}, "CLS 'C26/31' sconosciuta"},
        {{"TA", "Rck250", "B500"}, "ACCIAIO 'B500' sconosciuto"},
        {{"SLE-RARA", "", "B450C"}, "manca la classe del calcestruzzo"},
        {{"SLE-QP", "", ""}, "manca la classe del calcestruzzo"},
        {{"TA", "Rck250", ""}, "manca l'acciaio"},
        {{"SLE-RARA", "C25/30", ""}, "manca l'acciaio"},
        {{"TA", "Rck250", "B450C"}, "acciaio B450C: nessuna tensione ammissibile nel DM 14/02/1992"},
        {{"TA", "C25/30", "b450a"}, "acciaio B450A: nessuna tensione ammissibile nel DM 14/02/1992"},
        {{"TA", "Rck149", "FeB44k"}, "Rck minore di 150"},
        {{"TA", "Rck", "FeB44k"}, "CLS 'Rck' sconosciuta"},
        {{"SLV", "Rck250", "FeB44k"}, "VERIFICA 'SLV' sconosciuta"},
    };
    for (const RefusalCase& c : cases) {
        const Resolved r = resolve(c.request);
        EXPECT_FALSE(r.verification) << c.reason;
        EXPECT_EQ(r.reason, c.reason);
        // Row 21's form of every reason fits its 25 columns.
        EXPECT_LE(short_reason(r.reason).size(), short_reason_width) << short_reason(r.reason);
        EXPECT_FALSE(short_reason(r.reason).empty());
    }
    // Each reason's short form, and one not foreseen cut at a word's end.
    const std::pair<std::string, std::string> forms[] = {
        {"CLS 'C26/31' sconosciuta", "CLS sconosciuta"},
        {"ACCIAIO 'B500' sconosciuto", "ACCIAIO sconosciuto"},
        {"manca la classe del calcestruzzo", "manca il calcestruzzo"},
        {"manca l'acciaio", "manca l'acciaio"},
        {"acciaio B450C: nessuna tensione ammissibile nel DM 14/02/1992", "acciaio non ammesso in TA"},
        {"Rck minore di 150", "Rck minore di 150"},
        {"VERIFICA 'SLV' sconosciuta", "VERIFICA sconosciuta"},
        {"una ragione che nessuno ha previsto qui", "una ragione che..."},
    };
    for (const auto& [reason, form] : forms) EXPECT_EQ(short_reason(reason), form) << reason;
    // No method: no verification and nothing wrong, whatever else is named.
    const Resolved none = resolve({"", "C26/31", "B500"});
    EXPECT_FALSE(none.verification);
    EXPECT_EQ(none.reason, "");
}

// Nothing on the side in tension (Af under a positive moment, Af' under a
// negative one): not verified in every method, whatever the figures.
TEST(Verification, ASectionWithNoTensionSteelIsNotVerified)
{
    CaseRecord sagging = section(30000, 900);
    sagging.set(item::steel_tension, 0.0f);
    CaseRecord hogging_bare = section(-30000, 900, 0);
    CaseRecord hogging_steel = section(-30000, 900, 1);
    EXPECT_FALSE(has_tension_steel(sagging));
    EXPECT_FALSE(has_tension_steel(hogging_bare));
    EXPECT_TRUE(has_tension_steel(hogging_steel));
    EXPECT_TRUE(has_tension_steel(section(30000, 900, 0))) << "no top steel, none needed";
    for (const VerificationRequest& request : {VerificationRequest{"TA", "Rck250", "FeB44k"}, VerificationRequest{"SLE-RARA", "C25/30", "B450C"},
                                               VerificationRequest{"SLE-QP", "C25/30", ""}}) {
        for (const CaseRecord& bare : {sagging, hogging_bare}) {
            const Assessment a = assess(request, check(bare), has_tension_steel(bare));
            ASSERT_TRUE(a.judgement) << request.method;
            EXPECT_EQ(a.judgement->verdict, Judgement::Verdict::not_verified) << request.method;
            EXPECT_EQ(a.judgement->verdict_text(), "NON VERIFICATA: armatura tesa assente") << request.method;
        }
    }
}

// TA with the DM's n = 15 only; the NTC's methods with n as given, said in
// what they applied.
TEST(Verification, TaTakesOnlyNFifteenAndTheOthersSayTheirN)
{
    const auto ta = resolve({"TA", "Rck250", "FeB44k"}).verification;
    const auto rara = resolve({"SLE-RARA", "C25/30", "B450C"}).verification;
    const auto qp = resolve({"SLE-QP", "C30/37", ""}).verification;
    ASSERT_TRUE(ta && rara && qp);
    struct Case {
        const Verification* v;
        float n;
        std::string applied, reason;
    };
    for (const Case& c : {Case{&*ta, 15, "TA Rck250 FeB44k", ""}, Case{&*ta, 10, "", "TA con n = 10: il DM vuole n = 15"},
                          Case{&*ta, 12.5f, "", "TA con n = 12.5: il DM vuole n = 15"}, Case{&*rara, 10, "SLE-RARA C25/30 B450C n=10", ""},
                          Case{&*qp, 10, "SLE-QP C30/37 n=10", ""}, Case{&*qp, 15, "SLE-QP C30/37", ""}}) {
        const CaseApplication a = apply_to_case(*c.v, c.n);
        EXPECT_EQ(a.applied, c.applied) << c.n;
        EXPECT_EQ(a.reason, c.reason) << c.n;
    }
    EXPECT_EQ(short_reason("TA con n = 10: il DM vuole n = 15"), "n diverso da 15");
    // Through a case: not applied, no judgement, the reason said.
    const CaseRecord ten = section(30000, 900, 1, 10);
    const Assessment a = assess({"TA", "Rck250", "FeB44k"}, ten, check(ten));
    EXPECT_TRUE(a.asked);
    EXPECT_FALSE(a.judgement);
    EXPECT_EQ(a.reason, "TA con n = 10: il DM vuole n = 15");
    const Assessment b = assess({"SLE-QP", "C30/37", ""}, ten, check(ten));
    ASSERT_TRUE(b.judgement);
    EXPECT_EQ(b.applied, "SLE-QP C30/37 n=10");
}

// A flanged section's slab under 5 cm: the concrete's limit 20 % lower
// under the NTC, 30 % under the DM; a rectangle (B = b), a slab of 5 cm or
// none keep it whole.
TEST(Verification, AThinSlabReducesTheConcretesLimit)
{
    CaseRecord thin = section(30000, 900);  // d 4, B 40, b 10
    EXPECT_EQ(thin_slab_of(thin), 4.0f);
    CaseRecord rectangle = thin;
    rectangle.set(item::flange, 10.0f);
    CaseRecord five = thin;
    five.set(item::slab, 5.0f);
    CaseRecord none = thin;
    none.set(item::slab, 0.0f);
    for (const CaseRecord& whole : {rectangle, five, none}) EXPECT_EQ(thin_slab_of(whole), 0.0f);
    struct Case {
        VerificationRequest request;
        double whole, reduced;  // kg/cm2, by hand
    };
    for (const Case& c : {Case{{"TA", "Rck250", "FeB44k"}, 85.0, 59.5}, Case{{"SLE-RARA", "C25/30", "B450C"}, 152.957432, 122.365945},
                          Case{{"SLE-QP", "C25/30", ""}, 114.718074, 91.774459}}) {
        const Assessment reduced = assess(c.request, thin, check(thin));
        const Assessment kept = assess(c.request, rectangle, check(rectangle));
        ASSERT_TRUE(reduced.judgement && kept.judgement) << c.request.method;
        EXPECT_NEAR(reduced.judgement->concrete_limit, c.reduced, 1e-4) << c.request.method;
        EXPECT_NEAR(kept.judgement->concrete_limit, c.whole, 1e-4) << c.request.method;
        EXPECT_EQ(reduced.judgement->slab_note(), "ridotta: soletta di 4 cm");
        EXPECT_EQ(kept.judgement->thin_slab, 0.0f);
    }
}

TEST(Verification, ARowsOwnNamesWinAndItsEmptyOnesTakeTheRuns)
{
    const VerificationRequest run{"TA", "Rck250", "FeB44k"};
    // The row comes first and the run second, and each field is merged separately. A steel of a
    // single space counts as empty and takes the run's FeB44k.
    EXPECT_EQ(merged({"SLE-RARA", "", " "}, run), (VerificationRequest{"SLE-RARA", "Rck250", "FeB44k"}));
    EXPECT_EQ(merged({"", "C25/30", "FeB38k"}, run), (VerificationRequest{"TA", "C25/30", "FeB38k"}));
    EXPECT_EQ(merged({}, {}), VerificationRequest{});
}

}  // namespace
}  // namespace tbeam
