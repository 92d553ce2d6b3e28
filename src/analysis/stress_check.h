// Stresses in a cracked reinforced-concrete T-section under bending and
// shear, by the allowable-stress method with the steel taken n times.
#pragma once

#include "analysis/case_record.h"

#include <cmath>

namespace tbeam {

// Units follow the record: cm, cm2, kg*cm, so every stress is in kg/cm2.
struct StressResults {
    float x = 0.0f;               // neutral-axis depth below the top fibre, cm
    float sigma_cls = 0.0f;       // concrete compressive stress at the top fibre
    float tau_cls = 0.0f;         // shear stress
    float sigma_af_prime = 0.0f;  // compression steel; negative means compression
    float sigma_af = 0.0f;        // tension steel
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
StressResults check(const CaseRecord& record);

// Whether a figure can be shown at all.
inline bool is_valid(float value) { return std::isfinite(value); }

}  // namespace tbeam
