#include "report/report_page.h"

#include "format/print_format.h"
#include "report/pdf_writer.h"
#include "report/report.h"
#include "version.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tbeam {

namespace {

constexpr float margin = 56.7f;  // 2 cm
constexpr float table_leading = 13.0f;
constexpr float label_size = 8.0f;

// The largest size up to `size` at which `characters` fit in `width`: exact
// for Courier, and for Helvetica a bold average, which its capitals stay near.
float fitted(float size, float width, std::size_t characters)
{
    const float wanted = 0.6f * static_cast<float>(characters);
    if (wanted * size <= width) return size;
    // Down to the hundredth of a point the page is written with.
    const float fits = static_cast<float>(static_cast<int>(width / wanted * 100.0f)) / 100.0f;
    return std::max(fits, 6.0f);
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
    page.text(x, y, Font::helvetica_bold, 10.0f, heading);
    for (const Row& row : rows) {
        y += table_leading;
        page.text(x, y, Font::helvetica, 9.0f, row.description);
        std::string symbol = row.symbol;
        symbol.resize(9, ' ');  // the widest symbol, SIGMA Af', so the "=" align
        const std::string figure = symbol + " = " + row.figure;
        const float at = x + 112.0f;
        page.text(at, y, Font::courier, 9.0f, figure);
        page.text(at + PdfPage::courier_width(9.0f, figure.size()) + 3.0f, y, Font::helvetica, 9.0f, row.unit);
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

// The cross-section to scale in the left part of the frame, the stress
// diagram of the homogenised section beside it, and the figures at their
// depths at the right; the neutral axis dashed across both.
void draw_section(PdfPage& page, const CaseRecord& r, const StressResults& s, float left, float top, float width,
                  float height)
{
    const float h = r.get(item::depth);
    const float hp = r.get(item::cover);
    const float b = r.get(item::web);
    const float bf = r.get(item::flange);
    const float d = r.get(item::slab);
    const float x = s.x;

    // The web is drawn down to h + h'; the neutral axis may lie below it.
    const float bottom = std::max(h + hp, d);
    const float last = std::max(bottom, x);
    const float section_zone = 0.40f * width;
    const float widest = std::max(bf, b);
    const float scale = std::min((section_zone - 20.0f) / widest, height / last);
    auto y_at = [&](float depth) { return top + depth * scale; };

    const float cx = left + section_zone / 2.0f;
    std::vector<std::pair<float, float>> outline;
    auto corner = [&](float across, float depth) { outline.emplace_back(cx + across * scale, y_at(depth)); };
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
    page.polygon(outline, 1.0f, 0.9f);

    const float bar = std::min(3.0f, b * scale / 5.0f);
    for (const auto& [area, depth] : {std::pair{r.get(item::steel_compr), hp}, std::pair{r.get(item::steel_tension), h}}) {
        if (area <= 0.0f) continue;
        page.dot(cx - b * scale / 4.0f, y_at(depth), bar);
        page.dot(cx + b * scale / 4.0f, y_at(depth), bar);
    }

    // Linear from SIGMA cls at the top fibre through zero at the neutral
    // axis; compression to the left of the axis, tension to the right.
    const float axis = left + 0.585f * width;
    const float reach = 0.12f * width;
    const float top_stress = s.sigma_cls;
    const float steel_stress = top_stress * (x - h) / x;
    const float largest = std::max(std::fabs(top_stress), std::fabs(steel_stress));
    const float per_unit = largest > 0.0f ? reach / largest : 0.0f;
    auto x_of = [&](float stress) { return axis - stress * per_unit; };
    page.polygon({{axis, y_at(0.0f)}, {x_of(top_stress), y_at(0.0f)}, {x_of(steel_stress), y_at(h)}, {axis, y_at(h)}},
                 0.8f, 0.8f);
    page.line(axis, y_at(0.0f), axis, y_at(h), 1.0f);

    const float labels_at = left + 0.74f * width;
    page.dashed_line(cx - widest * scale / 2.0f - 8.0f, y_at(x), labels_at - 4.0f, y_at(x), 0.8f, 6.0f, 4.0f);

    struct Label {
        float depth;
        std::string text;
    };
    // As the screen writes them.
    std::vector<Label> labels{{0.0f, picture(result_picture::sigma_cls, s.sigma_cls)},
                              {x, picture(result_picture::x, x) + " cm"},
                              {h, picture(result_picture::sigma_af, s.sigma_af)}};
    if (r.get(item::steel_compr) != 0.0f) labels.push_back({hp, picture(result_picture::sigma_af_prime, s.sigma_af_prime)});
    // Top to bottom; four labels at most, so a plain insertion.
    for (std::size_t i = 1; i < labels.size(); ++i) {
        for (std::size_t j = i; j > 0 && labels[j].depth < labels[j - 1].depth; --j) std::swap(labels[j], labels[j - 1]);
    }
    float previous = -1e9f;
    for (const Label& label : labels) {
        // Never on top of the one above.
        const float y = std::max(y_at(label.depth) + label_size / 3.0f, previous + label_size + 3.0f);
        page.text(labels_at, y, Font::courier, label_size, label.text);
        previous = y;
    }
    page.text(left, std::max(y_at(last), previous) + 24.0f, Font::helvetica, label_size,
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
    const float left = margin;
    const float width = size.width - 2.0f * margin;

    float y = margin;
    if (with_title) {
        y += 16.0f;
        const std::string& title = record.print_title();
        page.text(left, y, Font::helvetica_bold, fitted(16.0f, width, title.size()), title);
        y += 14.0f;
    }
    y += 12.0f;
    page.text(left, y, Font::helvetica_bold, 12.0f, "VERIFICA A FLESSIONE RETTA: TRAVE A 'T'");
    y += 20.0f;
    // As a dot-matrix sheet has them, so that the two read the same.
    for (const std::string& line : report_lines(record, results)) {
        page.text(left, y, Font::courier, fitted(9.0f, width, line.size()), line);
        y += 12.0f;
    }
    y += 16.0f;
    const std::vector<Row> data = data_rows(record);
    table(page, left, y, "DATI", data);
    table(page, left + 0.55f * width, y, "RISULTATI", result_rows(results));
    y += table_leading * static_cast<float>(data.size()) + 30.0f;

    if (drawable(record, results)) {
        page.text(left, y, Font::helvetica_bold, 10.0f, "SEZIONE");
        page.text(left + 0.45f * width, y, Font::helvetica_bold, 10.0f, "DIAGRAMMA DELLE TENSIONI");
        y += 16.0f;
        const float room = size.height - margin - 40.0f - y;
        draw_section(page, record, results, left, y, width, std::min(room, 340.0f));
    }
    page.text(left, size.height - margin + 12.0f, Font::helvetica, 7.0f, std::string("tbeam ") + version);
    return page.document();
}

}  // namespace tbeam
