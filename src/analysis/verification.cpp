#include "analysis/verification.h"

#include <charconv>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tbeam {

namespace {

constexpr float none = std::numeric_limits<float>::quiet_NaN();

struct MethodName {
    std::string_view name;
    Method method;
};
constexpr std::array<MethodName, 3> methods{{
    {"TA", Method::allowable_stress},
    {"SLE-RARA", Method::characteristic},
    {"SLE-QP", Method::quasi_permanent},
}};

// NTC 2018 Tab. 4.1.I and EN 206: fck / Rck, N/mm2.
struct ConcreteClass {
    std::string_view name;
    int fck;
    int rck;
};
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

std::string_view trimmed(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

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
    if (name.size() < 4 || !same_name(name.substr(0, 3), "Rck")) return std::nullopt;
    std::string_view rest = trimmed(name.substr(3));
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
    };
    for (const auto& [begins, form] : forms) {
        if (reason.starts_with(begins)) return std::string(form);
    }
    if (reason.size() <= short_reason_width) return std::string(reason);
    // One not foreseen: cut where a word ends, and said so.
    std::string_view cut = reason.substr(0, short_reason_width - 3);
    if (const std::size_t blank = cut.rfind(' '); blank != std::string_view::npos && blank > 0) cut = cut.substr(0, blank);
    return std::string(cut) + "...";
}

std::string materials_without_method(const VerificationRequest& run)
{
    if (!run.method.empty()) return {};
    if (!run.concrete.empty()) return "--cls senza --verifica";
    if (!run.steel.empty()) return "--acciaio senza --verifica";
    return {};
}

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

VerificationRequest merged(const VerificationRequest& row, const VerificationRequest& run)
{
    auto pick = [](const std::string& own, const std::string& fallback) {
        return trimmed(own).empty() ? fallback : own;
    };
    return {pick(row.method, run.method), pick(row.concrete, run.concrete), pick(row.steel, run.steel)};
}

std::string accepted_methods() { return names_of(methods); }
std::string accepted_concretes() { return names_of(classes) + " o Rck seguito da Rck in kg/cm2 (Rck250)"; }
std::string accepted_steels() { return names_of(steels); }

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

std::string unknown_name(const VerificationRequest& request)
{
    // With some method, the names are judged as any method judges them.
    VerificationRequest probe = request;
    if (trimmed(probe.method).empty()) probe.method = "SLE-QP";
    const Resolved r = resolve(probe);
    for (const std::string_view known : {"manca ", "acciaio "}) {
        if (r.reason.starts_with(known)) return {};
    }
    return r.reason;
}

Resolved resolve(const VerificationRequest& request)
{
    const std::string_view method_name = trimmed(request.method);
    const std::string_view concrete_name = trimmed(request.concrete);
    const std::string_view steel_name = trimmed(request.steel);
    if (method_name.empty()) return {};

    const MethodName* method = nullptr;
    for (const MethodName& m : methods) {
        if (same_name(m.name, method_name)) method = &m;
    }
    if (method == nullptr) return {std::nullopt, "VERIFICA '" + std::string(method_name) + "' sconosciuta"};

    std::optional<Concrete> concrete;
    if (!concrete_name.empty()) {
        for (const ConcreteClass& c : classes) {
            if (same_name(c.name, concrete_name)) {
                concrete = Concrete{std::string(c.name), c.rck * kgcm2_per_nmm2, c.fck * kgcm2_per_nmm2};
            }
        }
        std::string digits;
        if (const auto rck = rck_of(concrete_name, digits); !concrete && rck) {
            if (*rck < least_rck) return {std::nullopt, "Rck minore di 150"};
            // NTC 11.2.10.1: fck = 0.83 Rck.
            concrete = Concrete{"Rck" + digits, *rck, 0.83 * *rck};
        }
        if (!concrete) return {std::nullopt, "CLS '" + std::string(concrete_name) + "' sconosciuta"};
    }
    std::optional<Steel> steel;
    if (!steel_name.empty()) {
        for (const SteelGrade& s : steels) {
            if (same_name(s.name, steel_name)) steel = Steel{std::string(s.name), s.fyk * kgcm2_per_nmm2, static_cast<double>(s.allowable)};
        }
        if (!steel) return {std::nullopt, "ACCIAIO '" + std::string(steel_name) + "' sconosciuto"};
    }
    if (!concrete) return {std::nullopt, "manca la classe del calcestruzzo"};
    if (method->method == Method::quasi_permanent) {
        // The steel is not judged under the quasi-permanent combination.
        return {Verification{method->method, *concrete, std::nullopt}, {}};
    }
    if (!steel) return {std::nullopt, "manca l'acciaio"};
    if (method->method == Method::allowable_stress && steel->allowable == 0.0) {
        return {std::nullopt, "acciaio " + steel->name + ": nessuna tensione ammissibile nel DM 14/02/1992"};
    }
    return {Verification{method->method, *concrete, steel}, {}};
}

float thin_slab_of(const CaseRecord& r)
{
    const float d = r.get(item::slab);
    const bool flanged = r.get(item::flange) > r.get(item::web);
    return flanged && d > 0.0f && d < 5.0f ? d : 0.0f;
}

std::string Judgement::slab_note() const
{
    char digits[32];
    return "ridotta: soletta di " + std::string(digits, std::to_chars(digits, digits + sizeof digits, thin_slab).ptr) + " cm";
}

Judgement judge(const Verification& v, const StressResults& s, bool tension_steel, float thin_slab)
{
    Judgement j{};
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
    }

    bool assessable = is_valid(s.sigma_cls);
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
        j.shear_band = j.tau > j.tau_c0 && j.tau <= j.tau_c1;
        largest = std::max(largest, j.shear_ratio);
    }
    j.utilisation = assessable ? largest : none;

    const bool bending_holds = !j.concrete_over && !j.top_steel_over && !j.bottom_steel_over;
    j.no_tension_steel = !tension_steel;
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

bool has_tension_steel(const CaseRecord& record)
{
    return (hogging(record) ? record.get(item::steel_compr) : record.get(item::steel_tension)) > 0.0f;
}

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
    if (n == default_modular_ratio) return a;
    if (v.method == Method::allowable_stress) {
        a.applied.clear();
        a.reason = "TA con n = " + n_text(n) + ": il DM vuole n = 15";
        return a;
    }
    a.applied += " n=" + n_text(n);
    return a;
}

Assessment assess(const VerificationRequest& request, const CaseRecord& record, const StressResults& results)
{
    Assessment a;
    const Resolved r = resolve(request);
    a.asked = r.verification.has_value() || !r.reason.empty();
    a.reason = r.reason;
    if (!r.verification) return a;
    // Resolved once, judged once: what the case's n allows, then its section.
    const CaseApplication applied = apply_to_case(*r.verification, record.get(item::modular_ratio));
    a.applied = applied.applied;
    if (!applied.reason.empty()) {
        a.reason = applied.reason;
        return a;
    }
    a.judgement = judge(*r.verification, results, has_tension_steel(record), thin_slab_of(record));
    return a;
}

std::string Judgement::verdict_text() const
{
    switch (verdict) {
    case Verdict::verified: return "VERIFICATA";
    case Verdict::shear_reinforcement: return "ARMATURA A TAGLIO";
    case Verdict::not_assessable: return "NON VALUTABILE";
    case Verdict::not_verified: break;
    }
    if (no_tension_steel) return "NON VERIFICATA: armatura tesa assente";
    std::string text = "NON VERIFICATA: ";
    bool first = true;
    for (const auto& [over, name] : {std::pair{concrete_over, "SIGMA cls"}, std::pair{top_steel_over, "SIGMA Af'"},
                                     std::pair{bottom_steel_over, "SIGMA Af"}, std::pair{shear_over, "Tau"}}) {
        if (!over) continue;
        if (!first) text += ", ";
        text += name;
        first = false;
    }
    if (shear_band) text += "; ARMATURA A TAGLIO";
    return text;
}

}  // namespace tbeam
