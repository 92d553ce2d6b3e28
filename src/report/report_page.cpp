#include "report/report_page.h"

#include "format/print_format.h"
#include "report/page_layout.h"
#include "report/pdf_writer.h"
#include "report/report.h"
#include "version.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tbeam {

namespace {

constexpr const PageLayout& L = page_layout;

// The largest size up to `size` at which `characters` fit in `width`: exact
// for Courier, and for Helvetica a bold average, which its capitals stay near.
float fitted(float size, float width, std::size_t characters)
{
    const float wanted = PdfPage::courier_width(1.0f, characters);
    if (wanted * size <= width) return size;
    // Down to the hundredth of a point the page is written with.
    const float fits = static_cast<float>(static_cast<int>(width / wanted * 100.0f)) / 100.0f;
    return std::max(fits, L.min_font_size);
}

std::string trimmed(std::string s)
{
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The figures as the screen shows them: the data in free format, the
// results through the screen's pictures; "n.d." where not computable.
std::string data_figure(float value) { return trimmed(free_format(value)); }
// The figure alone of one of the screen's result pictures.
std::string result_figure(std::string_view pic, float value)
{
    return trimmed(picture(pic.substr(pic.find('#')), value));
}

struct Row {
    const char* description;
    std::string symbol;
    std::string figure;
    const char* unit;
};

// A heading, then one row a quantity: what it is, "symbol = figure", unit.
void table(PdfPage& page, float x, float y, const char* heading, const std::vector<Row>& rows)
{
    const PageLayout::Table& t = L.tables;
    page.text(x, y, Font::helvetica_bold, t.heading_size, heading);
    for (const Row& row : rows) {
        y += t.leading;
        page.text(x, y, Font::helvetica, t.text_size, row.description);
        std::string symbol = row.symbol;
        symbol.resize(static_cast<std::size_t>(t.symbol_width), ' ');
        const std::string figure = symbol + " = " + row.figure;
        const float at = x + t.figure_offset;
        page.text(at, y, Font::courier, t.text_size, figure);
        page.text(at + PdfPage::courier_width(t.text_size, figure.size()) + t.unit_gap, y, Font::helvetica,
                  t.text_size, row.unit);
    }
}

std::vector<Row> data_rows(const CaseRecord& r)
{
    return {
        {"Momento flettente", "Mf", data_figure(r.get(item::moment) / kgcm_per_kgm), "kg\xb7m"},
        {"Taglio", "T", data_figure(r.get(item::shear)), "kg"},
        {"Altezza utile", "h", data_figure(r.get(item::depth)), "cm"},
        {"Copriferro superiore", "h'", data_figure(r.get(item::cover)), "cm"},
        {"Larghezza anima", "b", data_figure(r.get(item::web)), "cm"},
        {"Larghezza ala", "B", data_figure(r.get(item::flange)), "cm"},
        {"Spessore suola", "d", data_figure(r.get(item::slab)), "cm"},
        {"Acciaio compresso", "Af'", data_figure(r.get(item::steel_compr)), "cm2"},
        {"Acciaio teso", "Af", data_figure(r.get(item::steel_tension)), "cm2"},
        {"Omogeneizzazione", "n", data_figure(r.get(item::modular_ratio)), ""},
    };
}

std::vector<Row> result_rows(const StressResults& s)
{
    return {
        {"Asse neutro", "X", result_figure(result_picture::x, s.x), "cm"},
        {"Calcestruzzo", "SIGMA cls", result_figure(result_picture::sigma_cls, s.sigma_cls), "kg/cm2"},
        {"Tensione tangenziale", "Tau cls", result_figure(result_picture::tau_cls, s.tau_cls), "kg/cm2"},
        {"Acciaio compresso", "SIGMA Af'", result_figure(result_picture::sigma_af_prime, s.sigma_af_prime), "kg/cm2"},
        {"Acciaio teso", "SIGMA Af", result_figure(result_picture::sigma_af, s.sigma_af), "kg/cm2"},
    };
}

// The drawing's box on the page and the section's scale in it: depths
// below the top fibre and distances across the section's axis, in cm, to
// points on the page.
struct SectionFrame {
    float left;
    float top;
    float width;
    float scale;       // points per cm
    float centre;      // the section's axis, across the page
    float y_at(float depth) const { return top + depth * scale; }
    float x_at(float across) const { return centre + across * scale; }
    float column(float fraction) const { return left + fraction * width; }
};

// The web is drawn down to h + h'; the neutral axis may lie below it.
float section_bottom(const CaseRecord& r)
{
    return std::max(r.get(item::depth) + r.get(item::cover), r.get(item::slab));
}

SectionFrame frame_for(const CaseRecord& r, const StressResults& s, float left, float top, float width, float height)
{
    const PageLayout::Drawing& d = L.drawing;
    const float zone = d.section_zone * width;
    const float widest = std::max(r.get(item::flange), r.get(item::web));
    const float deepest = std::max(section_bottom(r), s.x);
    const float scale = std::min((zone - d.section_side_room) / widest, height / deepest);
    return {left, top, width, scale, left + zone / 2.0f};
}

// The T, filled, with the web down to h + h'.
void draw_outline(PdfPage& page, const SectionFrame& f, const CaseRecord& r)
{
    const float b = r.get(item::web);
    const float bf = r.get(item::flange);
    const float d = r.get(item::slab);
    const float bottom = section_bottom(r);
    std::vector<std::pair<float, float>> outline;
    auto corner = [&](float across, float depth) { outline.emplace_back(f.x_at(across), f.y_at(depth)); };
    corner(-bf / 2.0f, 0.0f);
    corner(bf / 2.0f, 0.0f);
    corner(bf / 2.0f, d);
    if (bottom > d) {
        corner(b / 2.0f, d);
        corner(b / 2.0f, bottom);
        corner(-b / 2.0f, bottom);
        corner(-b / 2.0f, d);
    }
    corner(-bf / 2.0f, d);
    page.polygon(outline, L.drawing.outline_width, L.drawing.outline_grey);
}

// Two dots for each layer of steel, at its depth, a quarter of the web in
// from the axis.
void draw_steel(PdfPage& page, const SectionFrame& f, const CaseRecord& r)
{
    const float b = r.get(item::web);
    const float radius = std::min(L.drawing.bar_radius, b * f.scale / L.drawing.bar_per_web);
    const std::pair<float, float> layers[] = {{r.get(item::steel_compr), r.get(item::cover)},
                                              {r.get(item::steel_tension), r.get(item::depth)}};
    for (const auto& [area, depth] : layers) {
        if (area <= 0.0f) continue;
        page.dot(f.x_at(-b / 4.0f), f.y_at(depth), radius);
        page.dot(f.x_at(b / 4.0f), f.y_at(depth), radius);
    }
}

// Linear from SIGMA cls at the top fibre through zero at the neutral axis
// down to the tension steel; compression to the left of the zero line,
// tension to the right.
void draw_stress_diagram(PdfPage& page, const SectionFrame& f, const CaseRecord& r, const StressResults& s)
{
    const PageLayout::Drawing& d = L.drawing;
    const float h = r.get(item::depth);
    const float axis = f.column(d.diagram_axis);
    const float reach = d.diagram_reach * f.width;
    const float top_stress = s.sigma_cls;
    const float steel_stress = top_stress * (s.x - h) / s.x;
    const float largest = std::max(std::fabs(top_stress), std::fabs(steel_stress));
    const float per_unit = largest > 0.0f ? reach / largest : 0.0f;
    auto x_of = [&](float stress) { return axis - stress * per_unit; };
    page.polygon({{axis, f.y_at(0.0f)}, {x_of(top_stress), f.y_at(0.0f)}, {x_of(steel_stress), f.y_at(h)}, {axis, f.y_at(h)}},
                 d.diagram_width, d.diagram_grey);
    page.line(axis, f.y_at(0.0f), axis, f.y_at(h), d.diagram_axis_width);
}

// The neutral axis dashed across the section and the diagram.
void draw_neutral_axis(PdfPage& page, const SectionFrame& f, const CaseRecord& r, const StressResults& s)
{
    const PageLayout::Drawing& d = L.drawing;
    const float widest = std::max(r.get(item::flange), r.get(item::web));
    page.dashed_line(f.x_at(-widest / 2.0f) - d.axis_overhang, f.y_at(s.x), f.column(d.labels_column) - d.axis_before_labels,
                     f.y_at(s.x), d.axis_width, d.dash, d.dash_gap);
}

// The figures at their depths, as the screen writes them, top to bottom and
// never on top of one another. Returns the baseline of the lowest.
float draw_labels(PdfPage& page, const SectionFrame& f, const CaseRecord& r, const StressResults& s)
{
    const PageLayout::Drawing& d = L.drawing;
    struct Label {
        float depth;
        std::string text;
    };
    std::vector<Label> labels{{0.0f, picture(result_picture::sigma_cls, s.sigma_cls)},
                              {s.x, picture(result_picture::x, s.x) + " cm"},
                              {r.get(item::depth), picture(result_picture::sigma_af, s.sigma_af)}};
    if (r.get(item::steel_compr) != 0.0f) {
        labels.push_back({r.get(item::cover), picture(result_picture::sigma_af_prime, s.sigma_af_prime)});
    }
    std::stable_sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.depth < b.depth; });
    float previous = -std::numeric_limits<float>::infinity();
    for (const Label& label : labels) {
        // On its depth, the baseline a third of the size below it.
        const float y = std::max(f.y_at(label.depth) + d.label_size / 3.0f, previous + d.label_size + d.label_gap);
        page.text(f.column(d.labels_column), y, Font::courier, d.label_size, label.text);
        previous = y;
    }
    return previous;
}

void draw_section(PdfPage& page, const CaseRecord& r, const StressResults& s, float left, float top, float width,
                  float height)
{
    const SectionFrame f = frame_for(r, s, left, top, width, height);
    draw_outline(page, f, r);
    draw_steel(page, f, r);
    draw_stress_diagram(page, f, r, s);
    draw_neutral_axis(page, f, r, s);
    const float lowest_label = draw_labels(page, f, r, s);
    const float lowest = std::max(f.y_at(std::max(section_bottom(r), s.x)), lowest_label);
    page.text(left, lowest + L.drawing.note_drop, Font::helvetica, L.drawing.label_size,
              "Tensioni in kg/cm2 nella sezione omogeneizzata; una tensione negativa nell'acciaio e' di compressione.");
}

}  // namespace

bool drawable(const CaseRecord& record, const StressResults& results)
{
    for (float v : {results.x, results.sigma_cls, results.tau_cls, results.sigma_af_prime, results.sigma_af}) {
        if (!is_valid(v)) return false;
    }
    for (int i : {item::depth, item::cover, item::web, item::flange, item::slab}) {
        if (!(record.get(i) > 0.0f)) return false;
    }
    // The stress diagram passes through zero at the neutral axis.
    return results.x > 0.0f;
}

std::string build_page(const CaseRecord& record, const StressResults& results, bool with_title, Paper paper)
{
    const PaperSize size = paper_size(paper);
    PdfPage page(size.width, size.height);
    const float left = L.margin;
    const float width = size.width - 2.0f * L.margin;

    float y = L.margin;
    if (with_title) {
        y += L.title.drop;
        const std::string& title = record.print_title();
        page.text(left, y, Font::helvetica_bold, fitted(L.title.size, width, title.size()), title);
        y += L.after_title;
    }
    y += L.heading.drop;
    page.text(left, y, Font::helvetica_bold, L.heading.size, "VERIFICA A FLESSIONE RETTA: TRAVE A 'T'");
    y += L.after_heading;
    // As a dot-matrix sheet has them, so that the two read the same.
    for (const std::string& line : report_lines(record, results)) {
        page.text(left, y, Font::courier, fitted(L.report_line_size, width, line.size()), line);
        y += L.report_leading;
    }
    y += L.before_tables;
    const std::vector<Row> data = data_rows(record);
    table(page, left, y, "DATI", data);
    table(page, left + L.tables.results_column * width, y, "RISULTATI", result_rows(results));
    y += L.tables.leading * static_cast<float>(data.size()) + L.after_tables;

    if (drawable(record, results)) {
        const PageLayout::Drawing& d = L.drawing;
        page.text(left, y, Font::helvetica_bold, d.heading_size, "SEZIONE");
        page.text(left + d.diagram_heading_column * width, y, Font::helvetica_bold, d.heading_size,
                  "DIAGRAMMA DELLE TENSIONI");
        y += d.after_heading;
        const float room = size.height - L.margin - d.foot_room - y;
        draw_section(page, record, results, left, y, width, std::min(room, d.max_height));
    }
    page.text(left, size.height - L.margin + L.foot.drop, Font::helvetica, L.foot.size, std::string("tbeam ") + version);
    return page.document();
}

}  // namespace tbeam
