// The in-memory screen: positions, cutting at the edge, no scrolling.
#include "dialogue/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace tbeam {
namespace {

struct LocateCase {
    std::string name;
    int row, col;
    int expected_row, expected_col;
    // GoogleTest finds this friend by argument lookup and prints a failing case by its name.
    friend void PrintTo(const LocateCase& c, std::ostream* os) { *os << c.name; }
};

class Locate : public ::testing::TestWithParam<LocateCase> {};

TEST_P(Locate, ClampsToTheScreen)
{
    Screen s;
    s.locate(GetParam().row, GetParam().col);
    EXPECT_EQ(s.row(), GetParam().expected_row);
    EXPECT_EQ(s.col(), GetParam().expected_col);
}

// Rows run from 1 to 25 and columns from 1 to 80. Each coordinate is clamped on its own, so row
// 26, column 35 keeps its column and becomes 25, 35.
INSTANTIATE_TEST_SUITE_P(Screen, Locate,
                         ::testing::Values(LocateCase{"OnTheScreen", 5, 24, 5, 24},
                                           LocateCase{"BelowTheScreen", 26, 35, 25, 35},
                                           LocateCase{"AboveTheScreen", 0, -3, 1, 1},
                                           LocateCase{"PastTheLastColumn", 4, 200, 4, 80}),
                         [](const auto& info) { return info.param.name; });

TEST(Screen, TextPastTheLastColumnIsCutAndTheCursorStaysThere)
{
    Screen s;
    s.locate(3, 75);
    s.write("0123456789");
    // Columns count from 1 but the string from 0, so offset 74 is column 75. Six cells remain
    // there, and "6789" is dropped rather than wrapped.
    EXPECT_EQ(s.row_text(3).substr(74), "012345");
    EXPECT_EQ(s.row_text(4), std::string(80, ' '));
    EXPECT_EQ(s.row(), 3);
    EXPECT_EQ(s.col(), 80);
    EXPECT_TRUE(s.at_end_of_row());
    s.new_line();
    // Row 4, not 5: filling the last column had not already moved the cursor down.
    EXPECT_EQ(s.row(), 4);
    EXPECT_EQ(s.col(), 1);
}

TEST(Screen, EndOfLineOnTheLastRowNeverScrolls)
{
    Screen s;
    s.locate(1, 1);
    s.write("top");
    s.locate(25, 1);
    s.write("bottom");
    s.new_line();
    EXPECT_EQ(s.row(), 25);
    EXPECT_EQ(s.col(), 1);
    // A scroll would have pushed this text off row 1.
    EXPECT_EQ(s.row_text(1).substr(0, 3), "top");
    EXPECT_EQ(s.row_text(25).substr(0, 6), "bottom");
}

TEST(Screen, ReverseVideoUntilTurnedOff)
{
    Screen s;
    s.set_reverse(true);
    s.write("RR");
    s.set_reverse(false);
    s.write("N");
    // Reverse is kept per cell as written, so turning it off later leaves these two unchanged.
    EXPECT_TRUE(s.at(1, 1).reverse);
    EXPECT_TRUE(s.at(1, 2).reverse);
    EXPECT_FALSE(s.at(1, 3).reverse);
}

TEST(Screen, TabWritesBlanksToTheColumn)
{
    Screen s;
    s.set_reverse(true);
    s.write("ab");
    s.set_reverse(false);
    s.tab(28);
    EXPECT_EQ(s.col(), 28);
    EXPECT_EQ(s.row_text(1).substr(0, 28), "ab" + std::string(26, ' '));
    // Column 10 lies in the gap, which must not take the reverse of the text before it.
    EXPECT_FALSE(s.at(1, 10).reverse);
}

}  // namespace
}  // namespace tbeam
