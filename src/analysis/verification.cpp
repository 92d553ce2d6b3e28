/*
 * Turns the names of a method, a concrete and a steel into limits, and judges a section's stresses
 * or resistance against them. The names go through methods_of and resolve into a Plan, which
 * assess_case applies to one record; each method judged gives a MethodPart, and the verdict texts
 * are written from those. Service methods go through judge, the ultimate one through
 * judge_ultimate. A refusal travels as a non-empty reason string, to be tested before the result
 * is used. NaN stands for a figure that does not apply, and since it compares false it raises no
 * "over" flag.
 */
#include "analysis/verification.h"

#include "analysis/ultimate_limit.h"

#include <charconv>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tbeam {

namespace {

// An equality test cannot find this value, because NaN differs even from itself; the code asks
// is_valid or std::isfinite instead.
constexpr float none = std::numeric_limits<float>::quiet_NaN();

struct MethodName {
    std::string_view name;
    Method method;
};
// The size of this table also sizes the flags of methods_of, which are indexed by the enum's
// value: a new Method needs its row here, and its value must stay below the number of rows. The
// row order is the order accepted_methods lists.
constexpr std::array<MethodName, 4> methods{{
    {"TA", Method::allowable_stress},
    {"SLE-RARA", Method::characteristic},
    {"SLE-QP", Method::quasi_permanent},
    {"SLU", Method::ultimate},
}};

// NTC 2018 Tab. 4.1.I and EN 206: fck / Rck, N/mm2.
struct ConcreteClass {
    std::string_view name;
    int fck;
    int rck;
};
// Names are compared whole, so "C25" alone finds no row. The strengths stay in N/mm2 here and
// resolve converts them to kg/cm2.
constexpr std::array<ConcreteClass, 17> classes{{
    {"C8/10", 8, 10},     {"C12/15", 12, 15},   {"C16/20", 16, 20},   {"C20/25", 20, 25},   {"C25/30", 25, 30},
    {"C28/35", 28, 35},   {"C30/37", 30, 37},   {"C32/40", 32, 40},   {"C35/45", 35, 45},   {"C40/50", 40, 50},
    {"C45/55", 45, 55},   {"C50/60", 50, 60},   {"C55/67", 55, 67},   {"C60/75", 60, 75},   {"C70/85", 70, 85},
    {"C80/95", 80, 95},   {"C90/105", 90, 105},
}};

// fyk in N/mm2; the allowable stress of the DM of 1992 in kg/cm2, 0 for
// the steels it does not know.
struct SteelGrade {
    std::string_view name;
    int fyk;
    // The 0 works as a marker: allowable_stress_steels leaves such a grade out and resolve refuses
    // it under TA, so it does not reach judge as a limit to divide by.
    int allowable;
};
constexpr std::array<SteelGrade, 6> steels{{
    {"B450C", 450, 0},
    {"B450A", 450, 0},
    {"FeB44k", 430, 2600},
    {"FeB38k", 375, 2200},
    {"FeB32k", 315, 1600},
    {"FeB22k", 215, 1200},
}};

// The Rck of the designs of that time, in kg/cm2, written after "Rck".
constexpr double least_rck = 150.0;

// Returns a view into the argument's characters, so the string behind it must outlive the result.
// Only blanks and tabs are cut.
std::string_view trimmed(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(" \t");
    // Without this return a blank string would reach substr with npos as its start, which throws.
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Folds the letters A to Z alone, whatever the locale. The sizes are compared first because this
// form of std::equal reads as many characters from b as a has.
bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// "Rck250", "Rck 250", "Rck 262,5": the number, or nothing when the name
// is not of that form.
std::optional<double> rck_of(std::string_view name, std::string& digits)
{
    // Four characters are the least that can hold "Rck" and one digit. The prefix is matched in
    // either case, so "rck250" is accepted too.
    if (name.size() < 4 || !same_name(name.substr(0, 3), "Rck")) return std::nullopt;
    std::string_view rest = trimmed(name.substr(3));
    // The digits are handed back as well as the number because resolve builds the concrete's name
    // from them: "Rck 262,5" gives "262.5", hence the name "Rck262.5". After a refusal the string
    // may hold a partial number, so it is to be read only when a value came back.
    digits.clear();
    bool point = false;
    for (const char c : rest) {
        if (c >= '0' && c <= '9') {
            digits += c;
        } else if ((c == '.' || c == ',') && !point && !digits.empty()) {
            digits += '.';
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // Refuses a number left open, such as "250," with no decimals after the separator.
    if (digits.empty() || digits.back() == '.') return std::nullopt;
    return std::strtod(digits.c_str(), nullptr);
}

template <class Table>
std::string names_of(const Table& table)
{
    std::string out;
    for (const auto& entry : table) {
        if (!out.empty()) out += ", ";
        out += entry.name;
    }
    return out;
}

}  // namespace

// Gives a reason a form fit for a narrow space. The forms are tried in order and by exact case,
// which keeps "ACCIAIO '" (unknown name) apart from "acciaio " (a known grade with no allowable
// stress). A reason reworded in resolve, methods_of or apply_to_case needs its beginning changed
// here too, or it falls through to the plain cut below.
std::string short_reason(std::string_view reason)
{
    // Each reason `resolve` gives, by how it begins.
    constexpr std::pair<std::string_view, std::string_view> forms[] = {
        {"VERIFICA '", "VERIFICA sconosciuta"},
        {"CLS '", "CLS sconosciuta"},
        {"ACCIAIO '", "ACCIAIO sconosciuto"},
        {"manca la classe del calcestruzzo", "manca il calcestruzzo"},
        {"acciaio ", "acciaio non ammesso in TA"},
        {"TA con n = ", "n diverso da 15"},
        {ta_alone, "TA da solo"},
    };
    for (const auto& [begins, form] : forms) {
        if (reason.starts_with(begins)) return std::string(form);
    }
    if (reason.size() <= short_reason_width) return std::string(reason);
    // One not foreseen: cut where a word ends, and said so.
    std::string_view cut = reason.substr(0, short_reason_width - 3);
    // Three characters were kept back for the dots, so the result stays within short_reason_width.
    // With no blank to cut at, the word is broken; a blank in first place is ignored, as cutting
    // there would leave only the dots.
    if (const std::size_t blank = cut.rfind(' '); blank != std::string_view::npos && blank > 0) cut = cut.substr(0, blank);
    return std::string(cut) + "...";
}

// Reports a material given without a method, the concrete first when both are. The strings are
// tested as they come, without trimming.
std::string materials_without_method(const VerificationRequest& run)
{
    if (!run.method.empty()) return {};
    if (!run.concrete.empty()) return "--cls senza --verifica";
    if (!run.steel.empty()) return "--acciaio senza --verifica";
    return {};
}

// Writes for example "SLU C25/30 B450C", or "SLE-QP C25/30" where no steel is held. The method
// comes first and holds no blank; part_applied counts on that to replace it.
std::string Verification::applied() const
{
    std::string text;
    for (const MethodName& m : methods) {
        if (m.method == method) text = m.name;
    }
    text += ' ';
    text += concrete.name;
    if (steel) {
        text += ' ';
        text += steel->name;
    }
    return text;
}

// Chooses field by field, a blank field of the row taking the run's. A row with only "C30/37"
// under a run of SLU, C25/30 and B450C gives SLU, C30/37, B450C. The row's own text is passed on
// untrimmed, since the later steps trim it.
VerificationRequest merged(const VerificationRequest& row, const VerificationRequest& run)
{
    auto pick = [](const std::string& own, const std::string& fallback) {
        return trimmed(own).empty() ? fallback : own;
    };
    return {pick(row.method, run.method), pick(row.concrete, run.concrete), pick(row.steel, run.steel)};
}

// Knows single methods only. "NTC" stands for three of them and is expanded by methods_of before
// it asks here.
std::optional<Method> method_named(std::string_view name)
{
    for (const MethodName& m : methods) {
        if (same_name(m.name, trimmed(name))) return m.method;
    }
    return std::nullopt;
}

std::string_view method_name(Method method)
{
    for (const MethodName& m : methods) {
        if (m.method == method) return m.name;
    }
    return {};
}

// Splits the names at "+", refuses unknown and repeated ones, and returns the methods in a fixed
// order with a text of what was asked. "slu + SLE-RARA" gives the methods characteristic, ultimate
// and the text "SLU+SLE-RARA": the methods are sorted, the text keeps the order written.
MethodList methods_of(std::string_view names)
{
    MethodList list;
    std::array<bool, methods.size()> named{};
    std::vector<Method> asked;
    // The bound is "<=" so that a trailing "+" still yields a last, empty part: in "SLU+" the
    // second turn starts at 4, the string's size, finds nothing and is refused as unknown. The
    // last part sets "at" past the size, which ends the loop.
    for (std::size_t at = 0; at <= names.size();) {
        const std::size_t plus = std::min(names.find('+', at), names.size());
        const std::string_view part = trimmed(names.substr(at, plus - at));
        at = plus + 1;
        std::vector<Method> these;
        if (same_name(part, "NTC")) {
            these = {Method::ultimate, Method::characteristic, Method::quasi_permanent};
        } else if (const auto m = method_named(part)) {
            these = {*m};
        } else {
            list.reason = "VERIFICA '" + std::string(trimmed(names)) + "' sconosciuta";
            return list;
        }
        for (const Method m : these) {
            auto& seen = named[static_cast<std::size_t>(m)];
            // Also catches a repeat hidden in the short form: "NTC+SLU" has already marked the
            // ultimate method and is refused as "SLU ripetuto".
            if (seen) {
                list.reason = std::string(method_name(m)) + " ripetuto";
                return list;
            }
            seen = true;
            asked.push_back(m);
        }
    }
    // Tested after the loop, so an unknown or repeated name is reported before the forbidden
    // combination.
    if (asked.size() > 1 && named[static_cast<std::size_t>(Method::allowable_stress)]) {
        list.reason = std::string(ta_alone);
        return list;
    }
    // In the order the outputs give them.
    for (const Method m : {Method::allowable_stress, Method::characteristic, Method::quasi_permanent, Method::ultimate}) {
        if (named[static_cast<std::size_t>(m)]) list.methods.push_back(m);
    }
    // The set decides, not the spelling: "SLU+SLE-QP+SLE-RARA" is also reported as "NTC". The
    // vector compared here must keep the order of the loop above, or the match is lost.
    const bool ntc = list.methods == std::vector<Method>{Method::characteristic, Method::quasi_permanent, Method::ultimate};
    if (ntc) {
        list.asked = "NTC";
    } else {
        for (const Method m : asked) {
            if (!list.asked.empty()) list.asked += '+';
            list.asked += method_name(m);
        }
    }
    return list;
}

std::string accepted_methods() { return names_of(methods) + ", NTC o piu' metodi uniti da + (SLU+SLE-RARA)"; }
std::string accepted_concretes() { return names_of(classes) + " o Rck seguito da Rck in kg/cm2 (Rck250)"; }
std::string accepted_steels() { return names_of(steels); }

// The steels that can be used with TA, for messages that have to name them.
std::string allowable_stress_steels()
{
    std::string out;
    for (const SteelGrade& s : steels) {
        if (s.allowable == 0) continue;
        if (!out.empty()) out += ", ";
        out += s.name;
    }
    return out;
}

// Tells a misspelt name from one merely absent, by making a plan and dropping the reasons that
// speak of something missing or not admitted.
std::string unknown_name(const VerificationRequest& request)
{
    // With some method, the names are judged as any method judges them.
    VerificationRequest probe = request;
    // SLE-QP stands in because resolve asks no steel of it, yet still looks up a steel name that
    // is given. The materials are thus checked without the method adding a demand of its own.
    if (trimmed(probe.method).empty()) probe.method = "SLE-QP";
    const Plan r = plan_of(probe);
    // A request lacking its concrete yields "manca la classe del calcestruzzo", which is not an
    // unknown name, so the answer is empty. These beginnings must follow the wording of resolve.
    for (const std::string_view known : {"manca ", "acciaio "}) {
        if (r.reason.starts_with(known)) return {};
    }
    return r.reason;
}

// Handles one method, not a "+" list. It ends in one of three ways: neither verification nor
// reason when the method is blank, a reason when something is refused, or a complete Verification.
// Unknown names are reported before missing ones, since each lookup precedes the presence tests.
Resolved resolve(const VerificationRequest& request)
{
    const std::string_view asked_method = trimmed(request.method);
    const std::string_view concrete_name = trimmed(request.concrete);
    const std::string_view steel_name = trimmed(request.steel);
    if (asked_method.empty()) return {};

    const MethodName* method = nullptr;
    for (const MethodName& m : methods) {
        if (same_name(m.name, asked_method)) method = &m;
    }
    if (method == nullptr) return {std::nullopt, "VERIFICA '" + std::string(asked_method) + "' sconosciuta"};

    std::optional<Concrete> concrete;
    if (!concrete_name.empty()) {
        for (const ConcreteClass& c : classes) {
            if (same_name(c.name, concrete_name)) {
                // Stores the table's spelling, not the user's, so "c25/30" is shown as "C25/30".
                // The strengths are kept in kg/cm2 for the service limits, and fck in N/mm2 as
                // well for judge_ultimate.
                concrete = Concrete{std::string(c.name), c.rck * kgcm2_per_nmm2, c.fck * kgcm2_per_nmm2, static_cast<double>(c.fck)};
            }
        }
        std::string digits;
        // The free form counts only where no class matched. "Rck250" gives fck = 0.83 * 250 =
        // 207.5 kg/cm2; the last field turns that into N/mm2, the division by 100 taking cm2 to
        // mm2.
        if (const auto rck = rck_of(concrete_name, digits); !concrete && rck) {
            // 150 itself is accepted. It is the point where the allowable stress formula in judge
            // starts, giving 60 kg/cm2.
            if (*rck < least_rck) return {std::nullopt, "Rck minore di 150"};
            // NTC 11.2.10.1: fck = 0.83 Rck.
            concrete = Concrete{"Rck" + digits, *rck, 0.83 * *rck, 0.83 * *rck * newtons_per_kg / 100.0};
        }
        if (!concrete) return {std::nullopt, "CLS '" + std::string(concrete_name) + "' sconosciuta"};
    }
    std::optional<Steel> steel;
    // A steel name is looked up even when the method will not use it, so a misspelling is refused
    // under SLE-QP too.
    if (!steel_name.empty()) {
        for (const SteelGrade& s : steels) {
            if (same_name(s.name, steel_name)) {
                steel = Steel{std::string(s.name), s.fyk * kgcm2_per_nmm2, static_cast<double>(s.allowable), static_cast<double>(s.fyk)};
            }
        }
        if (!steel) return {std::nullopt, "ACCIAIO '" + std::string(steel_name) + "' sconosciuto"};
    }
    if (!concrete) return {std::nullopt, "manca la classe del calcestruzzo"};
    // Returns ahead of the steel tests, so SLE-QP works without a steel and drops one that was
    // given.
    if (method->method == Method::quasi_permanent) {
        // The steel is not judged under the quasi-permanent combination.
        return {Verification{method->method, *concrete, std::nullopt}, {}};
    }
    // Past this test the Verification holds a steel. judge and judge_ultimate dereference it
    // unchecked for the methods that need it.
    if (!steel) return {std::nullopt, "manca l'acciaio"};
    // The exact comparison with 0.0 holds because the value is converted from the table's integer
    // 0.
    if (method->method == Method::allowable_stress && steel->allowable == 0.0) {
        return {std::nullopt, "acciaio " + steel->name + ": nessuna tensione ammissibile nel DM 14/02/1992"};
    }
    return {Verification{method->method, *concrete, steel}, {}};
}

// The slab's thickness in cm when it calls for a reduced limit, otherwise 0. A flange of 80 on a
// web of 30 with a 4 cm slab gives 4; a slab of exactly 5 cm gives 0, and so does a section whose
// flange is no wider than its web.
float thin_slab_of(const CaseRecord& r)
{
    const float d = r.get(item::slab);
    const bool flanged = r.get(item::flange) > r.get(item::web);
    return flanged && d > 0.0f && d < 5.0f ? d : 0.0f;
}

std::string Judgement::slab_note() const
{
    // Room enough for the shortest decimal of a float, which to_chars writes without a closing
    // zero; the string is therefore built from the pointer it returns.
    char digits[32];
    return "ridotta: soletta di " + std::string(digits, std::to_chars(digits, digits + sizeof digits, thin_slab).ptr) + " cm";
}

// Compares given stresses with the limits of a service method; it computes no stress itself.
// Stresses and limits are both in kg/cm2. Except for the quasi-permanent and ultimate methods, the
// Verification must hold a steel.
Judgement judge(const Verification& v, const StressResults& s, bool tension_steel, float thin_slab)
{
    Judgement j{};
    // Set before the switch so that what a method does not judge stays NaN: the steel limit under
    // SLE-QP, the shear figures under both SLE methods.
    j.concrete_limit = j.steel_limit = j.tau_c0 = j.tau_c1 = none;
    j.concrete_ratio = j.top_steel_ratio = j.bottom_steel_ratio = j.shear_ratio = j.tau = none;
    j.thin_slab = thin_slab;
    // A slab thinner than 5 cm: the concrete's limit reduced, by 20 % under
    // the NTC 2018 (§4.1.2.2.5.1, planar elements cast in place thinner than
    // 50 mm: whether it was cast in place cannot be known, so always) and by
    // 30 % under the DM 14/02/1992 (Parte I, §3.1.3, slabs under 5 cm).
    const double slab_factor = thin_slab > 0.0f ? (v.method == Method::allowable_stress ? 0.7 : 0.8) : 1.0;
    // Each limit worked out in double and held in single precision.
    const double rck = v.concrete.rck;
    switch (v.method) {
    case Method::allowable_stress:
        // For Rck 250 the limit is 60 + 100 / 4 = 85 kg/cm2, or 59.5 with a thin slab. The two
        // shear limits become 4 + 100 / 75 = 5.33 and 14 + 100 / 35 = 16.86; the slab factor does
        // not touch them.
        j.concrete_limit = static_cast<float>((60.0 + (rck - 150.0) / 4.0) * slab_factor);
        j.tau_c0 = static_cast<float>(4.0 + (rck - 150.0) / 75.0);
        j.tau_c1 = static_cast<float>(14.0 + (rck - 150.0) / 35.0);
        j.steel_limit = static_cast<float>(v.steel->allowable);
        break;
    case Method::characteristic:
        j.concrete_limit = static_cast<float>(0.60 * v.concrete.fck * slab_factor);
        j.steel_limit = static_cast<float>(0.80 * v.steel->fyk);
        break;
    case Method::quasi_permanent:
        j.concrete_limit = static_cast<float>(0.45 * v.concrete.fck * slab_factor);
        break;
    case Method::ultimate:
        // Judged on the section, not on its stresses: judge_ultimate.
        j.verdict = Judgement::Verdict::not_assessable;
        j.utilisation = none;
        return j;
    }

    bool assessable = is_valid(s.sigma_cls);
    // The concrete's stress keeps its sign, so a negative one gives a negative ratio and is not
    // over. The steels below are taken by magnitude.
    j.concrete_ratio = s.sigma_cls / j.concrete_limit;
    j.concrete_over = j.concrete_ratio > 1.0f;
    float largest = j.concrete_ratio;
    if (v.method != Method::quasi_permanent) {
        // Either layer's steel, in tension or compressed.
        assessable = assessable && is_valid(s.sigma_af_prime) && is_valid(s.sigma_af);
        j.top_steel_ratio = std::fabs(s.sigma_af_prime) / j.steel_limit;
        j.bottom_steel_ratio = std::fabs(s.sigma_af) / j.steel_limit;
        j.top_steel_over = j.top_steel_ratio > 1.0f;
        j.bottom_steel_over = j.bottom_steel_ratio > 1.0f;
        largest = std::max({largest, j.top_steel_ratio, j.bottom_steel_ratio});
    }
    if (v.method == Method::allowable_stress) {
        assessable = assessable && is_valid(s.tau_z);
        j.tau = std::fabs(s.tau_z);
        j.shear_ratio = j.tau / j.tau_c1;
        j.shear_over = j.tau > j.tau_c1;
        // The band between the two limits does not fail the section but asks for shear
        // reinforcement. With Rck 250 a tau of 10 lies between 5.33 and 16.86: the ratio is 10 /
        // 16.86 = 0.59 and, if bending holds, the verdict is shear_reinforcement.
        j.shear_band = j.tau > j.tau_c0 && j.tau <= j.tau_c1;
        largest = std::max(largest, j.shear_ratio);
    }
    // One invalid stress voids the utilisation, because std::max does not reliably carry a NaN
    // through and the largest of the others would pass for the whole.
    j.utilisation = assessable ? largest : none;

    const bool bending_holds = !j.concrete_over && !j.top_steel_over && !j.bottom_steel_over;
    j.no_tension_steel = !tension_steel;
    // Stands before the assessable test on purpose: without steel in tension the section fails
    // even if some stress is invalid.
    if (j.no_tension_steel) {
        // Nothing carries the tension: whatever the figures say of the
        // rest, the section cannot hold the moment.
        j.verdict = Judgement::Verdict::not_verified;
    } else if (!assessable) {
        j.verdict = Judgement::Verdict::not_assessable;
    } else if (bending_holds && !j.shear_over) {
        j.verdict = j.shear_band ? Judgement::Verdict::shear_reinforcement : Judgement::Verdict::verified;
    } else {
        j.verdict = Judgement::Verdict::not_verified;
    }
    return j;
}

// The steel on the side in tension: the top layer for a hogging section, the bottom one otherwise.
bool has_tension_steel(const CaseRecord& record)
{
    return (hogging(record) ? record.get(item::steel_compr) : record.get(item::steel_tension)) > 0.0f;
}

// Judges from stresses alone. With no record at hand it applies neither the case's n nor a slab
// thickness, and as it calls resolve directly, methods joined by "+" come back as unknown.
Assessment assess(const VerificationRequest& request, const StressResults& results, bool tension_steel)
{
    Assessment a;
    const Resolved r = resolve(request);
    a.asked = r.verification.has_value() || !r.reason.empty();
    a.reason = r.reason;
    if (r.verification) {
        a.applied = r.verification->applied();
        a.judgement = judge(*r.verification, results, tension_steel);
    }
    return a;
}

namespace {

// n as a reason or a name writes it: the shortest decimal.
std::string n_text(float n)
{
    char digits[32];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

}  // namespace

// The DM 14/02/1992 fixes n = 15 for the allowable stresses; the NTC 2018
// leave n to the designer (its Circolare, C4.1.2.2.5, also gives 15), so
// their checks take the case's own and say it.
CaseApplication apply_to_case(const Verification& v, float n)
{
    CaseApplication a{v.applied(), {}};
    // The resistance takes no n.
    if (n == default_modular_ratio || v.method == Method::ultimate) return a;
    // A different n makes TA inapplicable rather than failed: n = 10 gives the reason "TA con n =
    // 10: il DM vuole n = 15", and the applied text is emptied so the two do not appear together.
    if (v.method == Method::allowable_stress) {
        a.applied.clear();
        a.reason = "TA con n = " + n_text(n) + ": il DM vuole n = 15";
        return a;
    }
    // Appended last, as part_applied erases from " n=" to the end of the text.
    a.applied += " n=" + n_text(n);
    return a;
}

// Makes the plan anew at each call. For many records under one request, calling plan_of once and
// assess_case for each record spares that work.
Assessment assess(const VerificationRequest& request, const CaseRecord& record, const StressResults& results)
{
    Assessment a;
    assess_case(plan_of(request), record, results, a);
    return a;
}

// Does the work that depends on the request alone. The Plan ends with verifications, with a
// reason, or with neither when the method is blank; it does not hold both.
Plan plan_of(const VerificationRequest& request)
{
    Plan plan;
    if (trimmed(request.method).empty()) return plan;
    const MethodList list = methods_of(request.method);
    if (!list.reason.empty()) {
        plan.reason = list.reason;
        return plan;
    }
    if (list.methods.size() == 1) {
        Resolved r = resolve(request);
        if (!r.verification) {
            plan.reason = std::move(r.reason);
            return plan;
        }
        plan.applied = r.verification->applied();
        plan.verifications.push_back(std::move(*r.verification));
        return plan;
    }
    // The same names for each method; the first that cannot be made says why.
    bool steel = false;
    for (const Method m : list.methods) {
        Resolved r = resolve({std::string(method_name(m)), request.concrete, request.steel});
        if (!r.verification) {
            // Drops the methods already resolved, so that a refused request leaves no part of
            // itself to be judged.
            plan.verifications.clear();
            plan.reason = std::move(r.reason);
            return plan;
        }
        steel = steel || r.verification->steel.has_value();
        plan.verifications.push_back(std::move(*r.verification));
    }
    const Verification& first = plan.verifications.front();
    plan.applied = list.asked + " " + first.concrete.name;
    // Takes the steel's name from the first verification that holds one, since the quasi-permanent
    // one has none. The result reads for example "NTC C25/30 B450C".
    for (const Verification& v : plan.verifications) {
        if (steel && v.steel) {
            plan.applied += " " + v.steel->name;
            break;
        }
    }
    return plan;
}

namespace {

// A service method's part: on its own moment where the row gives one, the
// section checked again for it; else on Mf, whose stresses are at hand.
MethodPart stress_part(const Verification& v, const CaseRecord& record, const StressResults& results)
{
    // Starts as the case without a moment of its own: the given stresses, the record's moment and
    // on_mf true. The lines below change these only when the row gives one.
    MethodPart part{v.method, std::nullopt, {}, results, record.get(item::moment), true};
    const DesignActions& actions = record.design_actions();
    const std::optional<float> own = v.method == Method::characteristic    ? actions.characteristic_moment
                                     : v.method == Method::quasi_permanent ? actions.quasi_permanent_moment
                                                                           : std::nullopt;
    if (!own) {
        part.judgement = judge(v, results, has_tension_steel(record), thin_slab_of(record));
        return part;
    }
    part.on_mf = false;
    part.moment = *own;
    // The moment is set on a copy, as the caller's record also serves the other methods.
    CaseRecord loaded = record;
    loaded.set(item::moment, *own);
    // An equal moment would give the same stresses, so the section is checked again only when the
    // two differ.
    if (*own != record.get(item::moment)) part.stresses = check(loaded);
    // The tension side is read from the loaded copy, so that hogging is asked of the moment being
    // judged and not of Mf.
    part.judgement = judge(v, part.stresses, has_tension_steel(loaded), thin_slab_of(loaded));
    return part;
}

MethodPart part_of(const Verification& v, const CaseRecord& record, const StressResults& results)
{
    if (v.method != Method::ultimate) return stress_part(v, record, results);
    // A missing MEd leaves the part without a judgement and with its "missing" text filled; the 0
    // put in as moment is then only a filler. The stresses are carried along but not used for the
    // ultimate verdict.
    MethodPart part{v.method, std::nullopt, missing_load(v, record), results, record.design_actions().moment.value_or(0.0f), false};
    if (part.missing.empty()) part.judgement = judge_ultimate(v, record);
    return part;
}

// Several methods' verdict: not verified where any fails, not assessable
// where any cannot be judged, incomplete where a load is missing.
Judgement combined_judgement(const std::vector<MethodPart>& parts)
{
    // There is no case for shear_reinforcement, because that verdict comes from TA alone and
    // methods_of does not let TA be combined.
    Judgement j{};
    j.concrete_limit = j.steel_limit = j.tau_c0 = j.tau_c1 = none;
    j.concrete_ratio = j.top_steel_ratio = j.bottom_steel_ratio = j.shear_ratio = j.tau = none;
    bool failed = false, unassessable = false, missing = false, all_valid = true;
    float largest = 0.0f;
    bool any = false;
    for (const MethodPart& p : parts) {
        if (!p.missing.empty()) missing = true;
        // A part without a judgement marks the whole as incomplete but does not void the
        // utilisation, which then speaks for the other parts.
        if (!p.judgement) continue;
        const Judgement& pj = *p.judgement;
        j.no_tension_steel = j.no_tension_steel || pj.no_tension_steel;
        failed = failed || pj.verdict == Judgement::Verdict::not_verified;
        unassessable = unassessable || pj.verdict == Judgement::Verdict::not_assessable;
        missing = missing || pj.verdict == Judgement::Verdict::incomplete || (pj.ultimate && !pj.ultimate->has_shear);
        if (is_valid(pj.utilisation)) {
            // The first valid figure replaces the starting 0 instead of being compared with it, so
            // a negative utilisation is not hidden.
            largest = any ? std::max(largest, pj.utilisation) : pj.utilisation;
            any = true;
        } else {
            all_valid = false;
        }
        j.thin_slab = std::max(j.thin_slab, pj.thin_slab);
    }
    // With parts at 0.62, 0.80 and 0.71 the result is 0.80; if one of them is NaN the result is
    // NaN, since the largest is then unknown.
    j.utilisation = any && all_valid ? largest : none;
    j.verdict = failed         ? Judgement::Verdict::not_verified
                : unassessable ? Judgement::Verdict::not_assessable
                : missing      ? Judgement::Verdict::incomplete
                               : Judgement::Verdict::verified;
    return j;
}

}  // namespace

// Applies a ready plan to one record. What "out" held from an earlier case is overwritten or
// cleared first, so one Assessment can be reused from row to row.
void assess_case(const Plan& plan, const CaseRecord& record, const StressResults& results, Assessment& out)
{
    out.asked = plan.asked();
    out.reason = plan.reason;
    out.applied = plan.applied;
    out.judgement.reset();
    out.parts.clear();
    if (plan.verifications.empty()) return;
    const float n = record.get(item::modular_ratio);
    if (plan.verifications.size() == 1) {
        const Verification& v = plan.verifications.front();
        // Resolved once, judged once: what the case's n allows, then its section.
        if (n != default_modular_ratio) {
            CaseApplication applied = apply_to_case(v, n);
            out.applied = std::move(applied.applied);
            if (!applied.reason.empty()) {
                out.reason = std::move(applied.reason);
                return;
            }
        }
        // Here a missing MEd becomes the reason for the whole case and no part is made. With
        // several methods it stays with its own part, and the others are still judged.
        if (out.reason = missing_load(v, record); !out.reason.empty()) return;
        out.parts.push_back(part_of(v, record, results));
        out.judgement = out.parts.front().judgement;
        return;
    }
    // The service methods take the case's n and say it; the resistance none.
    if (n != default_modular_ratio) out.applied += " n=" + n_text(n);
    for (const Verification& v : plan.verifications) out.parts.push_back(part_of(v, record, results));
    out.judgement = combined_judgement(out.parts);
}

// Swaps the first word of the applied text for the part's method. From "NTC C25/30 B450C n=10" the
// characteristic part gets "SLE-RARA C25/30 B450C n=10" and the ultimate one "SLU C25/30 B450C".
std::string part_applied(const Assessment& a, const MethodPart& part)
{
    const std::size_t blank = a.applied.find(' ');
    std::string applied = std::string(method_name(part.method)) + (blank == std::string::npos ? std::string() : a.applied.substr(blank));
    // The resistance takes no n.
    if (const std::size_t n = applied.find(" n="); n != std::string::npos && part.method == Method::ultimate) applied.erase(n);
    return applied;
}

// For several methods it names the method before each failed check, as in "NON VERIFICATA:
// SLE-RARA SIGMA cls, SLU MEd > MRd; manca VEd". The order of the tests is that of
// combined_judgement, failed before not assessable before missing, and the two must change
// together.
std::string Assessment::verdict_text() const
{
    if (!judgement) return {};
    if (!combined()) return judgement->verdict_text();
    std::string failed, missing;
    bool unassessable = false;
    for (const MethodPart& p : parts) {
        if (!p.missing.empty()) missing += (missing.empty() ? "" : ", ") + p.missing;
        if (!p.judgement) continue;
        unassessable = unassessable || p.judgement->verdict == Judgement::Verdict::not_assessable;
        if (p.judgement->ultimate && !p.judgement->ultimate->has_shear) missing += std::string(missing.empty() ? "" : ", ") + "manca VEd";
        if (p.judgement->verdict != Judgement::Verdict::not_verified) continue;
        for (const std::string_view check : p.judgement->failed_checks()) {
            if (!failed.empty()) failed += ", ";
            failed += method_name(p.method);
            failed += ' ';
            failed += check;
        }
    }
    if (!failed.empty()) return "NON VERIFICATA: " + failed + (missing.empty() ? "" : "; " + missing);
    if (unassessable) return "NON VALUTABILE";
    if (!missing.empty()) return "VERIFICA INCOMPLETA: " + missing;
    return "VERIFICATA";
}

// Under the ultimate method absent tension steel is listed beside the shear and stirrup failures;
// under a service method it stands alone. The views point to string literals, so they outlive the
// Judgement.
std::vector<std::string_view> Judgement::failed_checks() const
{
    std::vector<std::string_view> failed;
    if (no_tension_steel) failed.push_back("armatura tesa assente");
    if (ultimate) {
        if (ultimate->moment_over) failed.push_back("MEd > MRd");
        if (ultimate->shear_over) failed.push_back("VEd > VRd");
        if (ultimate->minimum_broken()) failed.push_back("staffe minime");
        return failed;
    }
    // Nothing in tension: whatever the figures say of the rest.
    if (no_tension_steel) return failed;
    for (const auto& [over, name] : {std::pair{concrete_over, "SIGMA cls"}, std::pair{top_steel_over, "SIGMA Af'"},
                                     std::pair{bottom_steel_over, "SIGMA Af"}, std::pair{shear_over, "Tau"}}) {
        if (over) failed.push_back(name);
    }
    return failed;
}

std::string Judgement::verdict_text() const
{
    switch (verdict) {
    case Verdict::verified: return "VERIFICATA";
    case Verdict::shear_reinforcement: return "ARMATURA A TAGLIO";
    case Verdict::not_assessable: return "NON VALUTABILE";
    // Can name VEd outright: missing_load stops a case without MEd before it is judged.
    case Verdict::incomplete: return "VERIFICA INCOMPLETA: manca VEd";
    case Verdict::not_verified: break;
    }
    std::string text = "NON VERIFICATA: ";
    bool first = true;
    for (const std::string_view name : failed_checks()) {
        if (!first) text += ", ";
        text += name;
        first = false;
    }
    if (ultimate && !ultimate->has_shear) text += "; manca VEd";
    // Reached when bending fails while tau lies in the band: the need for shear reinforcement is
    // added, not listed as a failure.
    if (!ultimate && !no_tension_steel && shear_band) text += "; ARMATURA A TAGLIO";
    return text;
}

// Tests whether MEd is present, not its value, so a moment of 0 counts as given. A missing VEd is
// no obstacle here; judge_ultimate turns it into an incomplete verdict.
std::string missing_load(const Verification& v, const CaseRecord& record)
{
    if (v.method == Method::ultimate && !record.design_actions().moment) return "manca MEd";
    return {};
}

// Judges on the stresses passed in, without looking for a service moment of the row's own as
// stress_part does. For the ultimate method missing_load should be asked first, because an absent
// MEd is read as 0.
Judgement judge_case(const Verification& v, const CaseRecord& record, const StressResults& results)
{
    if (v.method == Method::ultimate) return judge_ultimate(v, record);
    return judge(v, results, has_tension_steel(record), thin_slab_of(record));
}

// Says why the minimum stirrups were not checked: an area given as 0, or Asw or s not given. Empty
// when they were checked or the method is not the ultimate one.
std::string stirrup_note(const Judgement& j)
{
    if (!j.ultimate || j.ultimate->stirrups) return {};
    return j.ultimate->stirrups_given ? "staffe minime non verificate: Asw = 0" : "staffe minime non verificate: mancano Asw e s";
}

namespace {

// The program's units and the N and mm the resistance works in.
constexpr double mm_per_cm = 10.0;
constexpr double mm2_per_cm2 = 100.0;
// Moments are read in kg cm and reported in kg m, so each has its own factor to N mm.
constexpr double nmm_per_kgcm = newtons_per_kg * mm_per_cm;
constexpr double nmm_per_kgm = nmm_per_kgcm * kgcm_per_kgm;

// The way back from N and mm: the value is divided by the factor that brought it in, so 245 mm
// held per mm_per_cm gives 24.5 cm.
float held(double value, double per_unit) { return static_cast<float>(value / per_unit); }

}  // namespace

// Compares design moment and shear with the section's resistances, computed from the record and
// not from its stresses. Bending comes first, because shear reuses the depth and tension steel
// chosen for it; stirrup minimums and verdict follow.
Judgement judge_ultimate(const Verification& v, const CaseRecord& r)
{
    Judgement j{};
    j.concrete_limit = j.steel_limit = j.tau_c0 = j.tau_c1 = none;
    j.concrete_ratio = j.top_steel_ratio = j.bottom_steel_ratio = j.shear_ratio = j.tau = none;
    UltimateJudgement u{};
    const DesignActions& actions = r.design_actions();
    const UltimateMaterials m = ultimate_materials(v.concrete.fck_nmm2, v.steel->fyk_nmm2);
    u.fcd = static_cast<float>(m.fcd);
    u.fyd = static_cast<float>(m.fyd);

    // Every figure in N and mm from here on.
    const double moment = static_cast<double>(actions.moment.value_or(0.0f)) * nmm_per_kgcm;
    // A moment of 0 counts as positive and keeps the section upright.
    u.negative = moment < 0.0;
    const double h = r.get(item::depth) * mm_per_cm;
    const double cover = r.get(item::cover) * mm_per_cm;
    const double web = r.get(item::web) * mm_per_cm;
    const double top_steel = r.get(item::steel_compr) * mm2_per_cm2;
    const double bottom_steel = r.get(item::steel_tension) * mm2_per_cm2;
    BendingSection section{};
    if (!u.negative) {
        section = {h, cover, web, r.get(item::flange) * mm_per_cm, r.get(item::slab) * mm_per_cm, bottom_steel, top_steel};
    } else {
        // Turned over as the service check turns it: the web alone
        // compressed, the top steel in tension at H - h' from the bottom edge.
        const double height = total_height(r) * mm_per_cm;
        // Depths are now measured from the bottom edge. With H = 50, h = 45 and h' = 3 cm the top
        // steel works at a depth of 47 cm and the bottom steel lies 5 cm from the compressed edge.
        // The web is passed as flange width with a slab of 0, which makes the section rectangular.
        section = {height - cover, height - h, web, web, 0.0, top_steel, bottom_steel};
    }
    // §4.1.2.1.1.1: a slab thinner than 50 mm works at 0.80 fcd in bending;
    // whether it was cast in place cannot be known, so always. A negative
    // moment compresses the web, which keeps fcd.
    j.thin_slab = u.negative ? 0.0f : thin_slab_of(r);
    const double fcd_bending = j.thin_slab > 0.0f ? 0.80 * m.fcd : m.fcd;
    u.fcd_bending = static_cast<float>(fcd_bending);
    u.effective_depth = held(section.depth, mm_per_cm);
    u.moment = held(moment, nmm_per_kgm);

    // §4.1.2.3.4.2: MRd >= MEd.
    j.no_tension_steel = !(section.tension_steel > 0.0);
    bool assessable = true;
    // Without tension steel the resistance is reported as 0, while the figures of the neutral axis
    // and the ratio stay NaN.
    u.resistance = 0.0f;
    u.x = u.x_ratio = u.steel_strain = u.moment_ratio = none;
    if (!j.no_tension_steel) {
        const auto bending = bending_resistance(section, m, fcd_bending);
        if (bending) {
            // The resistance is given the moment's sign so that the two read alike; the ratio
            // below uses magnitudes. A moment of -12 against -10 gives 1.2 and is over.
            u.resistance = held(u.negative ? -bending->moment : bending->moment, nmm_per_kgm);
            u.x = held(bending->x, mm_per_cm);
            u.x_ratio = static_cast<float>(bending->x / section.depth);
            u.steel_strain = static_cast<float>(bending->steel_strain * 1000.0);
            u.moment_ratio = static_cast<float>(std::fabs(moment) / bending->moment);
            u.moment_over = u.moment_ratio > 1.0f;
        } else {
            assessable = false;
        }
    }

    // §4.1.2.3.5: the bending's effective depth, the web, the tension side's
    // steel; stirrups where given.
    u.stirrups_given = actions.stirrup_area.has_value() && actions.stirrup_spacing.has_value();
    // Area and spacing count only together; with either absent both are 0, which stands for a
    // section without stirrups. An area given as 0 leaves stirrups_given true but stirrups false,
    // the difference stirrup_note reports.
    const double area = u.stirrups_given ? *actions.stirrup_area * mm2_per_cm2 : 0.0;
    const double spacing = u.stirrups_given ? *actions.stirrup_spacing * mm_per_cm : 0.0;
    u.stirrups = area > 0.0;
    u.stirrup_area = u.stirrups_given ? *actions.stirrup_area : none;
    u.stirrup_spacing = u.stirrups_given ? *actions.stirrup_spacing : none;
    const ShearResistance shear = shear_resistance({section.depth, web, section.tension_steel, area, spacing}, m);
    u.without_stirrups = u.steel = u.concrete = u.cot_theta = none;
    // Only the figures of the model used are filled; those of the other stay NaN.
    if (shear.stirrups) {
        u.steel = held(shear.steel, newtons_per_kg);
        u.concrete = held(shear.concrete, newtons_per_kg);
        u.cot_theta = static_cast<float>(shear.cot_theta);
    } else {
        u.without_stirrups = held(shear.without_stirrups, newtons_per_kg);
    }
    u.shear_resistance = held(shear.resistance, newtons_per_kg);
    // A resistance of 0 or not finite cannot serve as the divisor of the shear ratio, so the case
    // is marked as not assessable.
    assessable = assessable && std::isfinite(shear.resistance) && shear.resistance > 0.0;
    u.has_shear = actions.shear.has_value();
    u.shear = u.has_shear ? std::fabs(*actions.shear) : none;
    u.shear_ratio = u.has_shear ? static_cast<float>(std::fabs(*actions.shear) * newtons_per_kg / shear.resistance) : none;
    u.shear_over = u.has_shear && u.shear_ratio > 1.0f;

    u.area_per_metre = u.least_area_per_metre = u.per_metre = u.largest_spacing = none;
    // The minimums are worked out only for stirrups that exist; otherwise the three flags keep
    // their initial values.
    if (u.stirrups) {
        const StirrupMinimum least = stirrup_minimum(web, section.depth, area, spacing);
        u.area_per_metre = held(least.area_per_metre, mm2_per_cm2);
        u.least_area_per_metre = held(least.least_area_per_metre, mm2_per_cm2);
        u.per_metre = static_cast<float>(least.per_metre);
        u.largest_spacing = held(least.largest_spacing, mm_per_cm);
        u.area_short = least.area_short;
        u.count_short = least.count_short;
        u.spacing_over = least.spacing_over;
    }

    // The largest ratio judged; none where the bending's cannot be had.
    float largest = u.moment_ratio;
    // Guarded because shear must not stand in for a bending ratio that is NaN: the utilisation
    // then stays NaN.
    if (u.has_shear && is_valid(largest)) largest = std::max(largest, u.shear_ratio);
    j.utilisation = assessable && !j.no_tension_steel ? largest : none;
    const bool fails = j.no_tension_steel || u.moment_over || u.shear_over || u.minimum_broken();
    // Goes before the failures, as an "over" flag may rest on a resistance that could not be had.
    // Missing tension steel is the exception and fails the section regardless.
    if (!assessable && !j.no_tension_steel) {
        j.verdict = Judgement::Verdict::not_assessable;
    } else if (fails) {
        j.verdict = Judgement::Verdict::not_verified;
    } else if (!u.has_shear) {
        // Reached only when nothing failed: a section short in bending is not verified even
        // without VEd, and verdict_text then adds that VEd is missing.
        j.verdict = Judgement::Verdict::incomplete;
    } else {
        j.verdict = Judgement::Verdict::verified;
    }
    j.ultimate = u;
    return j;
}

}  // namespace tbeam
