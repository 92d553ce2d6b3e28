// The 80x25 text screen the dialogue writes to, held in memory. The real
// terminal only ever shows a copy of it.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tbeam {

struct Cell {
    char ch = ' ';
    bool reverse = false;
    bool operator==(const Cell&) const = default;
};

class Screen {
public:
    static constexpr int rows = 25;
    static constexpr int cols = 80;

    // Blank screen in normal video, cursor at the top left.
    void clear();

    // What the text written from now on is shown in.
    void set_reverse(bool on) { reverse_ = on; }

    // The cursor there, clamped to the screen.
    void locate(int row, int col);

    // Text at the cursor in the current colours. What would pass column 80 is
    // cut; the screen never wraps or scrolls.
    void write(std::string_view text);
    // Column 1 of the next row; on the last row the cursor stays there.
    void new_line();
    // Blanks up to `col` on the current line (to the next line first when
    // the cursor is already past it).
    void tab(int col);

    // Writes a cell without moving the cursor.
    void put(int row, int col, Cell cell);

    int row() const { return row_; }
    // The column the cursor is shown at: past the last column it stays on it.
    int col() const { return col_ > cols ? cols : col_; }
    // Whether the next character has a cell to land on.
    bool at_end_of_row() const { return col_ > cols; }

    const Cell& at(int row, int col) const { return cells_[index(row, col)]; }
    std::string row_text(int row) const;
    // The whole screen, one line per row, trailing blanks kept.
    std::string text() const;

    bool operator==(const Screen&) const = default;

private:
    static std::size_t index(int row, int col)
    {
        return static_cast<std::size_t>((row - 1) * cols + (col - 1));
    }

    std::array<Cell, rows * cols> cells_{};
    int row_ = 1;
    int col_ = 1;  // cols + 1 once text has reached the last column
    bool reverse_ = false;
};

}  // namespace tbeam
