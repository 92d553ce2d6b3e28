// Every result of the check in one table: its name in the results table
// and the summary, its symbol and label on the page, its unit, the figure
// it holds, the picture the screen and paper write it with, where the
// screen shows it and where the page lists it. The results table, the
// row edit, the booklet, the page and the screen's panel all take the
// results from here: a new result is a line here and the code that
// computes it.
#pragma once

#include "analysis/case_record.h"
#include "analysis/stress_check.h"
#include "analysis/verification.h"
#include "format/print_format.h"
#include "format/units.h"

#include <array>
#include <string_view>

namespace tbeam {

struct ResultColumn {
    std::string_view name;    // the results table's column, the summary's heading
    std::string_view symbol;  // on the page
    std::string_view label;   // on the page, before the symbol
    std::string_view unit;
    float StressResults::*value;
    std::string_view picture;  // the screen's, whose figure the page and the summary write too
    int beside;                // the data item the screen shows it beside; -1: not on the screen
    int page_line;             // its line in the page's table of results
    Quantity quantity;
    std::string_view si_picture;  // in SI
};

inline constexpr std::array<ResultColumn, 6> result_table{{
    {"X", "X", "Asse neutro", "cm", &StressResults::x, result_picture::x, item::depth, 0, Quantity::length, result_picture::x},
    {"SIGMA cls", "SIGMA cls", "Calcestruzzo", "kg/cm2", &StressResults::sigma_cls, result_picture::sigma_cls, item::cover, 1,
     Quantity::stress, result_picture::sigma_cls_si},
    {"Tau cls", "Tau cls", "Tensione tangenziale", "kg/cm2", &StressResults::tau_cls, result_picture::tau_cls, item::web, 2,
     Quantity::stress, result_picture::tau_cls_si},
    {"SIGMA Af'", "SIGMA Af'", "Acciaio compresso", "kg/cm2", &StressResults::sigma_af_prime, result_picture::sigma_af_prime,
     item::steel_compr, 4, Quantity::stress, result_picture::sigma_af_prime_si},
    {"SIGMA Af", "SIGMA Af", "Acciaio teso", "kg/cm2", &StressResults::sigma_af, result_picture::sigma_af, item::steel_tension, 5,
     Quantity::stress, result_picture::sigma_af_si},
    // The textbook lever arm beside the method's, so that both are seen:
    // on paper and in the tables, not on the screen.
    {"Tau z=I/Sn", "Tau z", "Tau (z = I/Sn)", "kg/cm2", &StressResults::tau_z, result_picture::tau_cls, -1, 3, Quantity::stress,
     result_picture::tau_cls_si},
}};

// A result's picture, figure and unit as `units` writes them.
inline std::string_view picture_in(const ResultColumn& c, UnitSystem units) { return units == UnitSystem::si ? c.si_picture : c.picture; }
inline float figure_in(const ResultColumn& c, const StressResults& s, UnitSystem units) { return in_system(s.*c.value, c.quantity, units); }
inline std::string_view unit_name_in(const ResultColumn& c, UnitSystem units)
{
    return units == UnitSystem::si ? si_unit(c.quantity).name : c.unit;
}

// The verification's result columns, where one is asked: what was applied,
// the stress methods' limits, each service combination's own figures where
// several methods are applied, the ultimate limit state's resistances, the
// utilisation and the verdict.
inline constexpr std::array<std::string_view, 24> verification_columns{
    "VERIFICA APPLICATA", "SIGMA cls lim", "SIGMA Af lim", "Tau c0", "Tau c1",
    "SIGMA cls rara", "SIGMA Af' rara", "SIGMA Af rara", "SIGMA cls lim rara", "SIGMA Af lim rara", "U rara",
    "SIGMA cls qp", "SIGMA cls lim qp", "U qp",
    "MRd", "x SLU", "VRdc", "VRsd", "VRcd", "cot theta", "VRd", "U SLU",
    "UTILIZZO", "ESITO"};
// Where each kind of method's own columns lie among them.
namespace verification_column {
inline constexpr std::size_t applied = 0;
inline constexpr std::size_t first_limit = 1;            // the four limits: one stress method's, or TA's among several
inline constexpr std::size_t first_characteristic = 5;   // SLE-RARA's, among several
inline constexpr std::size_t first_quasi_permanent = 11; // SLE-QP's, among several
inline constexpr std::size_t first_resistance = 14;      // MRd ... VRd
inline constexpr std::size_t ultimate_utilisation = 21;  // U SLU, among several
inline constexpr std::size_t utilisation = 22;
inline constexpr std::size_t verdict = 23;
}  // namespace verification_column

// The groups of verification columns a results table has: the four limits
// (one stress method's, or TA's where several methods are applied), the
// service combinations' own, the resistances and U SLU; with any, what was
// applied, UTILIZZO and ESITO. `combined`: several methods are applied, in
// a row or across the rows, and each writes in its own group. A bare
// `true` is one stress method's limits, as every table had them before
// there was another kind.
struct VerificationGroups {
    bool stress = false;
    bool ultimate = false;
    bool characteristic = false;
    bool quasi_permanent = false;
    bool ultimate_utilisation = false;
    bool combined = false;

    constexpr VerificationGroups() = default;
    constexpr VerificationGroups(bool stress_methods) : stress(stress_methods) {}
    constexpr bool any() const { return stress || ultimate || characteristic || quasi_permanent || ultimate_utilisation; }
    // Whether verification column `offset` (of verification_columns) is written.
    constexpr bool holds(std::size_t offset) const
    {
        namespace c = verification_column;
        if (offset >= c::first_limit && offset < c::first_characteristic) return stress;
        if (offset >= c::first_characteristic && offset < c::first_quasi_permanent) return characteristic;
        if (offset >= c::first_quasi_permanent && offset < c::first_resistance) return quasi_permanent;
        if (offset >= c::first_resistance && offset < c::ultimate_utilisation) return ultimate;
        if (offset == c::ultimate_utilisation) return ultimate_utilisation;
        return any();
    }
    // The group a method's figures are written in: alone, the limits or
    // the resistances; among several, its own.
    static constexpr VerificationGroups of(Method method, bool among_several = false)
    {
        VerificationGroups g;
        g.combined = among_several;
        if (!among_several) {
            g.stress = method != Method::ultimate;
            g.ultimate = method == Method::ultimate;
            return g;
        }
        g.stress = method == Method::allowable_stress;
        g.characteristic = method == Method::characteristic;
        g.quasi_permanent = method == Method::quasi_permanent;
        g.ultimate = g.ultimate_utilisation = method == Method::ultimate;
        return g;
    }
    constexpr VerificationGroups operator|(VerificationGroups o) const
    {
        VerificationGroups g;
        g.stress = stress || o.stress;
        g.ultimate = ultimate || o.ultimate;
        g.characteristic = characteristic || o.characteristic;
        g.quasi_permanent = quasi_permanent || o.quasi_permanent;
        g.ultimate_utilisation = ultimate_utilisation || o.ultimate_utilisation;
        g.combined = combined || o.combined;
        return g;
    }
    bool operator==(const VerificationGroups&) const = default;
};

// What the NOTE of a checked case says of it: that a negative moment was
// checked with the bottom edge compressed, or could not be for want of
// top steel. Empty for a positive moment.
inline std::string_view bending_remark(const CaseRecord& record)
{
    if (!hogging(record)) return {};
    return record.get(item::steel_compr) == 0.0f ? "momento negativo senza armatura superiore"
                                                  : "momento negativo: lembo inferiore compresso";
}

// The whole NOTE of a checked case: the negative moment's remark, and the
// concrete's limit reduced for a thin slab where a verification did so.
// An SLU's, the stirrups it could not judge.
inline std::string case_remark(const CaseRecord& record, const Assessment* assessment)
{
    const bool ultimate = assessment != nullptr && assessment->judgement && assessment->judgement->ultimate;
    std::string remark(bending_remark(record));
    auto add = [&](std::string_view part) {
        if (part.empty()) return;
        if (!remark.empty()) remark += "; ";
        remark += part;
    };
    if (assessment != nullptr && assessment->judgement && assessment->judgement->thin_slab > 0.0f) {
        add(assessment->judgement->slab_note());
    }
    if (ultimate) add(stirrup_note(*assessment->judgement));
    // Among several methods, the resistance's own.
    if (assessment != nullptr && assessment->combined()) {
        for (const MethodPart& p : assessment->parts) {
            if (p.judgement && p.judgement->ultimate) add(stirrup_note(*p.judgement));
        }
    }
    return remark;
}

}  // namespace tbeam
