/*
 * Keeps a grid of cells and one cursor, which write, tab and new_line advance from wherever locate
 * left it. A full row leaves the column at 81, and writing resumes only after the cursor is moved.
 */
#include "dialogue/screen.h"

#include <algorithm>

namespace tbeam {

void Screen::clear()
{
    cells_.fill(Cell{});
    row_ = 1;
    col_ = 1;
}

void Screen::locate(int row, int col)
{
    row_ = std::clamp(row, 1, rows);
    col_ = std::clamp(col, 1, cols);
}

void Screen::write(std::string_view text)
{
    for (char ch : text) {
        if (col_ > cols) return;
        cells_[index(row_, col_)] = Cell{ch, reverse_};
        ++col_;
    }
}

void Screen::new_line()
{
    col_ = 1;
    if (row_ < rows) ++row_;
}

void Screen::tab(int col)
{
    col = std::clamp(col, 1, cols);
    // From column 36, tab(28) drops to the next row and writes 27 blanks over its start.
    if (col_ > col) new_line();
    while (col_ < col) write(" ");
}

void Screen::put(int row, int col, Cell cell)
{
    // A position off the screen is ignored, not clamped as in locate.
    if (row < 1 || row > rows || col < 1 || col > cols) return;
    cells_[index(row, col)] = cell;
}

std::string Screen::row_text(int row) const
{
    std::string line;
    line.reserve(cols);
    for (int c = 1; c <= cols; ++c) line += at(row, c).ch;
    return line;
}

std::string Screen::text() const
{
    std::string all;
    for (int r = 1; r <= rows; ++r) {
        all += row_text(r);
        all += '\n';
    }
    return all;
}

}  // namespace tbeam
