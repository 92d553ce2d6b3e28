#include "report/section_drawing.h"

#include "format/print_format.h"
#include "format/result_columns.h"
#include "report/page_layout.h"
#include "report/page_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace tbeam {

namespace {

using page_text::data_figure;

constexpr const PageLayout& L = page_layout;
constexpr const PageLayout::Drawing& D = page_layout.drawing;

// The web is drawn down to h + h'; the neutral axis may lie below it.
float section_bottom(const CaseRecord& r)
{
    return std::max(r.get(item::depth) + r.get(item::cover), r.get(item::slab));
}

float widest(const CaseRecord& r) { return std::max(r.get(item::flange), r.get(item::web)); }

// A steel layer: its area, depth and label, and its state under the label.
struct SteelLayer {
    float area;
    float depth;
    std::string label;
    std::string state;  // "tesa", "compressa"; none where its stress is 0
};

// Under each layer's label, its state as the check found it, by its
// stress's sign (a negative one compression): the top steel is in tension
// where the neutral axis lies above it (X < h'), as under a negative moment.
std::vector<SteelLayer> steel_layers(const CaseRecord& r, const StressResults& s)
{
    std::vector<SteelLayer> layers;
    for (const auto& [symbol, area_item, depth_item, stress] :
         {std::tuple{"Af'", item::steel_compr, item::cover, s.sigma_af_prime},
          std::tuple{"Af", item::steel_tension, item::depth, s.sigma_af}}) {
        const float area = r.get(area_item);
        // A layer of no steel is no layer.
        if (!(area > 0.0f)) continue;
        const char* state = stress > 0.0f ? "tesa" : stress < 0.0f ? "compressa" : "";
        layers.push_back({area, r.get(depth_item), std::string(symbol) + " = " + data_figure(area) + " cm2", state});
    }
    return layers;
}

// The depths dimensioned at the left of the section, from the top fibre:
// d, h' and h, and under a negative moment the total height H it is
// checked with.
struct Depth {
    const char* symbol;
    float value;
};

std::vector<Depth> dimensioned_depths(const CaseRecord& r)
{
    // A rectangle has no slab to dimension, and a section without top
    // steel no cover to give it (but under a negative moment, where the top
    // steel is the one in tension).
    std::vector<Depth> depths;
    if (r.get(item::slab) > 0.0f && r.get(item::flange) > r.get(item::web)) depths.push_back({"d", r.get(item::slab)});
    if (r.get(item::cover) > 0.0f && (r.get(item::steel_compr) > 0.0f || hogging(r))) depths.push_back({"h'", r.get(item::cover)});
    depths.push_back({"h", r.get(item::depth)});
    if (hogging(r)) depths.push_back({"H", total_height(r)});
    return depths;
}

std::string named(const char* symbol, float value) { return std::string(symbol) + " = " + data_figure(value); }

// The vertical dimensions at a scale, from the outline outwards, the
// longest nearest it: a column then meets no line but its own below the
// end of its line, and the outer, shorter dimensions' extension lines
// cross the inner ones only near the top. Each figure stands along its own
// line where the line is free, clear of its ticks and of the lines that
// cross its column; a figure longer than that stands across the page, at
// the left (`across_figures`).
struct VerticalDimension {
    Depth depth;
    std::string text;
    float from;  // the figure's extent along its column, in points below the top fibre
    float to;
    bool along;  // the figure fits along its own line
};

float dimension_clearance() { return D.tick / 2.0f + D.label_clearance; }

std::vector<VerticalDimension> vertical_dimensions(const CaseRecord& r, float scale)
{
    std::vector<Depth> depths = dimensioned_depths(r);
    std::stable_sort(depths.begin(), depths.end(), [](const Depth& a, const Depth& b) { return a.value > b.value; });
    std::vector<VerticalDimension> dimensions;
    const float clear = dimension_clearance();
    for (std::size_t i = 0; i < depths.size(); ++i) {
        std::string text = named(depths[i].symbol, depths[i].value);
        const float length = PdfPage::courier_width(D.dimension_size, text.size());
        // The outer dimensions are the shorter ones: their lower extension
        // lines cross this column down to the deepest of them.
        float crossed = 0.0f;
        for (std::size_t j = i + 1; j < depths.size(); ++j) crossed = std::max(crossed, depths[j].value * scale);
        const float end = depths[i].value * scale;
        const float from = crossed + clear;
        const float to = end - clear;
        if (length <= to - from) {
            const float middle = (from + to) / 2.0f;
            dimensions.push_back({depths[i], std::move(text), middle - length / 2.0f, middle + length / 2.0f, true});
        } else {
            dimensions.push_back({depths[i], std::move(text), end + clear, end + clear + length, false});
        }
    }
    return dimensions;
}

// How far below the top fibre the lowest figure of the dimensions reaches
// at a scale: one along its line to its end, or past it; one across,
// level with its line, a line of type below that at most.
float dimensions_reach(const std::vector<VerticalDimension>& dimensions, float scale, bool across)
{
    float lowest = 0.0f;
    for (const VerticalDimension& v : dimensions) {
        lowest = std::max(lowest, v.along || !across ? v.to : v.depth.value * scale + D.dimension_size);
    }
    return lowest;
}

// How far left of the outline's outermost edge the outermost column of
// the vertical dimensions stands.
float outermost_column(const std::vector<VerticalDimension>& dimensions)
{
    return D.dimension_offset + static_cast<float>(dimensions.size() - 1) * D.dimension_spacing;
}

// The room the columns need left of that edge, the outermost one's figure
// along it included.
float columns_room(const std::vector<VerticalDimension>& dimensions)
{
    return outermost_column(dimensions) + D.dimension_size + D.dimension_text_gap;
}

// Where a figure too long for its line stands: across the page, left of
// the outermost column and of the ends of its extension lines (and of
// that column's own figure where it runs along its line), level with its
// own line: at the line's middle or, where the figure above stands there,
// just under that one, the figures above moved up (the highest as far as
// the top fibre, a third of it above) to keep it level; where even that
// would leave its line, beside
// the figure above, on its baseline. `right` is where it ends, from the
// outline's outermost edge (negative: to its left); `baseline` below the
// top fibre.
struct AcrossFigure {
    float right;
    float baseline;
};

std::vector<std::optional<AcrossFigure>> across_figures(const std::vector<VerticalDimension>& dimensions, float scale)
{
    std::vector<std::optional<AcrossFigure>> placed(dimensions.size());
    const float outermost = -outermost_column(dimensions);
    const float right = dimensions.back().along
                            ? outermost - D.dimension_text_gap - D.dimension_size - D.label_clearance
                            : outermost - D.extension_overrun - D.dimension_text_gap;
    const float between = PdfPage::courier_width(D.dimension_size, 2);
    const float pitch = D.dimension_size + D.label_clearance;
    std::vector<std::size_t> column;  // the figures one under the other, top down
    float last_left = 0.0f;           // where the lowest row's leftmost figure starts
    // The outer dimensions are the shorter ones, their middles higher up.
    for (std::size_t i = dimensions.size(); i-- > 0;) {
        const VerticalDimension& v = dimensions[i];
        if (v.along) continue;
        const float end = v.depth.value * scale;
        const float length = PdfPage::courier_width(D.dimension_size, v.text.size());
        const float middle = end / 2.0f + D.dimension_size / 3.0f;
        // Level with its line: its top a clearance above the line's end,
        // its baseline below the top fibre.
        const float highest = end + D.dimension_size - D.label_clearance;
        float baseline = column.empty() ? middle : std::max(middle, placed[column.back()]->baseline + pitch);
        if (baseline > highest && !column.empty()) {
            // The highest figure no higher than a third of it above the
            // top fibre, still level with its line.
            const float up = std::min(baseline - highest, std::max(0.0f, placed[column.front()]->baseline - D.dimension_size / 3.0f));
            for (const std::size_t k : column) placed[k]->baseline -= up;
            baseline -= up;
        }
        if (baseline <= highest || column.empty()) {
            placed[i] = AcrossFigure{right, baseline};
            column.push_back(i);
            last_left = right - length;
        } else {
            // Level with the figure above, which is level with its own,
            // shorter line, and so with this one's.
            placed[i] = AcrossFigure{last_left - between, placed[column.back()]->baseline};
            last_left = last_left - between - length;
        }
    }
    return placed;
}

// The room left of the outline's outermost edge that the columns and
// their figures need: the outermost column's figure along it, or the
// figures standing across.
float dimensions_room_left(const std::vector<VerticalDimension>& dimensions, float scale)
{
    float room = columns_room(dimensions);
    const std::vector<std::optional<AcrossFigure>> across = across_figures(dimensions, scale);
    for (std::size_t i = 0; i < dimensions.size(); ++i) {
        if (across[i]) room = std::max(room, PdfPage::courier_width(D.dimension_size, dimensions[i].text.size()) - across[i]->right);
    }
    return room;
}

// Where the moment puts the compression, as depths below the top fibre:
// the compressed edge, the neutral axis and the steel in tension. A
// negative moment compresses the bottom edge, X above it, and the top
// steel takes the tension.
struct Bending {
    float compressed_edge;
    float neutral_axis;
    float tension_steel;
};

Bending bending(const CaseRecord& r, const StressResults& s)
{
    if (!hogging(r)) return {0.0f, s.x, r.get(item::depth)};
    const float bottom = total_height(r);
    return {bottom, bottom - s.x, r.get(item::cover)};
}

// Where the drawing goes on the page, and the section's scale in it:
// depths below the top fibre and distances across the section's axis, in
// cm, to points on the page.
struct SectionFrame {
    float left;        // the text's left margin
    float width;       // the text's width
    float top;         // the top fibre
    float centre;      // the section's axis, across the page
    float scale;       // points per cm of the section
    int denominator;   // the scale as written, 1:N
    // A figure too long for its line across the page, beside it; else
    // (no room for that at any scale) along its column, past its end.
    bool figures_across;
    float y_at(float depth) const { return top + depth * scale; }
    float x_at(float across) const { return centre + across * scale; }
    float labels_column() const { return left + L.labels_column(width); }
    float diagram_axis() const { return left + L.diagram_axis(width); }
};

float steel_labels_width(const CaseRecord& r, const StressResults& s)
{
    float wide = 0.0f;
    for (const SteelLayer& layer : steel_layers(r, s)) {
        wide = std::max(wide, PdfPage::courier_width(D.steel_label_size, std::max(layer.label.size(), layer.state.size())));
    }
    return wide;
}

// The scale's baseline just clear of a figure whose lowest point is `y`.
float scale_under(float y) { return y + D.label_clearance + D.scale_size; }

// How far below the top fibre the steel's labels reach at a scale: each on
// its depth unless that would touch the one above, its state under it, as
// `draw_steel` places them.
float steel_labels_reach(const CaseRecord& r, const StressResults& s, float scale)
{
    float previous = -std::numeric_limits<float>::infinity();
    for (const SteelLayer& layer : steel_layers(r, s)) {
        previous = std::max(layer.depth * scale + D.steel_label_size / 3.0f, previous + D.steel_label_size + D.label_gap);
        if (!layer.state.empty()) previous += D.steel_label_size + D.steel_state_gap;
    }
    // The last line's descent.
    return previous + D.steel_label_size / 4.0f;
}

// The largest round scale at which the section, its dimensions and its
// steel's labels fit the box from `top` to `bottom`; nothing when none does.
std::optional<SectionFrame> frame_for(const CaseRecord& r, const StressResults& s, float left, float width, float top,
                                      float bottom)
{
    const float zone = L.section_zone(width);
    // Three vertical dimensions at the left, each figure beside its line;
    // B and its figure above; b, its figure and the scale below.
    const float dimension_figure = D.dimension_size + D.dimension_text_gap;
    const float room_right = D.steel_label_gap + steel_labels_width(r, s);
    const float room_above = D.dimension_offset + dimension_figure;
    const float room_below = D.dimension_offset + dimension_figure + D.scale_drop;
    const float down = bottom - top - room_above - room_below;
    const float deepest = std::max(section_bottom(r), bending(r, s).neutral_axis);
    // Every figure beside its line at the largest scale that leaves the
    // room; where none does (a section at the very end of the scales), the
    // figures too long for their lines continue them, rather than the
    // section not drawn at all.
    for (const bool across_figures_room : {true, false}) {
        for (const int n : drawing_scales) {
            const float scale = points_per_cm / static_cast<float>(n);
            const std::vector<VerticalDimension> dimensions = vertical_dimensions(r, scale);
            // Three columns and their figures at the left, each figure
            // along its line or across the page.
            const float room_left = across_figures_room ? dimensions_room_left(dimensions, scale) : columns_room(dimensions);
            const float across = zone - room_left - room_right;
            // How far below the section the figures reach.
            const float figures = dimensions_reach(dimensions, scale, across_figures_room);
            // The steel's labels, pushed down one under the other at a
            // small scale, stay above b's figure where it reaches their
            // column (a web as wide as the section, narrower than its
            // figure).
            const float b_figure = PdfPage::courier_width(D.dimension_size, named("b", r.get(item::web)).size());
            const bool b_reaches_labels = b_figure / 2.0f >= widest(r) * scale / 2.0f + D.steel_label_gap;
            const bool labels_clear = !b_reaches_labels
                                      || steel_labels_reach(r, s, scale)
                                             <= section_bottom(r) * scale + D.dimension_offset + D.dimension_text_gap;
            if (widest(r) * scale <= across && deepest * scale <= down && scale_under(figures) <= down + room_below
                && labels_clear) {
                const float centre = left + room_left + across / 2.0f;
                return SectionFrame{left, width, top + room_above, centre, scale, n, across_figures_room};
            }
        }
    }
    return std::nullopt;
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
    page.polygon(outline, D.outline_width, D.outline_grey);
}

// A tick across each end of a dimension line, at 45 degrees.
void tick(PdfPage& page, float x, float y)
{
    const float half = D.tick / 2.0f;
    page.line(x - half, y + half, x + half, y - half, D.dimension_width);
}

// A horizontal dimension from `x1` to `x2` at height `y`, its extension
// lines up or down from the outline's edge at `from`, its figure above the
// line (`above`) or below it.
void horizontal_dimension(PdfPage& page, float x1, float x2, float y, float from, bool above, const std::string& text)
{
    const float towards = y < from ? -1.0f : 1.0f;
    for (const float x : {x1, x2}) {
        page.line(x, from + towards * D.extension_gap, x, y + towards * D.extension_overrun, D.dimension_width);
        tick(page, x, y);
    }
    page.line(x1, y, x2, y, D.dimension_width);
    // Over the middle of the line, clear of its ticks. A figure longer
    // than that: under the line, centred all the same, since the extension
    // lines stop short of it (past its right end it ran into the steel's
    // labels); over it, past its right end, where the extension lines
    // would cross it and nothing else stands.
    const float length = PdfPage::courier_width(D.dimension_size, text.size());
    const float clear = dimension_clearance();
    const bool fits = length <= x2 - x1 - 2.0f * clear;
    const float text_x = fits || !above ? (x1 + x2 - length) / 2.0f : x2 + clear;
    const float baseline = above ? y - D.dimension_text_gap : y + D.dimension_size + D.dimension_text_gap;
    page.text(text_x, baseline, Font::courier, D.dimension_size, text);
}

// A vertical dimension from `y1` down to `y2` at `x`, left of the outline,
// its extension lines from the outline's edge at each end.
void vertical_dimension_lines(PdfPage& page, float x, float y1, float y2, float edge1, float edge2)
{
    for (const auto& [y, edge] : {std::pair{y1, edge1}, std::pair{y2, edge2}}) {
        page.line(edge - D.extension_gap, y, x - D.extension_overrun, y, D.dimension_width);
        tick(page, x, y);
    }
    page.line(x, y1, x, y2, D.dimension_width);
}

// B over the flange, b under the web; d, h' and h (and H) at the left, in
// the order `vertical_dimensions` gives; the scale under it all. Returns
// the lowest point written.
float draw_dimensions(PdfPage& page, const SectionFrame& f, const CaseRecord& r)
{
    const float b = r.get(item::web);
    const float bf = r.get(item::flange);
    const float d = r.get(item::slab);
    const float top = f.y_at(0.0f);
    const float bottom = f.y_at(section_bottom(r));
    horizontal_dimension(page, f.x_at(-bf / 2.0f), f.x_at(bf / 2.0f), top - D.dimension_offset, top, true,
                         named("B", bf));
    const float lower = bottom + D.dimension_offset;
    horizontal_dimension(page, f.x_at(-b / 2.0f), f.x_at(b / 2.0f), lower, bottom, false, named("b", b));

    const std::vector<VerticalDimension> dimensions = vertical_dimensions(r, f.scale);
    // The outline's left edge at a depth: the flange's within the slab.
    auto edge_at = [&](float depth) { return f.x_at(-(depth <= d ? bf : b) / 2.0f); };
    const float outer_edge = f.x_at(-widest(r) / 2.0f);
    auto column = [&](std::size_t i) { return outer_edge - D.dimension_offset - static_cast<float>(i) * D.dimension_spacing; };
    // A figure too long for its line stands across, where `across_figures`
    // puts it (the frame left the room for it); every other along its
    // line, or past its end where the frame had no room for that.
    const std::vector<std::optional<AcrossFigure>> across =
        f.figures_across ? across_figures(dimensions, f.scale) : std::vector<std::optional<AcrossFigure>>(dimensions.size());
    float lowest = top;
    for (std::size_t i = 0; i < dimensions.size(); ++i) {
        const VerticalDimension& v = dimensions[i];
        const float x = column(i);
        const float end = f.y_at(v.depth.value);
        vertical_dimension_lines(page, x, top, end, outer_edge, edge_at(v.depth.value));
        if (across[i]) {
            const float length = PdfPage::courier_width(D.dimension_size, v.text.size());
            page.text(outer_edge + across[i]->right - length, top + across[i]->baseline, Font::courier, D.dimension_size, v.text);
            lowest = std::max(lowest, top + across[i]->baseline);
            continue;
        }
        page.text_up(x - D.dimension_text_gap, top + v.to, Font::courier, D.dimension_size, v.text);
        lowest = std::max(lowest, top + v.to);
    }

    const std::string scale = "scala 1:" + std::to_string(f.denominator);
    // Under b's figure, and under any dimension's figure lower still.
    const float scale_y = std::max(lower + D.dimension_size + D.dimension_text_gap + D.scale_drop, scale_under(lowest));
    page.text(f.centre - PdfPage::courier_width(D.scale_size, scale.size()) / 2.0f, scale_y, Font::courier, D.scale_size,
              scale);
    return std::max(scale_y, lowest);
}

// Two dots for each layer of steel at its depth, a quarter of the web in
// from the axis; the larger layer's as wide as the layout says, the
// other's area in proportion; a leader from the dots to the layer's label.
void draw_steel(PdfPage& page, const SectionFrame& f, const CaseRecord& r, const StressResults& s)
{
    const float b = r.get(item::web);
    const std::vector<SteelLayer> layers = steel_layers(r, s);
    float largest = 0.0f;
    for (const SteelLayer& layer : layers) largest = std::max(largest, layer.area);
    const float label_x = f.x_at(widest(r) / 2.0f) + D.steel_label_gap;
    float previous = -std::numeric_limits<float>::infinity();
    for (const SteelLayer& layer : layers) {
        const float radius = D.steel_dot_diameter / 2.0f * std::sqrt(layer.area / largest);
        const float y = f.y_at(layer.depth);
        page.dot(f.x_at(-b / 4.0f), y, radius);
        page.dot(f.x_at(b / 4.0f), y, radius);
        // Compression steel above tension steel: the labels in that order,
        // never on top of one another.
        const float baseline = std::max(y + D.steel_label_size / 3.0f, previous + D.steel_label_size + D.label_gap);
        page.line(f.x_at(b / 4.0f) + radius, y, label_x - 2.0f, baseline - D.steel_label_size / 3.0f, D.leader_width);
        page.text(label_x, baseline, Font::courier, D.steel_label_size, layer.label);
        previous = baseline;
        if (!layer.state.empty()) {
            previous += D.steel_label_size + D.steel_state_gap;
            page.text(label_x, previous, Font::courier, D.steel_label_size, layer.state);
        }
    }
}

// Linear from SIGMA cls at the compressed edge through zero at the
// neutral axis to the steel in tension, h away; compression to the left
// of the zero line, tension to the right.
void draw_stress_diagram(PdfPage& page, const SectionFrame& f, const CaseRecord& r, const StressResults& s)
{
    const float h = r.get(item::depth);
    const Bending bent = bending(r, s);
    const float axis = f.diagram_axis();
    const float reach = D.diagram_reach;
    const float edge_stress = s.sigma_cls;
    const float steel_stress = edge_stress * (s.x - h) / s.x;
    const float largest = std::max(std::fabs(edge_stress), std::fabs(steel_stress));
    // As a share of the largest, so that stresses near the smallest floats
    // give no infinite length.
    auto x_of = [&](float stress) { return largest > 0.0f ? axis - reach * (stress / largest) : axis; };
    const float edge = f.y_at(bent.compressed_edge);
    const float steel = f.y_at(bent.tension_steel);
    page.polygon({{axis, edge}, {x_of(edge_stress), edge}, {x_of(steel_stress), steel}, {axis, steel}}, D.diagram_width,
                 D.diagram_grey);
    page.line(axis, std::min(edge, steel), axis, std::max(edge, steel), D.diagram_axis_width);
    // The edge's stress named beyond the compressed edge, over the
    // compression's side of the zero line, where nothing else stands.
    const std::string_view edge_name = "sigma c";
    const float name_x = axis - PdfPage::courier_width(D.label_size, edge_name.size());
    const float beyond = hogging(r) ? edge + D.label_gap + D.label_size : edge - D.label_gap;
    page.text(name_x, beyond, Font::courier, D.label_size, edge_name);
}

// The neutral axis dashed across the section and the diagram, broken where
// the steel's labels stand.
void draw_neutral_axis(PdfPage& page, const SectionFrame& f, const CaseRecord& r, const StressResults& s)
{
    const float y = f.y_at(bending(r, s).neutral_axis);
    const float right_edge = f.x_at(widest(r) / 2.0f);
    page.dashed_line(f.x_at(-widest(r) / 2.0f) - D.axis_overhang, y, right_edge + D.steel_label_gap / 2.0f, y,
                     D.axis_width, D.dash, D.dash_gap);
    const float after_labels = right_edge + D.steel_label_gap + steel_labels_width(r, s) + D.steel_label_gap / 2.0f;
    const float end = f.labels_column() - D.axis_before_labels;
    if (after_labels < end) page.dashed_line(after_labels, y, end, y, D.axis_width, D.dash, D.dash_gap);
}

// The figures at their depths, as the screen writes them, top to bottom and
// never on top of one another. Returns the baseline of the lowest.
float draw_labels(PdfPage& page, const SectionFrame& f, const CaseRecord& r, const StressResults& s, UnitSystem units)
{
    struct Label {
        float depth;
        std::string text;
    };
    // Each figure as the results table writes it: result_table's rows 0,
    // 1, 3 and 4 are X, SIGMA cls, SIGMA Af' and SIGMA Af.
    auto label = [&](std::size_t k) { return picture(picture_in(result_table[k], units), figure_in(result_table[k], s, units)); };
    const Bending bent = bending(r, s);
    std::vector<Label> labels{{bent.compressed_edge, label(1)}, {bent.neutral_axis, label(0) + " cm"}};
    // The steel in tension always; the compressed layer where there is one.
    const bool hog = hogging(r);
    if (hog || r.get(item::steel_compr) != 0.0f) labels.push_back({r.get(item::cover), label(3)});
    if (!hog || r.get(item::steel_tension) != 0.0f) labels.push_back({r.get(item::depth), label(4)});
    std::stable_sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.depth < b.depth; });
    float previous = -std::numeric_limits<float>::infinity();
    for (const Label& label : labels) {
        // On its depth, the baseline a third of the size below it.
        const float y = std::max(f.y_at(label.depth) + D.label_size / 3.0f, previous + D.label_size + D.label_gap);
        page.text(f.labels_column(), y, Font::courier, D.label_size, label.text);
        previous = y;
    }
    return previous;
}

// What a negative moment's page says of the figures: how the section was
// checked, or that it could not be.
std::string hogging_note(const CaseRecord& r)
{
    if (r.get(item::steel_compr) == 0.0f) {
        return "Momento negativo senza armatura superiore: nessuna armatura porta la trazione, tensioni non calcolabili.";
    }
    if (r.given_total_height() > 0.0f) {
        return "Momento negativo: lembo inferiore compresso (anima di larghezza b), Af' tesa, Af compressa; H = "
               + data_figure(total_height(r)) + " cm (colonna H).";
    }
    return "Momento negativo: lembo inferiore compresso (anima di larghezza b), Af' tesa, Af compressa; H = h + h' = "
           + data_figure(total_height(r)) + " cm (copriferri uguali).";
}

void draw_section(PdfPage& page, const SectionFrame& f, const CaseRecord& r, const StressResults& s, UnitSystem units)
{
    draw_outline(page, f, r);
    draw_steel(page, f, r, s);
    const float below_section = draw_dimensions(page, f, r);
    draw_stress_diagram(page, f, r, s);
    draw_neutral_axis(page, f, r, s);
    const float lowest_label = draw_labels(page, f, r, s, units);
    const float lowest = std::max({f.y_at(bending(r, s).neutral_axis), lowest_label, below_section});
    float y = lowest + D.note_drop;
    // The notes are alike on most pages: one shared part.
    page.begin_shared(f.left, y);
    if (hogging(r)) {
        page.text(f.left, y, Font::helvetica, D.label_size, hogging_note(r));
        y += D.note_leading;
    }
    page.text(f.left, y, Font::helvetica, D.label_size,
              std::string("Tensioni in ") + (units == UnitSystem::si ? "N/mm2" : "kg/cm2")
                  + " nella sezione omogeneizzata; una tensione negativa nell'acciaio e' di compressione.");
    // What the diagram plots: the figures beside it are the steel's own
    // stresses, n times what the diagram shows at each steel.
    y += D.note_leading;
    page.text(f.left, y, Font::helvetica, D.label_size,
              "Diagramma: sigma c al lembo compresso, sigma s / n alle armature (n = " + data_figure(r.get(item::modular_ratio))
                  + ").");
    page.end_shared();
}

}  // namespace

bool drawable(const CaseRecord& record, const StressResults& results)
{
    for (float v : {results.x, results.sigma_cls, results.tau_cls, results.sigma_af_prime, results.sigma_af}) {
        if (!is_valid(v)) return false;
    }
    // A rectangle (no slab) and a section without top steel (no cover) are
    // drawn with what they have.
    for (int i : {item::depth, item::web, item::flange}) {
        if (!(record.get(i) > 0.0f)) return false;
    }
    for (int i : {item::cover, item::slab}) {
        if (!(record.get(i) >= 0.0f)) return false;
    }
    // The stress diagram passes through zero at the neutral axis, which a
    // negative moment's lies within the section's height.
    if (hogging(record) && !(results.x <= total_height(record))) return false;
    return results.x > 0.0f;
}

namespace {

// The drawing's box under its headings from `top`, with the notes' room
// kept above `bottom`.
struct DrawingBox {
    float top, bottom, notes;
};

DrawingBox drawing_box(const CaseRecord& record, float top, float bottom)
{
    // The diagram's note takes a line under the drawing, a negative
    // moment's one more.
    const float notes = D.note_leading + (hogging(record) ? D.note_leading : 0.0f);
    return {top + D.after_heading, bottom - D.foot_room - D.note_drop - notes, notes};
}

}  // namespace

int section_scale(const CaseRecord& record, const StressResults& results, float left, float width, float top, float bottom)
{
    if (!drawable(record, results)) return 0;
    const DrawingBox box = drawing_box(record, top, bottom);
    const auto frame = frame_for(record, results, left, width, box.top, box.bottom);
    return frame ? frame->denominator : 0;
}

SectionBlock draw_section_block(PdfPage& page, float left, float width, float top, float bottom, const CaseRecord& record,
                                const StressResults& results, UnitSystem units, bool say_too_large, int largest_denominator)
{
    if (!drawable(record, results)) {
        // Nothing to draw: a negative moment says why in its place.
        if (hogging(record)) page.text(left, top, Font::helvetica, D.label_size, hogging_note(record));
        return {SectionFit::nothing_to_draw, 0.0f};
    }
    const DrawingBox box = drawing_box(record, top, bottom);
    auto frame = frame_for(record, results, left, width, box.top, box.bottom);
    if (frame && largest_denominator > 0 && frame->denominator > largest_denominator) frame.reset();
    // Tried first on a page of its own: a drawing with a number that is
    // not finite, or a point outside its box, is left out.
    PdfPage trial(page.width(), page.height());
    if (frame) draw_section(trial, *frame, record, results, units);
    if (!frame || !trial.sound() || !trial.inside(left, top, left + width, box.bottom + D.note_drop + box.notes)) {
        if (!say_too_large) return {SectionFit::too_large, 0.0f};
        page.text(left, top, Font::helvetica_bold, D.heading_size, "SEZIONE");
        float note = box.top;
        page.text(left, note, Font::helvetica, L.tables.text_size, "sezione troppo grande per il disegno");
        if (hogging(record)) {
            note += D.note_leading;
            page.text(left, note, Font::helvetica, D.label_size, hogging_note(record));
        }
        return {SectionFit::too_large, note - top};
    }
    page.begin_shared(left, top);
    page.text(left, top, Font::helvetica_bold, D.heading_size, "SEZIONE");
    page.text(left + L.diagram_axis(width) - D.diagram_reach, top, Font::helvetica_bold, D.heading_size,
              "DIAGRAMMA DELLE TENSIONI");
    page.end_shared();
    // The trial's drawing itself, not drawn a second time.
    page.append(trial);
    return {SectionFit::drawn, trial.lowest() - top};
}

}  // namespace tbeam
