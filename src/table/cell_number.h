// A number in a table's cell, as the spreadsheet that wrote it meant it.
// Spreadsheets write thousands with a grouping mark (`3.100` in Italian,
// `"3,100"` in English), a minus as U+2212, blanks as U+00A0 or U+202F: a
// cell is read by the table's decimal mark, which the table's own cells
// decide, and never as a keyboard entry is (the keyboard has its own rules).
//
// A number cell: blanks at its ends (also U+00A0 and U+202F); an optional
// sign (-, + or U+2212); digits with at most one decimal mark; grouping
// marks between groups of exactly three digits, the first of one to
// three: `.` or `,` (the one that is not the decimal mark), a blank,
// U+00A0, U+202F or an apostrophe (' or U+2019), one kind in a cell; an
// optional exponent. The empty cell is 0; -0 is 0.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tbeam::table {

enum class DecimalMark { undecided, comma, point };

inline char mark_char(DecimalMark mark) { return mark == DecimalMark::comma ? ',' : '.'; }

struct CellNumber {
    enum class Kind {
        number,
        not_a_number,
        out_of_range,  // a number beyond single precision
        other_mark,    // shows the other decimal mark than the table's
        ambiguous,     // a single mark before three digits, the table's mark undecided
    };
    Kind kind = Kind::not_a_number;
    float value = 0.0f;
    bool empty = false;  // blanks alone: 0, or what an optional column is when empty
};

// The cell (UTF-8) in a table whose decimal mark is `mark`.
CellNumber read_cell_number(std::string_view cell, DecimalMark mark);

// The same cell's number in double precision, where it reads as a number:
// what a value in another unit is converted from before it is rounded to
// single precision.
std::optional<double> read_cell_double(std::string_view cell, DecimalMark mark);

// The decimal mark the cell shows, or `undecided` when it shows none: a
// cell with both marks shows its last one; a mark twice groups, and the
// cell shows the other; a single mark is the decimal one when not
// followed by exactly three digits, or followed by three and an exponent,
// or after a leading 0 or no digit at all.
DecimalMark mark_shown(std::string_view cell);

// A cell's text as a note or a message shows it: NUL, tab, CR and LF as
// \0 \t \r \n, any other control byte as \xNN, so that none cuts a
// message or breaks a line.
std::string shown_text(std::string_view text);

// Why a cell of column `column` is not read, for the row's note, in the
// cell's own text: "colonna Mf: '3.100' ambiguo: 3,1 o 3100?".
std::string cell_note(std::string_view column, std::string_view text, const CellNumber& reading, DecimalMark mark);

}  // namespace tbeam::table
