#include "report/page_tables.h"

#include "format/print_format.h"
#include "format/result_columns.h"
#include "report/page_layout.h"
#include "report/page_text.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tbeam {

namespace {

using page_text::data_figure;
using page_text::result_figure;

constexpr const PageLayout& L = page_layout;

struct Row {
    std::string_view description;
    std::string symbol;
    std::string figure;
    std::string_view unit;
};

// A heading, then one row a quantity: what it is, "symbol = figure", unit.
// The heading and what each row is are alike on most pages, and drawn as
// one shared part.
void table(PdfPage& page, float x, float y, const char* heading, const std::vector<Row>& rows)
{
    const PageLayout::Table& t = L.tables;
    page.begin_shared(x, y);
    page.text(x, y, Font::helvetica_bold, t.heading_size, heading);
    float row_y = y;
    for (const Row& row : rows) {
        row_y += t.leading;
        page.text(x, row_y, Font::helvetica, t.text_size, row.description);
    }
    page.end_shared();
    for (const Row& row : rows) {
        y += t.leading;
        std::string symbol = row.symbol;
        symbol.resize(static_cast<std::size_t>(t.symbol_width), ' ');
        const std::string figure = symbol + " = " + row.figure;
        const float at = x + t.figure_offset;
        page.text(at, y, Font::courier, t.text_size, figure);
        page.text(at + PdfPage::courier_width(t.text_size, figure.size()) + t.unit_gap, y, Font::helvetica,
                  t.text_size, row.unit);
    }
}

// Which steel the data call compressed: the top one, but under a negative
// moment.
std::string_view steel_role(const CaseRecord& r, bool top)
{
    return top != hogging(r) ? "Acciaio compresso" : "Acciaio teso";
}

// A steel layer's state as the check found it, for its stress: its sign, a
// negative one compression, so the top steel is in tension where the
// neutral axis lies above it (X < h'); with no stress to tell, its role.
std::string_view steel_state(const CaseRecord& r, const StressResults& s, bool top)
{
    const float stress = top ? s.sigma_af_prime : s.sigma_af;
    if (stress > 0.0f) return "Acciaio teso";
    if (stress < 0.0f) return "Acciaio compresso";
    return steel_role(r, top);
}

std::vector<Row> data_rows(const CaseRecord& r, UnitSystem units)
{
    const bool si = units == UnitSystem::si;
    return {
        {"Momento flettente", "Mf", data_figure(moment_shown(r.get(item::moment), units)), si ? "kN\xb7m" : "kg\xb7m"},
        {"Taglio", "T", data_figure(force_shown(r.get(item::shear), units)), si ? "kN" : "kg"},
        {"Altezza utile", "h", data_figure(r.get(item::depth)), "cm"},
        {"Copriferro superiore", "h'", data_figure(r.get(item::cover)), "cm"},
        {"Larghezza anima", "b", data_figure(r.get(item::web)), "cm"},
        {"Larghezza ala", "B", data_figure(r.get(item::flange)), "cm"},
        {"Spessore suola", "d", data_figure(r.get(item::slab)), "cm"},
        {steel_role(r, true), "Af'", data_figure(r.get(item::steel_compr)), "cm2"},
        {steel_role(r, false), "Af", data_figure(r.get(item::steel_tension)), "cm2"},
        {"Omogeneizzazione", "n", data_figure(r.get(item::modular_ratio)), ""},
    };
}

std::vector<Row> result_rows(const CaseRecord& r, const StressResults& s, UnitSystem units)
{
    std::vector<Row> rows(result_table.size());
    for (const ResultColumn& c : result_table) {
        std::string_view label = c.label;
        if (c.value == &StressResults::sigma_af_prime) label = steel_state(r, s, true);
        if (c.value == &StressResults::sigma_af) label = steel_state(r, s, false);
        rows[static_cast<std::size_t>(c.page_line)] = {label, std::string(c.symbol), result_figure(picture_in(c, units), figure_in(c, s, units)),
                                                       unit_name_in(c, units)};
    }
    return rows;
}

}  // namespace

float draw_tables(PdfPage& page, float left, float width, float top, const CaseRecord& record,
                  const StressResults& results, UnitSystem units)
{
    const std::vector<Row> data = data_rows(record, units);
    const std::vector<Row> figures = result_rows(record, results, units);
    table(page, left, top, "DATI", data);
    table(page, left + L.tables.results_column * width, top, "RISULTATI", figures);
    return L.tables.leading * static_cast<float>(std::max(data.size(), figures.size())) + L.after_tables;
}

}  // namespace tbeam
