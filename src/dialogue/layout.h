// Where everything stands on the one 80x25 screen: rows and columns by
// name, as whole numbers (the row of a non-whole item number typed in the
// change menu is computed where it is typed).
#pragma once

namespace tbeam::layout {

// Row 1: the identifier after its label, the heading at the right.
inline constexpr int identifier_row = 1;
inline constexpr int identifier_col = 12;  // after "9.  TRAVE: "
inline constexpr int heading_row = 1;      // and the row below it
inline constexpr int heading_col = 54;

// n, beside the heading.
inline constexpr int n_row = 4;
inline constexpr int n_label_col = 60;
inline constexpr int n_col = 67;  // the sign position of its figure

// The moment, in kg*m.
inline constexpr int moment_row = 5;
inline constexpr int moment_col = 24;

// Items 1 to 8, two rows apart: label, symbol, figure.
inline constexpr int first_data_row = 7;
inline constexpr int symbol_col = 28;
inline constexpr int shear_equals_col = 34;
inline constexpr int data_col = 35;
// The row of an item.
constexpr int data_row(int item) { return 2 * item + 5; }

// The five results, beside the data.
inline constexpr int result_col = 55;
// Beside B, while the moment is negative: which edge it compresses.
inline constexpr int bending_row = 13;
inline constexpr int bending_col = 55;
// Where a verification is asked: what it applies, under the heading, and
// its verdict beside the shear; each at most this wide.
inline constexpr int verification_row = 3;
inline constexpr int verification_col = 55;
inline constexpr int verdict_row = 21;
// Beside d, where a verification judges the shear: the stress it judges.
inline constexpr int judged_shear_row = 15;
inline constexpr int verdict_col = 55;
inline constexpr int verification_width = 25;

// Questions, answers and notices; the menu line below.
inline constexpr int prompt_row = 23;
inline constexpr int menu_row = 24;

// A field is blanked up to here: the last column is never written, so an
// end of line never wraps.
inline constexpr int last_field_col = 79;

}  // namespace tbeam::layout
