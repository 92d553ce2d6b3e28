// The ultimate limit state: the bending resistance against closed forms of
// the parabola-rectangle and against a numerical model in 40 digits
// (tests/fixtures/ultimate_model.py), the shear resistances worked by hand,
// the minimum stirrups, and what a case's judgement says of them.
#include "analysis/ultimate_limit.h"
#include "analysis/verification.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tbeam {
namespace {

constexpr double fcd25 = 0.85 * 25.0 / 1.5;  // N/mm2, C25/30
constexpr double fyd450 = 450.0 / 1.15;      // B450C
// The parabola-rectangle's resultant over a block x deep, b wide: 17/21
// fcd b x, at 99/238 x from the compressed edge (eps_c2 2 per mille,
// eps_cu 3.5 per mille, exponent 2).
constexpr double block_force = 17.0 / 21.0;
constexpr double block_depth = 99.0 / 238.0;

struct BendingCase {
    std::string name;
    BendingSection section;
    int fck;
    double x;       // mm
    double moment;  // N mm
    friend void PrintTo(const BendingCase& c, std::ostream* os) { *os << c.name; }
};

BendingCase rectangle_in_slab()
{
    // T3 of the example without Af': the neutral axis in the 50 mm slab, the
    // steel yielding, so 17/21 fcd B x = As fyd.
    const double x = 1206.0 * fyd450 / (block_force * fcd25 * 1000.0);
    return {"RectangleInTheSlab", {360, 30, 300, 1000, 50, 1206, 0}, 25, x, 1206.0 * fyd450 * (360.0 - block_depth * x)};
}

BendingCase flange_and_web()
{
    // x >= 7/3 d: the whole slab is past eps_c2, so the flange's overhang
    // carries fcd (B - b) d at d / 2; the web its block.
    const double overhang = fcd25 * 400.0 * 60.0;
    const double x = (2000.0 * fyd450 - overhang) / (block_force * fcd25 * 200.0);
    const double web = block_force * fcd25 * 200.0 * x;
    return {"FlangeAndWeb", {500, 40, 200, 600, 60, 2000, 0}, 25, x, web * (500.0 - block_depth * x) + overhang * (500.0 - 30.0)};
}

BendingCase compression_steel_in_tension()
{
    // x < h': both steels pull, and both yield (strain at h' over 1.96 per mille).
    const double x = 500.0 * fyd450 / (block_force * fcd25 * 1000.0);
    const double concrete = block_force * fcd25 * 1000.0 * x;
    return {"CompressionSteelInTension", {200, 40, 1000, 1000, 0, 300, 200}, 25, x,
            concrete * (200.0 - block_depth * x) - 200.0 * fyd450 * (200.0 - 40.0)};
}

class Bending : public ::testing::TestWithParam<BendingCase> {};

TEST_P(Bending, BalancesWhereAnExactSolutionDoes)
{
    const BendingCase& c = GetParam();
    const UltimateMaterials m = ultimate_materials(c.fck, 450);
    const auto r = bending_resistance(c.section, m, m.fcd);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->x / c.x, 1.0, 1e-5) << r->x;
    EXPECT_NEAR(r->moment / c.moment, 1.0, 1e-5) << r->moment;
    EXPECT_NEAR(r->steel_strain, m.eps_cu * (c.section.depth - r->x) / r->x, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Sections, Bending,
    ::testing::Values(rectangle_in_slab(), flange_and_web(), compression_steel_in_tension(),
                      // From the 40-digit model: T3 of the example, x in the slab, Af'
                      // compressed below its yield.
                      BendingCase{"ExampleT3", {360, 30, 300, 1000, 50, 1206, 462}, 25, 36.2728270065, 161934372.328},
                      // C70/85: eps_c2 2.416, eps_cu 2.656 per mille, exponent 1.437.
                      BendingCase{"HighStrengthConcrete", {500, 40, 300, 300, 0, 2500, 600}, 70, 104.737824895, 451803614.119},
                      // T5 turned over: the web compressed, Af' in tension at 280 mm.
                      BendingCase{"ExampleT5TurnedOver", {280, 30, 250, 250, 0, 616, 308}, 25, 52.1410332614, 61503307.0708}),
    [](const auto& info) { return info.param.name; });

TEST(UltimateMaterials, AreThoseOfTheCode)
{
    const UltimateMaterials c25 = ultimate_materials(25, 450);
    EXPECT_NEAR(c25.fcd, 14.1667, 1e-4);
    EXPECT_NEAR(c25.fyd, 391.304, 1e-3);
    EXPECT_EQ(c25.eps_cu, 0.0035);
    // C70/85 by hand: (0.2)^4 = 0.0016; 20^0.53 = 4.8927.
    const UltimateMaterials c70 = ultimate_materials(70, 450);
    EXPECT_NEAR(c70.eps_c2, 0.0024159, 1e-7);
    EXPECT_NEAR(c70.eps_cu, 0.002656, 1e-9);
    EXPECT_NEAR(c70.exponent, 1.43744, 1e-6);
}

TEST(Bending, HasNoResistanceWithoutTensionSteel)
{
    const UltimateMaterials m = ultimate_materials(25, 450);
    EXPECT_FALSE(bending_resistance({360, 30, 300, 1000, 50, 0, 462}, m, m.fcd));
}

// The README's example (d 360, bw 300, Af 1206, C25/30, B450C), by hand.
TEST(Shear, WithoutStirrupsIsTheConcretesOwn)
{
    const ShearResistance r = shear_resistance({360, 300, 1206, 0, 0}, ultimate_materials(25, 450));
    // k = 1 + sqrt(200/360) = 1.7454; rho = 0.011167; 0.18 k (27.92)^(1/3) / 1.5 = 0.6352 N/mm2.
    EXPECT_NEAR(r.without_stirrups, 68600.0, 60.0);
    EXPECT_EQ(r.resistance, r.without_stirrups);
    EXPECT_FALSE(r.stirrups);
}

TEST(Shear, WithoutStirrupsTakesVminOverALowRatio)
{
    // rho = 100 / (300 * 360): 0.18 k (2.31)^(1/3) / 1.5 = 0.2770 < vmin =
    // 0.035 k^1.5 5 = 0.4035 N/mm2; VRd = 0.4035 * 108000 = 43.58 kN.
    const ShearResistance r = shear_resistance({360, 300, 100, 0, 0}, ultimate_materials(25, 450));
    EXPECT_NEAR(r.without_stirrups, 43580.0, 20.0);
}

struct StirrupCase {
    std::string name;
    double area, spacing;  // mm2, mm
    double cot_theta, steel, concrete;  // by hand, N
    friend void PrintTo(const StirrupCase& c, std::ostream* os) { *os << c.name; }
};

class Stirrups : public ::testing::TestWithParam<StirrupCase> {};

TEST_P(Stirrups, GiveTheLargestResistanceTheStrutAllows)
{
    const StirrupCase& c = GetParam();
    const ShearResistance r = shear_resistance({360, 300, 1206, c.area, c.spacing}, ultimate_materials(25, 450));
    ASSERT_TRUE(r.stirrups);
    EXPECT_NEAR(r.cot_theta, c.cot_theta, 1e-9);
    EXPECT_NEAR(r.steel, c.steel, 0.5);
    EXPECT_NEAR(r.concrete, c.concrete, 0.5);
    EXPECT_EQ(r.resistance, std::min(r.steel, r.concrete));
}

// The strut: 0.9 d bw 0.5 fcd = 688,500 N times cot/(1 + cot^2).
INSTANTIATE_TEST_SUITE_P(
    Bounds, Stirrups,
    ::testing::Values(
        // Two legs of 8 mm every 200 mm: the steel governs at 2.5,
        // VRsd = 0.9 * 360 * 100.5 / 200 * 391.30 * 2.5 = 159,270 N.
        StirrupCase{"TwoLegsOf8At20", 100.5, 200, 2.5, 159270.4, 237413.8},
        // Asw/s so that VRsd = VRcd at cot 2: 324 * 391.30 * a * 2 = 688,500 * 2/5.
        StirrupCase{"WhereTheyMeet", 137700.0 / (324.0 * fyd450), 1, 2.0, 275400.0, 275400.0},
        // So many that the strut governs even at cot 1: VRcd = 344,250 N.
        StirrupCase{"TheStrutAtCot1", 400, 50, 1.0, 0.9 * 360 * 8 * fyd450, 344250.0}),
    [](const auto& info) { return info.param.name; });

struct MinimumCase {
    std::string name;
    double area, spacing;
    bool area_short, count_short, spacing_over;
    friend void PrintTo(const MinimumCase& c, std::ostream* os) { *os << c.name; }
};

class Minimum : public ::testing::TestWithParam<MinimumCase> {};

TEST_P(Minimum, AsksAreaCountAndSpacing)
{
    // b 300: at least 450 mm2/m; d 360: a spacing of at most 288 mm.
    const MinimumCase& c = GetParam();
    const StirrupMinimum m = stirrup_minimum(300, 360, c.area, c.spacing);
    EXPECT_EQ(m.least_area_per_metre, 450.0);
    EXPECT_NEAR(m.largest_spacing, 288.0, 1e-9);
    EXPECT_EQ(m.area_short, c.area_short);
    EXPECT_EQ(m.count_short, c.count_short);
    EXPECT_EQ(m.spacing_over, c.spacing_over);
    EXPECT_EQ(m.broken(), c.area_short || c.count_short || c.spacing_over);
}

INSTANTIATE_TEST_SUITE_P(Rules, Minimum,
                         ::testing::Values(MinimumCase{"TwoLegsOf8At20", 100.5, 200, false, false, false},  // 502.5 mm2/m
                                           MinimumCase{"TwoLegsOf6At20", 56.5, 200, true, false, false},    // 282.5 mm2/m
                                           MinimumCase{"At29", 200, 290, false, false, true},               // 3.45 a metre
                                           MinimumCase{"At35", 200, 350, false, true, true}),              // 2.86 a metre
                         [](const auto& info) { return info.param.name; });

// A case of the README's example, T3, with its loads in the program's units.
CaseRecord example_t3(std::optional<float> med_kgm, std::optional<float> ved_kg, std::optional<float> asw = 1.005f,
                      std::optional<float> s = 20.0f)
{
    CaseRecord r;
    const float values[] = {125000, 36, 3, 30, 100, 5, 4.62f, 12.06f, 3200};
    for (int i = 0; i <= item::shear; ++i) r.set(i, values[i]);
    DesignActions a;
    if (med_kgm) a.moment = *med_kgm * 100.0f;
    a.shear = ved_kg;
    a.stirrup_area = asw;
    a.stirrup_spacing = s;
    r.set_design_actions(a);
    return r;
}

Verification slu()
{
    const Resolved r = resolve({"SLU", "C25/30", "B450C"});
    EXPECT_TRUE(r.verification) << r.reason;
    return *r.verification;
}

// 1 kN*m = 101.97 kg*m; 1 kN = 101.97 kg.
constexpr float kgm_per_knm = 1000.0f / 9.80665f;

TEST(UltimateJudgement, OfTheExampleIsItsHandCalculation)
{
    const Judgement j = judge_ultimate(slu(), example_t3(150 * kgm_per_knm, 120 * kgm_per_knm));
    ASSERT_TRUE(j.ultimate);
    const UltimateJudgement& u = *j.ultimate;
    EXPECT_NEAR(u.resistance / kgm_per_knm, 161.934, 1e-3);
    EXPECT_NEAR(u.x, 3.62728, 1e-5);
    EXPECT_NEAR(u.steel_strain, 3.5 * (360 - 36.2728) / 36.2728, 1e-3);
    EXPECT_NEAR(u.moment_ratio, 150.0 / 161.934, 1e-5);
    EXPECT_NEAR(u.steel / kgm_per_knm, 159.27, 0.01);
    EXPECT_NEAR(u.concrete / kgm_per_knm, 237.41, 0.01);
    EXPECT_EQ(u.cot_theta, 2.5f);
    EXPECT_TRUE(std::isnan(u.without_stirrups));
    EXPECT_NEAR(u.shear_ratio, 120.0 / 159.27, 1e-4);
    EXPECT_NEAR(j.utilisation, 150.0 / 161.934, 1e-5);
    EXPECT_EQ(j.verdict_text(), "VERIFICATA");
}

struct VerdictCase {
    std::string name;
    CaseRecord record;
    std::string verdict;
    friend void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }
};

CaseRecord without_tension_steel()
{
    CaseRecord r = example_t3(150 * kgm_per_knm, 120 * kgm_per_knm);
    r.set(item::steel_tension, 0);
    return r;
}

class UltimateVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(UltimateVerdict, NamesEveryCheckThatFails)
{
    const Judgement j = judge_ultimate(slu(), GetParam().record);
    EXPECT_EQ(j.verdict_text(), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, UltimateVerdict,
    ::testing::Values(VerdictCase{"Holds", example_t3(150 * kgm_per_knm, 120 * kgm_per_knm), "VERIFICATA"},
                      VerdictCase{"NoShearGiven", example_t3(150 * kgm_per_knm, std::nullopt), "VERIFICA INCOMPLETA: manca VEd"},
                      VerdictCase{"MomentOver", example_t3(170 * kgm_per_knm, 120 * kgm_per_knm), "NON VERIFICATA: MEd > MRd"},
                      VerdictCase{"BothOverNoShear", example_t3(170 * kgm_per_knm, std::nullopt, 0.565f, 35),
                                  "NON VERIFICATA: MEd > MRd, staffe minime; manca VEd"},
                      VerdictCase{"ShearOver", example_t3(150 * kgm_per_knm, 160 * kgm_per_knm), "NON VERIFICATA: VEd > VRd"},
                      VerdictCase{"NoStirrupsShearOver", example_t3(150 * kgm_per_knm, 70 * kgm_per_knm, std::nullopt, std::nullopt),
                                  "NON VERIFICATA: VEd > VRd"},
                      VerdictCase{"NoTensionSteel", without_tension_steel(), "NON VERIFICATA: armatura tesa assente"}),
    [](const auto& info) { return info.param.name; });

TEST(UltimateJudgement, WithoutTensionSteelHasNoResistanceNorUtilisation)
{
    const Judgement j = judge_ultimate(slu(), without_tension_steel());
    EXPECT_EQ(j.ultimate->resistance, 0.0f);
    EXPECT_TRUE(std::isnan(j.utilisation));
    EXPECT_TRUE(std::isnan(j.ultimate->x));
}

TEST(UltimateJudgement, WithoutStirrupsSaysTheMinimumIsNotJudged)
{
    const Judgement none = judge_ultimate(slu(), example_t3(150 * kgm_per_knm, 60 * kgm_per_knm, std::nullopt, std::nullopt));
    EXPECT_NEAR(none.ultimate->shear_resistance / kgm_per_knm, 68.6, 0.06);
    EXPECT_EQ(stirrup_note(none), "staffe minime non verificate: mancano Asw e s");
    EXPECT_EQ(none.verdict_text(), "VERIFICATA");
    const Judgement zero = judge_ultimate(slu(), example_t3(150 * kgm_per_knm, 60 * kgm_per_knm, 0.0f, 20.0f));
    EXPECT_EQ(zero.ultimate->shear_resistance, none.ultimate->shear_resistance);
    EXPECT_EQ(stirrup_note(zero), "staffe minime non verificate: Asw = 0");
}

TEST(UltimateJudgement, ReducesTheConcreteOverAThinSlabOnlyUnderAPositiveMoment)
{
    CaseRecord thin = example_t3(100 * kgm_per_knm, 60 * kgm_per_knm);
    thin.set(item::slab, 4);
    const Judgement sagging = judge_ultimate(slu(), thin);
    EXPECT_EQ(sagging.thin_slab, 4.0f);
    EXPECT_NEAR(sagging.ultimate->fcd_bending, 0.8 * fcd25, 1e-5);
    DesignActions a = thin.design_actions();
    a.moment = -*a.moment;
    thin.set_design_actions(a);
    const Judgement hogging = judge_ultimate(slu(), thin);
    EXPECT_EQ(hogging.thin_slab, 0.0f);
    EXPECT_NEAR(hogging.ultimate->fcd_bending, fcd25, 1e-5);
}

TEST(UltimateJudgement, TurnsTheSectionOverForANegativeMoment)
{
    // T5 of the example: Af' 6.16 in tension at H - h' = 28 cm, the web 25 wide.
    CaseRecord t5;
    const float values[] = {-42000, 28, 3, 25, 25, 4, 6.16f, 3.08f, 1500};
    for (int i = 0; i <= item::shear; ++i) t5.set(i, values[i]);
    t5.set_design_actions({-60 * kgm_per_knm * 100.0f, 50 * kgm_per_knm, 1.005f, 20.0f});
    const Judgement j = judge_ultimate(slu(), t5);
    EXPECT_NEAR(j.ultimate->resistance / kgm_per_knm, -61.5033, 1e-4);
    EXPECT_NEAR(j.ultimate->x, 5.21410, 1e-5);
    EXPECT_NEAR(j.ultimate->moment_ratio, 60 / 61.5033, 1e-5);
}

TEST(UltimateJudgement, WantsMEdAndTakesNoN)
{
    CaseRecord r = example_t3(std::nullopt, 100);
    r.set(item::modular_ratio, 10);
    EXPECT_EQ(missing_load(slu(), r), "manca MEd");
    EXPECT_EQ(apply_to_case(slu(), 10).applied, "SLU C25/30 B450C");
    const Resolved sle = resolve({"SLE-RARA", "C25/30", "B450C"});
    EXPECT_EQ(missing_load(*sle.verification, r), "");
}

TEST(UltimateJudgement, NeedsBothMaterials)
{
    EXPECT_EQ(resolve({"SLU", "C25/30", ""}).reason, "manca l'acciaio");
    EXPECT_EQ(resolve({"SLU", "", "B450C"}).reason, "manca la classe del calcestruzzo");
    // Rck: fck = 0.83 Rck, in N/mm2.
    const Resolved rck = resolve({"slu", "Rck300", "FeB44k"});
    ASSERT_TRUE(rck.verification);
    EXPECT_NEAR(rck.verification->concrete.fck_nmm2, 0.83 * 300 * 0.0980665, 1e-12);
    EXPECT_EQ(rck.verification->steel->fyk_nmm2, 430.0);
}

}  // namespace
}  // namespace tbeam
