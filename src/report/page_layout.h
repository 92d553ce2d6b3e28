// The page of a report, by name: every margin, column, gap and font size
// the page and its drawing are laid out with. Lengths in points (1/72
// inch), downwards from the top of the sheet; columns as fractions of the
// width between the margins.
#pragma once

namespace tbeam {

struct PageLayout {
    float margin;          // on every side
    float min_font_size;   // a text too long for its line is made smaller, down to this

    struct Block {
        float drop;        // from the line above to this baseline
        float size;        // font size
    };
    Block title;           // the print title, when there is one
    float after_title;
    Block heading;         // "VERIFICA A FLESSIONE RETTA: TRAVE A 'T'"
    float after_heading;
    float report_line_size;  // the two dot-matrix lines, the first `after_heading` below
    float report_leading;
    float before_tables;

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
    float after_tables;

    struct Drawing {
        float heading_size;         // "SEZIONE", "DIAGRAMMA DELLE TENSIONI"
        float diagram_heading_column;
        float after_heading;
        float max_height;           // of the drawing's box
        float foot_room;            // kept free above the bottom margin
        // Across the box: the section in the left zone, centred, with room
        // left at its sides; the diagram's zero line; the labels' column.
        float section_zone;
        float section_side_room;
        float diagram_axis;
        float diagram_reach;        // the largest stress's length, left or right of the zero line
        float labels_column;
        float outline_width, outline_grey;
        float diagram_width, diagram_grey, diagram_axis_width;
        float bar_radius;           // the steel's dots, at most; and at most the web over bar_per_web
        float bar_per_web;
        // The neutral axis: dashed, from beside the flange to the labels.
        float axis_overhang, axis_before_labels, axis_width, dash, dash_gap;
        // Each label on its depth, never closer to the one above than its
        // size and this gap.
        float label_size, label_gap;
        float note_drop;            // the note on units, under the lowest of the drawing and the labels
    };
    Drawing drawing;

    Block foot;                     // "tbeam VERSION", its drop below the bottom margin's line
};

inline constexpr PageLayout page_layout{
    .margin = 56.7f,  // 2 cm
    .min_font_size = 6.0f,
    .title = {16.0f, 16.0f},
    .after_title = 14.0f,
    .heading = {12.0f, 12.0f},
    .after_heading = 20.0f,
    .report_line_size = 9.0f,
    .report_leading = 12.0f,
    .before_tables = 16.0f,
    .tables = {10.0f, 9.0f, 13.0f, 112.0f, 9, 3.0f, 0.55f},
    .after_tables = 30.0f,
    .drawing =
        {
            .heading_size = 10.0f,
            .diagram_heading_column = 0.45f,
            .after_heading = 16.0f,
            .max_height = 340.0f,
            .foot_room = 40.0f,
            .section_zone = 0.40f,
            .section_side_room = 20.0f,
            .diagram_axis = 0.585f,
            .diagram_reach = 0.12f,
            .labels_column = 0.74f,
            .outline_width = 1.0f,
            .outline_grey = 0.9f,
            .diagram_width = 0.8f,
            .diagram_grey = 0.8f,
            .diagram_axis_width = 1.0f,
            .bar_radius = 3.0f,
            .bar_per_web = 5.0f,
            .axis_overhang = 8.0f,
            .axis_before_labels = 4.0f,
            .axis_width = 0.8f,
            .dash = 6.0f,
            .dash_gap = 4.0f,
            .label_size = 8.0f,
            .label_gap = 3.0f,
            .note_drop = 24.0f,
        },
    .foot = {12.0f, 7.0f},
};

}  // namespace tbeam
