// The check's figures judged against the code the engineer names: the
// materials from their names, the limits of a method, and the verdict.
// Pure: no screen, no table, no paper.
//
//   VerificationRequest (names as typed, the run's under the row's)
//     -> resolve() -> Verification (method, concrete, steel) or a reason
//     -> judge(verification, results) -> Judgement (limits, ratios, verdict)
#pragma once

#include "analysis/case_record.h"
#include "analysis/stress_check.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tbeam {

// 1 N/mm2 in kg/cm2.
inline constexpr double kgcm2_per_nmm2 = 10.1971621;

enum class Method {
    allowable_stress,  // "TA": DM 14 febbraio 1992
    characteristic,    // "SLE-RARA": NTC 2018, characteristic combination
    quasi_permanent,   // "SLE-QP": NTC 2018, quasi-permanent combination
    ultimate,          // "SLU": NTC 2018, resistance in bending and shear
};

struct Concrete {
    std::string name;  // as written back: "C25/30", "Rck250"
    double rck;        // kg/cm2
    double fck;        // kg/cm2
    double fck_nmm2;   // N/mm2, as the ultimate limit state works in it
};

struct Steel {
    std::string name;  // "B450C", "FeB44k"...
    double fyk;        // kg/cm2
    double allowable;  // kg/cm2; 0 where the DM of 1992 gives none
    double fyk_nmm2;   // N/mm2
};

struct Verification {
    Method method;
    Concrete concrete;
    std::optional<Steel> steel;  // none where the method judges no steel
    // As applied: "TA Rck250 FeB44k", "SLE-QP C25/30".
    std::string applied() const;
};

// The row's names, each empty one taking the run's.
VerificationRequest merged(const VerificationRequest& row, const VerificationRequest& run);

// The verification a request asks for: none when it names no method; a
// reason when it cannot be made ("CLS 'C26/31' sconosciuta", "manca
// l'acciaio"...).
struct Resolved {
    std::optional<Verification> verification;
    std::string reason;
};
Resolved resolve(const VerificationRequest& request);
// The first name of a request that names nothing known, method or not:
// its reason, empty when every name given is known.
std::string unknown_name(const VerificationRequest& request);

// "--cls senza --verifica" (or --acciaio) where the command line names
// materials and no method, which nothing would then judge; empty
// otherwise. A table's VERIFICA column may ask one, so the table's forms
// ask this once its header is read.
std::string materials_without_method(const VerificationRequest& run);

// A reason in at most 25 characters, as row 21 of the screen has room for
// it: "CLS sconosciuta" for "CLS 'C26/31' sconosciuta". The whole reason
// goes to the NOTE, the page and standard error.
inline constexpr std::size_t short_reason_width = 25;
std::string short_reason(std::string_view reason);

// The method a name asks for, whatever its letters' case; none for a name
// no method has.
std::optional<Method> method_named(std::string_view name);
// A method's name as written back: "SLE-RARA".
std::string_view method_name(Method method);

// The methods a VERIFICA names: one, or several joined by '+' in any
// order, each once ("SLU+SLE-RARA"); NTC for SLU+SLE-RARA+SLE-QP. In the
// order TA, SLE-RARA, SLE-QP, SLU, with the names as asked; or why they
// cannot be ("VERIFICA 'SLV' sconosciuta", "TA non si combina con altri
// metodi", "SLU ripetuto").
struct MethodList {
    std::vector<Method> methods;
    std::string asked;  // "NTC", or the list as asked in the program's spelling
    std::string reason;
};
MethodList methods_of(std::string_view names);
inline constexpr std::string_view ta_alone = "TA non si combina con altri metodi";

// The verifications a request asks for, one a method, on the same
// materials; what they apply together ("NTC C25/30 B450C", or one's own
// applied()); or the reason they cannot be made. None asked where the
// request names no method.
struct Plan {
    std::vector<Verification> verifications;
    std::string applied;
    std::string reason;
    bool asked() const { return !verifications.empty() || !reason.empty(); }
};
Plan plan_of(const VerificationRequest& request);


// The names each kind takes, for a message; the steels the DM of 1992
// gives allowable stresses for.
std::string allowable_stress_steels();
std::string accepted_methods();
std::string accepted_concretes();
std::string accepted_steels();

// What the ultimate limit state found of a case, in the program's units
// (moments kg*m, forces kg, lengths cm, areas cm2) and the strengths in
// N/mm2 as the code gives them; NaN where not computed.
struct UltimateJudgement {
    float fcd;          // the materials' design strengths
    float fyd;
    float fcd_bending;  // the compressed zone's: 0.80 fcd over a thin slab
    bool negative;      // MEd < 0: the section turned over
    float effective_depth;
    float moment;       // MEd
    float resistance;   // MRd, signed as MEd; 0 without tension steel
    float x;            // from the compressed edge
    float x_ratio;      // x / effective depth
    float steel_strain; // the tension steel's at failure, per mille
    float moment_ratio; // |MEd| / MRd
    bool has_shear;     // a VEd given
    float shear;        // |VEd|
    float without_stirrups;  // VRd,c, where there are no stirrups
    float steel;        // VRsd, VRcd and cot theta, where there are
    float concrete;
    float cot_theta;
    float shear_resistance;  // VRd
    float shear_ratio;  // |VEd| / VRd
    // Asw and s as given, where given; the stirrups there are where Asw > 0.
    bool stirrups_given;
    bool stirrups;
    float stirrup_area;
    float stirrup_spacing;
    // §4.1.6.1.1's three rules, judged where there are stirrups.
    float area_per_metre;        // cm2/m
    float least_area_per_metre;  // cm2/m
    float per_metre;
    float largest_spacing;  // cm
    bool area_short, count_short, spacing_over;
    bool moment_over, shear_over;
    bool minimum_broken() const { return stirrups && (area_short || count_short || spacing_over); }
};

struct Judgement {
    enum class Verdict { verified, shear_reinforcement, not_verified, not_assessable, incomplete };

    // kg/cm2; NaN where the method has no such limit.
    float concrete_limit;
    float steel_limit;
    float tau_c0;
    float tau_c1;
    // Figure / limit; NaN where not judged (or not computable). The shear's
    // is tau / tau_c1.
    float concrete_ratio;
    float top_steel_ratio;
    float bottom_steel_ratio;
    float shear_ratio;
    float tau;  // the shear stress judged, |Tau z=I/Sn|; NaN unless TA
    float utilisation;  // the largest ratio judged
    Verdict verdict;
    // Over their limits, for NON VERIFICATA.
    bool concrete_over, top_steel_over, bottom_steel_over, shear_over;
    bool shear_band;  // tau_c0 < tau <= tau_c1
    bool no_tension_steel = false;  // nothing on the side in tension: not verified
    // The slab's thickness where it reduced the concrete's limit; 0 where not.
    float thin_slab = 0.0f;
    // "ridotta: soletta di 4 cm".
    std::string slab_note() const;
    // The ultimate limit state's figures, where that was the method.
    std::optional<UltimateJudgement> ultimate;

    // "VERIFICATA", "ARMATURA A TAGLIO", "NON VERIFICATA: SIGMA cls, Tau;
    // ARMATURA A TAGLIO", "NON VALUTABILE".
    std::string verdict_text() const;
    // The checks that fail, in their order ("SIGMA cls", "MEd > MRd").
    std::vector<std::string_view> failed_checks() const;
};

// `tension_steel`: whether the side in tension has steel; a section
// without is not verified, whatever its figures.
// `thin_slab`: the slab's thickness where, under 5 cm in a flanged section,
// it reduces the concrete's limit (thin_slab_of); 0 where it does not.
Judgement judge(const Verification& verification, const StressResults& results, bool tension_steel = true,
                float thin_slab = 0.0f);
float thin_slab_of(const CaseRecord& record);
// The ultimate limit state of a case (the method SLU): its section's
// resistance to its own MEd and VEd, its stirrups against the minimum.
Judgement judge_ultimate(const Verification& verification, const CaseRecord& record);
// A case judged by any method: the stresses for the service checks, the
// section's resistance for SLU.
Judgement judge_case(const Verification& verification, const CaseRecord& record, const StressResults& results);
// Why a case cannot be judged by the method for want of a load of its own
// ("manca MEd" for SLU); empty where it can.
std::string missing_load(const Verification& verification, const CaseRecord& record);
// "staffe minime non verificate: mancano Asw e s" where an SLU judged no
// stirrups; empty otherwise.
std::string stirrup_note(const Judgement& judgement);
// Whether the side a case's moment stretches has steel: Af under a positive
// moment, Af' under a negative one.
bool has_tension_steel(const CaseRecord& record);

// What the outputs show of a case's verification: none asked (`asked`
// false), the reason it cannot be applied, or what it applied and its
// judgement.
// One method's part of a case's assessment: its own judgement, or what it
// lacks ("manca MEd"); the stresses it judged and the moment they are of
// (kg*cm), and whether that is Mf for want of the method's own column.
struct MethodPart {
    Method method;
    std::optional<Judgement> judgement;
    std::string missing;
    StressResults stresses;
    float moment = 0.0f;
    bool on_mf = true;
};

struct Assessment {
    bool asked = false;
    std::string reason;
    std::string applied;
    // The whole verdict: one method's own; of several, the largest U and
    // the verdict of them all.
    std::optional<Judgement> judgement;
    // Each method's, in the order TA, SLE-RARA, SLE-QP, SLU; one for one
    // method.
    std::vector<MethodPart> parts;

    bool combined() const { return parts.size() > 1; }
    // ESITO: one method's verdict_text(); of several, the failed checks
    // each named by its method ("NON VERIFICATA: SLE-QP SIGMA cls, SLU MEd
    // > MRd; manca VEd"), else what is missing ("VERIFICA INCOMPLETA: manca
    // MEd"), else VERIFICATA.
    std::string verdict_text() const;
};
// What one method of an assessment applied: its name and the materials
// ("SLE-QP C25/30 B450C").
std::string part_applied(const Assessment& assessment, const MethodPart& part);
Assessment assess(const VerificationRequest& request, const StressResults& results, bool tension_steel = true);
// A case judged by a plan, into `out` (its storage kept from case to case):
// n as each method takes it, each method on its own moment, the whole.
void assess_case(const Plan& plan, const CaseRecord& record, const StressResults& results, Assessment& out);
// The same for a case: its modular ratio and its steel as they bear on the
// method (below).
Assessment assess(const VerificationRequest& request, const CaseRecord& record, const StressResults& results);

// A verification as applied to a case of modular ratio `n`: TA only with
// n = 15, which the DM of 1992 fixes (`reason` "TA con n = 10: il DM vuole
// n = 15"); the NTC's methods with n as given, said in what they applied
// ("SLE-QP C30/37 n=10").
struct CaseApplication {
    std::string applied;
    std::string reason;
};
CaseApplication apply_to_case(const Verification& verification, float n);

}  // namespace tbeam
