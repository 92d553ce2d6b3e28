// Several methods on one case: the names a VERIFICA takes, each method on
// its own moment against the same method alone on that moment, and the
// whole verdict's every shape.
#include "analysis/verification.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tbeam {
namespace {

// Runs VERIFICA strings through methods_of() to see how they are split, then through assess() to
// see how the methods judge one beam. loads() builds the design actions, beam() puts them on a
// fixed section, check() gives the stresses on Mf, and assess() takes names, record and stresses
// together. alone() is the yardstick: one method with its moment written as Mf, which the matching
// part of a combined assessment must equal exactly. The last tests fix the verdict's wording and
// where n is named.
struct ListCase {
    std::string name;
    std::string asked;
    std::vector<Method> methods;
    std::string shown;  // as VERIFICA APPLICATA begins
    std::string reason;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
    // struct's bytes.
    friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
};

class MethodLists : public ::testing::TestWithParam<ListCase> {};

// The vectors are compared in order, so a list comes out as SLE-RARA, SLE-QP, SLU however it was
// typed: 'SLU + sle-rara' gives {rare, slu}, shown as SLU+SLE-RARA. A refused list has no methods
// and nothing shown, just the reason.
TEST_P(MethodLists, AreTakenInAnyOrderEachOnce)
{
    const ListCase& c = GetParam();
    const MethodList list = methods_of(c.asked);
    EXPECT_EQ(list.methods, c.methods);
    EXPECT_EQ(list.asked, c.shown);
    EXPECT_EQ(list.reason, c.reason);
}

constexpr Method ta = Method::allowable_stress, rare = Method::characteristic, qp = Method::quasi_permanent,
                 slu = Method::ultimate;

// NTC stands for three methods, which is why SLU+NTC holds SLU twice and is refused. An empty or
// unknown part refuses the whole string, and the message quotes all of it, not just that part.
INSTANTIATE_TEST_SUITE_P(
    Names, MethodLists,
    ::testing::Values(ListCase{"One", "SLE-QP", {qp}, "SLE-QP", ""},
                      ListCase{"NtcIsTheThree", "ntc", {rare, qp, slu}, "NTC", ""},
                      ListCase{"TheThreeInAnyOrderAreNtc", "SLU+SLE-RARA+SLE-QP", {rare, qp, slu}, "NTC", ""},
                      ListCase{"TwoAsAsked", "SLU + sle-rara", {rare, slu}, "SLU+SLE-RARA", ""},
                      ListCase{"Repeated", "SLU+NTC", {}, "", "SLU ripetuto"},
                      ListCase{"TaWithAnother", "TA+SLE-QP", {}, "", "TA non si combina con altri metodi"},
                      ListCase{"AnEmptyPart", "SLU+", {}, "", "VERIFICA 'SLU+' sconosciuta"},
                      ListCase{"Unknown", "SLU+SLV", {}, "", "VERIFICA 'SLU+SLV' sconosciuta"}),
    [](const auto& info) { return info.param.name; });

// T3 of the README's example: Mf 1250 kg*m; MEd 150 kN*m, VEd 120 kN, two
// legs of 8 mm every 20 cm.
constexpr float kg_per_kn = 1000.0f / 9.80665f;

// The modular ratio is not set here, so it keeps the record's default; a test that needs another n
// sets it afterwards.
CaseRecord beam(DesignActions actions)
{
    CaseRecord r;
    // In item order from the moment to the shear, the moment in kg*cm: 1250 kg*m is 125000. The
    // loop below runs up to item::shear, so the array needs one value for each item up to it.
    const float values[] = {125000, 36, 3, 30, 100, 5, 4.62f, 12.06f, 3200};
    for (int i = 0; i <= item::shear; ++i) r.set(i, values[i]);
    r.set_design_actions(actions);
    return r;
}

DesignActions loads()
{
    DesignActions a;
    // From kN*m to kg*cm: 150 * 101.97 * 100 is about 1,529,600. The shear below is a force and
    // takes no factor 100: 120 kN is about 12,237 kg.
    a.moment = 150 * kg_per_kn * 100;
    a.shear = 120 * kg_per_kn;
    // Both legs together, in cm2: 2 * 3.1416 * 0.8 * 0.8 / 4 = 1.005.
    a.stirrup_area = 1.005f;
    a.stirrup_spacing = 20;
    return a;
}

// The same method alone, the row's Mf being the method's own moment.
Judgement alone(const char* method, float moment)
{
    // With empty design actions a service method finds no moment of its own and judges the Mf set
    // on the next line.
    CaseRecord r = beam({});
    r.set(item::moment, moment);
    const Assessment a = assess({method, "C25/30", "B450C"}, r, check(r));
    EXPECT_TRUE(a.judgement) << a.reason;
    return *a.judgement;
}

TEST(CombinedMethods, EachJudgesItsOwnMomentAsItWouldAlone)
{
    DesignActions a = loads();
    // Both service moments differ from Mf's 125000, so a part that judged Mf instead would not
    // match the method run alone.
    a.characteristic_moment = 90000;   // 900 kg*m
    a.quasi_permanent_moment = 60000;  // 600 kg*m
    const CaseRecord r = beam(a);
    const Assessment all = assess({"NTC", "C25/30", "B450C"}, r, check(r));
    ASSERT_EQ(all.parts.size(), 3u);
    EXPECT_EQ(all.applied, "NTC C25/30 B450C");
    const Judgement rare_alone = alone("SLE-RARA", 90000), qp_alone = alone("SLE-QP", 60000);
    EXPECT_EQ(all.parts[0].method, Method::characteristic);
    EXPECT_FALSE(all.parts[0].on_mf);
    CaseRecord at_rare = beam({});
    at_rare.set(item::moment, 90000);
    // assess() is handed the stresses on Mf, yet this part must carry those of its own 90000
    // kg*cm.
    EXPECT_EQ(all.parts[0].stresses, check(at_rare));
    EXPECT_EQ(all.parts[0].judgement->utilisation, rare_alone.utilisation);
    EXPECT_EQ(all.parts[1].judgement->utilisation, qp_alone.utilisation);
    // SLU alone gets the same record rather than going through alone(), because it takes its
    // moment from the design actions and not from Mf.
    const Assessment slu_alone = assess({"SLU", "C25/30", "B450C"}, r, check(r));
    EXPECT_EQ(all.parts[2].judgement->ultimate->resistance, slu_alone.judgement->ultimate->resistance);
    // The whole: the largest U, here the resistance's 150 / 161.93.
    EXPECT_EQ(all.judgement->utilisation, slu_alone.judgement->utilisation);
    EXPECT_EQ(all.verdict_text(), "VERIFICATA");
}

// loads() sets neither service moment, so SLE-QP falls back on Mf and says so through on_mf.
TEST(CombinedMethods, AServiceMethodWithoutItsOwnColumnJudgesMf)
{
    const CaseRecord r = beam(loads());
    const Assessment all = assess({"SLE-QP+SLU", "C25/30", "B450C"}, r, check(r));
    ASSERT_EQ(all.parts.size(), 2u);
    EXPECT_TRUE(all.parts[0].on_mf);
    EXPECT_EQ(all.parts[0].moment, 125000.0f);
    EXPECT_EQ(all.parts[0].judgement->utilisation, alone("SLE-QP", 125000).utilisation);
    EXPECT_EQ(all.applied, "SLE-QP+SLU C25/30 B450C");
}

struct VerdictCase {
    std::string name;
    std::string methods;
    DesignActions actions;
    std::string verdict;
    friend void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }
};

// An empty argument overwrites what loads() had set, which makes that action truly missing. The
// stirrups stay, and without a third argument SLE-RARA judges Mf.
DesignActions with(std::optional<float> med, std::optional<float> ved, std::optional<float> rara = std::nullopt)
{
    DesignActions a = loads();
    a.moment = med;
    a.shear = ved;
    a.characteristic_moment = rara;
    return a;
}

class CombinedVerdict : public ::testing::TestWithParam<VerdictCase> {};

// Failures come first, in the order of the methods, and a missing action follows after a
// semicolon. With no failure, a missing action still prevents VERIFICATA and gives VERIFICA
// INCOMPLETA.
TEST_P(CombinedVerdict, NamesEachFailureByItsMethodThenWhatIsMissing)
{
    const CaseRecord r = beam(GetParam().actions);
    const Assessment a = assess({GetParam().methods, "C25/30", "B450C"}, r, check(r));
    EXPECT_EQ(a.verdict_text(), GetParam().verdict);
}

// Mf's 1,250 kg*m gives 8.09 kg/cm2 of concrete and 311 of steel; an Mrara
// of 25,000 kg*m twenty times that: 162 over 0.60 fck = 153, and 6,220 over
// 0.80 fyk = 3,671. MEd 170 kN*m is over MRd 161.93.
INSTANTIATE_TEST_SUITE_P(
    Shapes, CombinedVerdict,
    ::testing::Values(VerdictCase{"Verified", "NTC", with(150 * kg_per_kn * 100, 120 * kg_per_kn), "VERIFICATA"},
                      VerdictCase{"NoMEd", "NTC", with(std::nullopt, 120 * kg_per_kn), "VERIFICA INCOMPLETA: manca MEd"},
                      VerdictCase{"NoVEd", "NTC", with(150 * kg_per_kn * 100, std::nullopt), "VERIFICA INCOMPLETA: manca VEd"},
                      VerdictCase{"FailuresByMethod", "NTC", with(170 * kg_per_kn * 100, 120 * kg_per_kn, 2500000),
                                  "NON VERIFICATA: SLE-RARA SIGMA cls, SLE-RARA SIGMA Af, SLU MEd > MRd"},
                      VerdictCase{"FailuresThenMissing", "SLE-RARA+SLU", with(std::nullopt, 120 * kg_per_kn, 2500000),
                                  "NON VERIFICATA: SLE-RARA SIGMA cls, SLE-RARA SIGMA Af; manca MEd"}),
    [](const auto& info) { return info.param.name; });

// The text names n when it is set to 10; the tests above, which leave the default, expect none.
TEST(CombinedMethods, TakeTheServiceMethodsNAndSayIt)
{
    CaseRecord r = beam(loads());
    r.set(item::modular_ratio, 10);
    const Assessment a = assess({"NTC", "C25/30", "B450C"}, r, check(r));
    EXPECT_EQ(a.applied, "NTC C25/30 B450C n=10");
    EXPECT_EQ(part_applied(a, a.parts[0]), "SLE-RARA C25/30 B450C n=10");
    EXPECT_EQ(part_applied(a, a.parts[2]), "SLU C25/30 B450C") << "the resistance takes no n";
    const Assessment refused = assess({"TA+SLU", "Rck250", "FeB44k"}, r, check(r));
    EXPECT_EQ(refused.reason, "TA non si combina con altri metodi");
    EXPECT_EQ(short_reason(refused.reason), "TA da solo");
}

}  // namespace
}  // namespace tbeam
