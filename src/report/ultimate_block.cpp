/*
 * Turns one ultimate limit state judgement into finished lines of text and computes no resistance
 * itself: the figures, ratios and pass flags are read from the judgement. The lines are appended
 * in reading order, and the caller places them on the page from top to bottom, choosing the font
 * from each line's bold flag. Small formatters settle units, decimals and the n.d. text, so a
 * figure that could not be computed still leaves its label in place.
 */
#include "report/ultimate_block.h"

#include "format/print_format.h"

#include <cmath>

namespace tbeam {

namespace {

// A figure with its unit in the run's system; n.d. where not computed.
std::string shown(float value, Quantity q, UnitSystem units)
{
    if (!is_valid(value)) return std::string(not_available);
    const Unit& unit = unit_in(q, units);
    // Lengths keep two decimals in both systems; other quantities get two in SI and one in kg, so
    // a moment of 1234.56 kgm loses its last digit while x does not.
    const int decimals = q == Quantity::length ? 2 : units == UnitSystem::si ? 2 : 1;
    return fixed_decimals(in_system(value, q, units), decimals) + " " + std::string(unit.name);
}

std::string ratio(float value) { return is_valid(value) ? two_decimals(value) : std::string(not_available); }
std::string strength(float value) { return fixed_decimals(value, 2) + " N/mm2"; }

}  // namespace

std::vector<BlockLine> ultimate_lines(const Assessment& a, UnitSystem units)
{
    std::vector<BlockLine> lines;
    // Both dereferences need a value: draw_method comes here only after finding `ultimate` set in
    // the judgement.
    const Judgement& j = *a.judgement;
    const UltimateJudgement& u = *j.ultimate;
    auto add = [&](std::string text) { lines.push_back({std::move(text), false}); };
    add(a.applied + ": NTC 2018, stato limite ultimo, flessione e taglio");
    // The literal is split after \xa7 because a hex escape takes in every hex digit that follows:
    // joined, the 4 of the paragraph number would become part of the character.
    add("fcd = 0.85 fck / 1.5 = " + strength(u.fcd) + " (\xa7" "4.1.2.1.1.1); fyd = fyk / 1.15 = " + strength(u.fyd)
        + " (\xa7" "4.1.2.1.1.3)");
    if (j.thin_slab > 0.0f) {
        add("in flessione 0.80 fcd = " + strength(u.fcd_bending) + ": soletta di " + fixed_decimals(j.thin_slab, 1)
            + " cm, minore di 5 cm (\xa7" "4.1.2.1.1.1)");
    }
    // Bending, §4.1.2.3.4.2.
    const std::string depth = u.negative ? "H - h'" : "h";
    add("Flessione (\xa7" "4.1.2.3.4.2, parabola-rettangolo \xa7" "4.1.2.1.2.1): MEd = " + shown(u.moment, Quantity::moment, units)
        + (u.negative ? ", lembo inferiore compresso" : ""));
    if (j.no_tension_steel) {
        add("  armatura tesa assente: MRd = 0");
    } else {
        add("  MRd = " + shown(u.resistance, Quantity::moment, units) + "   x = " + shown(u.x, Quantity::length, units) + "   x/"
            + depth + " = " + ratio(u.x_ratio) + "   eps s = " + (is_valid(u.steel_strain) ? fixed_decimals(u.steel_strain, 2) : "n.d.")
            + " per mille   rapporto " + ratio(u.moment_ratio));
    }
    // Shear, §4.1.2.3.5.
    const std::string ved = u.has_shear ? "VEd = " + shown(u.shear, Quantity::force, units) : std::string("VEd non dato");
    // Without VEd the resistance is still written, but the ratio is left out in both branches.
    if (u.stirrups) {
        add("Taglio con staffe (\xa7" "4.1.2.3.5.2): " + ved + "   Asw = " + fixed_decimals(u.stirrup_area, 3) + " cm2 ogni "
            + fixed_decimals(u.stirrup_spacing, 1) + " cm");
        add("  VRsd = " + shown(u.steel, Quantity::force, units) + "   VRcd = " + shown(u.concrete, Quantity::force, units)
            + "   cot theta = " + two_decimals(u.cot_theta) + "   VRd = " + shown(u.shear_resistance, Quantity::force, units)
            + (u.has_shear ? "   rapporto " + ratio(u.shear_ratio) : ""));
    } else {
        add("Taglio senza staffe (\xa7" "4.1.2.3.5.1): " + ved + "   VRd,c = " + shown(u.without_stirrups, Quantity::force, units)
            + (u.has_shear ? "   rapporto " + ratio(u.shear_ratio) : ""));
    }
    if (!u.has_shear) add("  taglio non verificato: manca VEd");
    // Minimum stirrups, §4.1.6.1.1.
    if (u.stirrups) {
        // The flags record a rule broken, so true prints NO.
        auto rule = [](bool broken) { return broken ? "  NO" : "  si'"; };
        add("Staffe minime (\xa7" "4.1.6.1.1): Asw/s = " + fixed_decimals(u.area_per_metre, 2) + " cm2/m, almeno 1.5 b = "
            + fixed_decimals(u.least_area_per_metre, 2) + " cm2/m" + rule(u.area_short));
        add("  " + fixed_decimals(u.per_metre, 2) + " staffe al metro, almeno 3" + rule(u.count_short) + "   passo "
            + fixed_decimals(u.stirrup_spacing, 1) + " cm, al piu' 0.8 " + depth + " = " + fixed_decimals(u.largest_spacing, 1)
            + " cm" + rule(u.spacing_over));
    } else {
        add("Staffe minime (\xa7" "4.1.6.1.1): " + stirrup_note(j));
    }
    // The verdict is this method's own, from `j`; among several methods draw_combined adds the
    // whole one afterwards.
    lines.push_back({"ESITO: " + j.verdict_text() + (is_valid(j.utilisation) ? "   U = " + two_decimals(j.utilisation) : ""), true});
    return lines;
}

}  // namespace tbeam
