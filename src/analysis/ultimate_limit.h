// The resistance of a section at the ultimate limit state (NTC 2018): in
// bending, the parabola-rectangle concrete and elastic-perfectly plastic
// steel; in shear, without stirrups or with vertical ones. Pure, and in N
// and mm throughout: whatever units a row came in, the callers convert
// into these once and the results back once.
#pragma once

#include <optional>

namespace tbeam {

// The design strengths and the concrete's strain limits, N/mm2.
struct UltimateMaterials {
    double fck;
    double fcd;  // alpha_cc fck / gamma_c
    double fyk;
    double fyd;  // fyk / gamma_s
    double eps_c2;
    double eps_cu;
    double exponent;  // of the parabola
};
// §4.1.2.1.1.1 fcd = 0.85 fck / 1.5; §4.1.2.1.1.3 fyd = fyk / 1.15;
// §4.1.2.1.2.1 the strain limits and the parabola's exponent (their own
// for fck over 50).
UltimateMaterials ultimate_materials(double fck, double fyk);
inline constexpr double steel_modulus = 200000.0;  // Es, N/mm2

// A section as bending sees it, the compressed edge at depth 0: a zone
// `flange_width` wide down to `slab`, `web` wide below it (a rectangle:
// slab 0, or the two widths equal); the tension steel at `depth`, the
// compression steel at `cover`. mm and mm2.
struct BendingSection {
    double depth;
    double cover;
    double web;
    double flange_width;
    double slab;
    double tension_steel;
    double compression_steel;
};

// Where the forces balance with the compressed edge at eps_cu: the
// neutral axis x (mm), the moment about it resisted (N mm, positive), the
// tension steel's strain (positive, as a fraction). Nothing where the
// section has no tension steel, or the forces cannot balance.
struct BendingResistance {
    double x;
    double moment;
    double steel_strain;
};
// `fcd` is the concrete's in bending: the materials' own, or reduced.
std::optional<BendingResistance> bending_resistance(const BendingSection& section, const UltimateMaterials& materials,
                                                    double fcd);

// The shear resistances (N) of a web `web` wide of effective depth `depth`
// (mm), its longitudinal tension steel `longitudinal` (mm2); stirrups of
// `stirrup_area` (all legs, mm2) every `spacing` mm, none where the area is 0.
struct ShearSection {
    double depth;
    double web;
    double longitudinal;
    double stirrup_area;
    double spacing;
};
struct ShearResistance {
    double without_stirrups;  // VRd,c (§4.1.2.3.5.1)
    // With stirrups (§4.1.2.3.5.2): at the cot theta that gives the largest
    // VRd; 0 without.
    double steel;     // VRsd
    double concrete;  // VRcd
    double cot_theta;
    double resistance;  // VRd: VRd,c without stirrups, min(VRsd, VRcd) with
    bool stirrups;
};
ShearResistance shear_resistance(const ShearSection& section, const UltimateMaterials& materials);

// §4.1.6.1.1, for a web `web` wide of effective depth `depth` (mm) with
// stirrups as above: the area a metre (mm2/m) against 1.5 b, their count
// a metre against 3, their spacing against 0.8 of the depth.
struct StirrupMinimum {
    double area_per_metre;
    double least_area_per_metre;
    double per_metre;
    double largest_spacing;
    bool area_short;
    bool count_short;
    bool spacing_over;
    bool broken() const { return area_short || count_short || spacing_over; }
};
StirrupMinimum stirrup_minimum(double web, double depth, double stirrup_area, double spacing);

}  // namespace tbeam
