// Stresses in a cracked reinforced-concrete T-section under bending and
// shear, by the allowable-stress method with the steel taken n times.
#pragma once

#include <string>

#include "analysis/case_record.h"

#include <cmath>

namespace tbeam {

// Units follow the record: cm, cm2, kg*cm, so every stress is in kg/cm2.
// Under a negative moment the section is checked turned over (see
// `check`), and the figures stay on the layers they belong to: X and
// SIGMA cls are then measured from the bottom edge, Af' is the steel in
// tension and Af the compressed one.
struct StressResults {
    float x = 0.0f;               // neutral-axis depth from the compressed edge, cm
    float sigma_cls = 0.0f;       // concrete compressive stress at the compressed edge
    float tau_cls = 0.0f;         // shear stress
    float sigma_af_prime = 0.0f;  // top steel; negative means compression
    float sigma_af = 0.0f;        // bottom steel
    // The shear stress with the textbook lever arm I/Sn, Sn the static
    // moment of the homogenised compressed zone (the steel taken n times):
    // beside the method's Tau cls, never instead of it.
    float tau_z = 0.0f;

    bool operator==(const StressResults&) const = default;
};

// Pure: reads the record, never writes it, keeps nothing between calls.
// Arithmetic that cannot be carried out (web width 0, no real root, zero
// inertia...) yields NaN or infinity instead of stopping, so the case the
// engineer typed is never lost; callers show such a figure as "not available".
//
// A negative moment compresses the bottom edge: the check is that of the
// section turned over, with the covers top and bottom taken equal (the
// total height h + h'), the web alone in compression and the two steels
// exchanged. With no top steel nothing carries the tension: SIGMA Af' is 0
// and every other figure NaN.
StressResults check(const CaseRecord& record);

// Whether the moment held compresses the bottom edge.
inline bool hogging(const CaseRecord& record) { return record.get(item::moment) < 0.0f; }

// Why a section cannot stand as typed, in the words a table's NOTE says it
// ("h non positiva", "h' non minore di h", "b non positiva", "Af negativa",
// "Af' negativa", "d negativa"); empty where it can. The figures of such a
// section would be n.d. or a steel in the wrong state.
inline std::string impossible_section(const CaseRecord& r)
{
    if (!(r.get(item::depth) > 0.0f)) return "h non positiva";
    if (r.get(item::steel_compr) > 0.0f && !(r.get(item::cover) < r.get(item::depth))) return "h' non minore di h";
    if (!(r.get(item::web) > 0.0f)) return "b non positiva";
    if (r.get(item::steel_tension) < 0.0f) return "Af negativa";
    if (r.get(item::steel_compr) < 0.0f) return "Af' negativa";
    if (r.get(item::slab) < 0.0f) return "d negativa";
    return {};
}

// The total height of a section checked turned over, h + h'.
inline float total_height(const CaseRecord& record)
{
    const float given = record.given_total_height();
    return given > 0.0f ? given : record.get(item::depth) + record.get(item::cover);
}

// Whether a figure can be shown at all.
inline bool is_valid(float value) { return std::isfinite(value); }

}  // namespace tbeam
