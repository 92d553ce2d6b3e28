#include "report/verification_block.h"

#include "format/print_format.h"
#include "format/result_columns.h"
#include "report/page_layout.h"
#include "report/page_text.h"
#include "report/ultimate_block.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tbeam {

namespace {

using page_text::result_figure;

constexpr const PageLayout& L = page_layout;

// What each method is, under its name.
std::string_view method_description(std::string_view applied)
{
    if (applied.starts_with("TA ")) return "tensioni ammissibili, DM 14/02/1992";
    if (applied.starts_with("SLE-RARA ")) return "NTC 2018, tensioni in esercizio, combinazione caratteristica (rara)";
    return "NTC 2018, tensioni in esercizio, combinazione quasi permanente";
}

// The VERIFICA block: what was applied, each judged figure with its limit
// in kg/cm2 and N/mm2 and their ratio, and the verdict in bold; or why no
// verification could be applied. Returns the baseline of its last line.
float draw_method(PdfPage& page, float left, float y, const StressResults& s, const Assessment& a, UnitSystem units, bool alone = true);

// What several methods applied: each method's block on its own moment, in
// the order TA, SLE-RARA, SLE-QP, SLU, then the whole verdict.
float draw_combined(PdfPage& page, float left, float y, const Assessment& a, UnitSystem units)
{
    const PageLayout::Table& t = L.tables;
    page.text(left, y, Font::helvetica, t.text_size, a.applied + ": NTC 2018, piu' verifiche della stessa sezione");
    for (const MethodPart& part : a.parts) {
        y += t.leading * 1.5f;
        const std::string applied = part_applied(a, part);
        if (!part.judgement) {
            page.text(left, y, Font::helvetica, t.text_size, applied + ": " + part.missing);
            continue;
        }
        Assessment own;
        own.asked = true;
        own.applied = applied;
        own.judgement = part.judgement;
        own.parts = {part};
        y = draw_method(page, left, y, part.stresses, own, units, false);
        // The moment it judged, and where that is Mf for want of its own.
        if (part.method == Method::characteristic || part.method == Method::quasi_permanent) {
            y += t.leading;
            const std::string moment = fixed_decimals(moment_shown(part.moment, units), 2) + (units == UnitSystem::si ? " kNm" : " kgm");
            const std::string_view own_column = part.method == Method::characteristic ? "Mrara" : "Mqp";
            page.text(left, y, Font::helvetica, t.text_size,
                      std::string(method_name(part.method)) + (part.on_mf ? " su Mf = " : " su " + std::string(own_column) + " = ") + moment);
        }
    }
    y += t.leading * 1.5f;
    const Judgement& j = *a.judgement;
    const std::string utilisation = is_valid(j.utilisation) ? "   U = " + two_decimals(j.utilisation) : "";
    page.text(left, y, Font::helvetica_bold, t.text_size, "ESITO: " + a.verdict_text() + utilisation);
    return y;
}

float draw_verification(PdfPage& page, float left, float y, const StressResults& s, const Assessment& a, UnitSystem units)
{
    const PageLayout::Table& t = L.tables;
    page.text(left, y, Font::helvetica_bold, t.heading_size, "VERIFICA");
    y += t.leading;
    if (!a.judgement) {
        page.text(left, y, Font::helvetica, t.text_size, a.reason);
        return y;
    }
    if (a.combined()) return draw_combined(page, left, y, a, units);
    // One method: the stresses it judged, which are Mf's but for a row's
    // own moment of its combination.
    return draw_method(page, left, y, a.parts.empty() ? s : a.parts.front().stresses, a, units);
}

// One method's block, under the heading: what it applied, each judged
// figure with its limit and ratio, the verdict in bold. Returns the
// baseline of its last line.
float draw_method(PdfPage& page, float left, float y, const StressResults& s, const Assessment& a, UnitSystem units, bool alone)
{
    const PageLayout::Table& t = L.tables;
    const Judgement& j = *a.judgement;
    if (j.ultimate) {
        // The section's resistance: its own lines, the first where the
        // method's name stands for the others.
        bool first = true;
        for (const BlockLine& line : ultimate_lines(a, units)) {
            if (!first) y += t.leading;
            first = false;
            page.text(left, y, line.bold ? Font::helvetica_bold : Font::helvetica, t.text_size, line.text);
        }
        return y;
    }
    page.text(left, y, Font::helvetica, t.text_size, a.applied + ": " + std::string(method_description(a.applied)));
    auto limit_text = [](float limit) {
        return fixed_decimals(limit, 1) + " kg/cm2 = " + fixed_decimals(limit / kgcm2_per_nmm2, 2) + " N/mm2";
    };
    // Each figure as the results table above writes it.
    struct Judged {
        const char* symbol;
        std::string_view picture;
        float figure;
        std::string limits;
        float ratio;
    };
    // Each figure in the run's units, as the results table above writes it.
    auto in = [&](std::size_t k, float value) { return Judged{nullptr, picture_in(result_table[k], units), in_system(value, Quantity::stress, units), {}, 0.0f}; };
    auto judged = [&](const char* symbol, std::size_t k, float value, std::string limits, float ratio) {
        Judged row = in(k, value);
        row.symbol = symbol;
        row.limits = std::move(limits);
        row.ratio = ratio;
        return row;
    };
    std::vector<Judged> rows{judged("SIGMA cls", 1, s.sigma_cls, "limite " + limit_text(j.concrete_limit), j.concrete_ratio)};
    if (is_valid(j.steel_limit)) {
        const std::string steel = "limite " + limit_text(j.steel_limit);
        rows.push_back(judged("SIGMA Af'", 3, s.sigma_af_prime, steel, j.top_steel_ratio));
        rows.push_back(judged("SIGMA Af", 4, s.sigma_af, steel, j.bottom_steel_ratio));
    }
    // The shear against each band's limit, each with its own ratio: tau c0
    // here, tau c1 on the next line (the one UTILIZZO counts).
    if (is_valid(j.tau_c1)) rows.push_back(judged("Tau z", 2, j.tau, "tau c0 " + limit_text(j.tau_c0), j.tau / j.tau_c0));
    // In columns: each figure right-aligned in the width of the widest.
    std::size_t figure_width = 0;
    for (const Judged& row : rows) figure_width = std::max(figure_width, result_figure(row.picture, row.figure).size());
    auto figure_of = [&](const Judged& row) {
        const std::string figure = result_figure(row.picture, row.figure);
        return std::string(figure_width - figure.size(), ' ') + figure;
    };
    const std::string unit_label = units == UnitSystem::si ? " N/mm2   " : " kg/cm2   ";
    for (const Judged& row : rows) {
        std::string symbol = row.symbol;
        symbol.resize(static_cast<std::size_t>(t.symbol_width), ' ');
        y += t.leading;
        page.text(left, y, Font::courier, t.text_size,
                  symbol + " = " + figure_of(row) + unit_label + row.limits + "   rapporto "
                      + (is_valid(row.ratio) ? two_decimals(row.ratio) : "n.d."));
    }
    if (is_valid(j.tau_c1)) {
        // The upper band's limit under the lower's; the shear's ratio is to it.
        const std::size_t before_limits = static_cast<std::size_t>(t.symbol_width) + 3 + figure_width + unit_label.size();
        y += t.leading;
        page.text(left, y, Font::courier, t.text_size,
                  std::string(before_limits, ' ') + "tau c1 " + limit_text(j.tau_c1) + "   rapporto "
                      + (is_valid(j.shear_ratio) ? two_decimals(j.shear_ratio) : "n.d."));
    }
    y += t.leading;
    const std::string utilisation = is_valid(j.utilisation) ? "   U = " + two_decimals(j.utilisation) : "";
    page.text(left, y, Font::helvetica_bold, t.text_size, "ESITO: " + j.verdict_text() + utilisation);
    if (j.thin_slab > 0.0f) {
        y += t.leading;
        page.text(left, y, Font::helvetica, t.text_size, "limite di SIGMA cls " + j.slab_note());
    }
    // A service check judges stresses alone: what it leaves is said, so
    // that VERIFICATA is not read for more (among other methods, they say it).
    if (alone && a.applied.starts_with("SLE-")) {
        y += t.leading;
        page.text(left, y, Font::helvetica, t.text_size, "solo tensioni di esercizio: taglio e SLU non verificati");
    }
    return y;
}

}  // namespace

float draw_verification_block(PdfPage& page, float left, float top, const StressResults& results,
                              const Assessment& assessment, UnitSystem units)
{
    return draw_verification(page, left, top, results, assessment, units) - top + L.after_tables;
}

}  // namespace tbeam
