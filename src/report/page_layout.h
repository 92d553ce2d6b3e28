// The page of a report, by name: every margin, column, gap and font size
// the page and its drawing are laid out with. Lengths in points (1/72
// inch), downwards from the top of the sheet; columns as fractions of the
// width between the margins.
#pragma once

#include <array>

namespace tbeam {

struct PageLayout {
    float margin;          // on every side

    struct Block {
        float drop;        // from the line above to this baseline
        float size;        // font size
    };
    struct Heading {
        float size, min_size;  // made smaller down to this before it is cut
        float rise;            // its baseline above the top margin's line
    };
    Heading page_heading;  // the job's, on every page, in the top margin
    Block title;           // the print title and the beam's name: the band, when either is there
    float title_min_size;  // a long title is made smaller down to this, then broken
    float title_second_line;  // from its first line's baseline
    float beam_size;       // "Trave T5", at the band's right or alone
    float beam_gap;        // kept between the title and the beam's name
    float after_title;
    Block heading;         // "VERIFICA A FLESSIONE RETTA: TRAVE A 'T'"
    float after_heading;   // to the tables' headings

    struct Table {
        float heading_size;    // "DATI", "RISULTATI"
        float text_size;       // description, figure, unit
        float leading;         // from row to row
        float figure_offset;   // where "symbol = figure" starts, from the table's left
        int symbol_width;      // characters: the widest symbol, "SIGMA Af'", so the "=" align
        float unit_gap;        // after the figure
        float results_column;  // the results table's left
    };
    Table tables;
    float after_tables;    // from the longer table's last row to the drawing's headings

    struct Drawing {
        float heading_size;         // "SEZIONE", over the section; "DIAGRAMMA DELLE TENSIONI", over the diagram
        float after_heading;        // to the top of the drawing's box
        float foot_room;            // kept free above the bottom margin

        // Across the box, from the right margin: the stress diagram's
        // figures, a gap, the diagram (the largest stress this long on each
        // side of its zero line), a gap; the section's zone takes the rest,
        // from the left: the vertical dimensions, the outline, the steel's
        // labels.
        float labels_room;
        float labels_gap;
        float diagram_reach;
        float section_gap;
        // Dimension lines: the first this far from the outline, the next
        // ones this far apart; a tick across each end, extension lines from
        // the outline to just past the line; the figure in Courier.
        float dimension_offset;
        float dimension_spacing;
        float dimension_size;
        float dimension_text_gap;   // between a dimension line and its figure
        float label_clearance;      // kept free between a figure and a tick
        float dimension_width;
        float tick;
        float extension_gap;        // left free between the outline and an extension line
        float extension_overrun;    // past the dimension line
        float scale_drop;           // "scala 1:10", below the lower dimension's figure
        float scale_size;

        // The steel: the larger layer's dots this wide, the other's by the
        // square root of the ratio of the areas; each layer's label at the
        // right of the outline, a leader from its dots, its state under it.
        float steel_dot_diameter;
        float steel_label_gap;
        float steel_label_size;
        float steel_state_gap;      // between a label and its state under it
        float leader_width;

        float outline_width, outline_grey;
        float diagram_width, diagram_grey, diagram_axis_width;
        // The neutral axis: dashed, from beside the section to the figures.
        float axis_overhang, axis_before_labels, axis_width, dash, dash_gap;
        // Each figure on its depth, never closer to the one above than its
        // size and this gap.
        float label_size, label_gap;
        float note_drop;            // the notes, under the lowest of the drawing and the figures
        float note_leading;         // from one note to the next
    };
    Drawing drawing;

    Block foot;                     // "tbeam VERSION", its drop below the bottom margin's line

    // Across the drawing's box of a text `width` wide, from the left margin.
    constexpr float labels_column(float width) const { return width - drawing.labels_room; }
    constexpr float diagram_axis(float width) const
    {
        return labels_column(width) - drawing.labels_gap - drawing.diagram_reach;
    }
    constexpr float section_zone(float width) const
    {
        return diagram_axis(width) - drawing.diagram_reach - drawing.section_gap;
    }
};

inline constexpr float points_per_cm = 72.0f / 2.54f;
inline constexpr float points_per_mm = points_per_cm / 10.0f;

// The scales a section is drawn at, 1:N, the largest drawing first.
inline constexpr std::array<int, 9> drawing_scales{2, 5, 10, 20, 25, 50, 100, 200, 500};

inline constexpr PageLayout page_layout{
    .margin = 2.0f * points_per_cm,
    .page_heading = {8.0f, 7.0f, 14.0f},
    .title = {16.0f, 16.0f},
    .title_min_size = 12.0f,
    .title_second_line = 15.0f,
    .beam_size = 12.0f,
    .beam_gap = 12.0f,
    .after_title = 14.0f,
    .heading = {12.0f, 12.0f},
    .after_heading = 26.0f,
    .tables = {10.0f, 9.0f, 13.0f, 112.0f, 9, 3.0f, 0.55f},
    .after_tables = 30.0f,
    .drawing =
        {
            .heading_size = 10.0f,
            .after_heading = 14.0f,
            .foot_room = 40.0f,
            .labels_room = 80.0f,
            .labels_gap = 8.0f,
            .diagram_reach = 28.0f,
            .section_gap = 6.0f,
            .dimension_offset = 12.0f,
            .dimension_spacing = 12.0f,
            .dimension_size = 7.0f,
            .dimension_text_gap = 2.5f,
            .label_clearance = 1.0f,
            .dimension_width = 0.5f,
            .tick = 5.0f,
            .extension_gap = 2.0f,
            .extension_overrun = 3.0f,
            .scale_drop = 16.0f,
            .scale_size = 9.0f,
            .steel_dot_diameter = 3.0f * points_per_mm,
            .steel_label_gap = 8.0f,
            .steel_label_size = 7.0f,
            .steel_state_gap = 1.0f,
            .leader_width = 0.4f,
            .outline_width = 1.0f,
            .outline_grey = 0.9f,
            .diagram_width = 0.8f,
            .diagram_grey = 0.8f,
            .diagram_axis_width = 1.0f,
            .axis_overhang = 8.0f,
            .axis_before_labels = 4.0f,
            .axis_width = 0.8f,
            .dash = 6.0f,
            .dash_gap = 4.0f,
            .label_size = 7.0f,
            .label_gap = 3.0f,
            .note_drop = 24.0f,
            .note_leading = 10.0f,
        },
    .foot = {12.0f, 7.0f},
};

}  // namespace tbeam
