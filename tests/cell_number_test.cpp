// A table's number cell, as the spreadsheet that wrote it meant it: every
// rule, with both decimal marks and an undecided table; and the mark a
// cell shows.
#include "table/case_table.h"
#include "table/cell_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tbeam::table {
namespace {

using Kind = CellNumber::Kind;
constexpr auto comma = DecimalMark::comma;
constexpr auto point = DecimalMark::point;
constexpr auto undecided = DecimalMark::undecided;

// One row of the table: the text of the cell, the decimal mark settled for its table, and the
// reading expected. The value defaults to 0 so that rows expecting a refusal can leave it out.
struct CellCase {
    std::string cell;
    DecimalMark mark;
    Kind kind;
    float value = 0.0f;
};

// The same text changes meaning with the table's mark: "3.100" is 3100 under a comma, 3.1 under a
// point and ambiguous while undecided. An undecided table still reads what has only one sense:
// "0,125", since no thousands group starts with a lone 0, and "1234.567", since four digits stand
// before the mark. In "1 234.567" the blank already does the grouping, so the point must be
// decimal. A cell may not mix two grouping signs, hence "1 234'567" is refused.
TEST(CellNumber, ReadsEveryFormASpreadsheetWrites)
{
    // Some literals are split in two, as in "12\xc2\xa0" "345", because a hex escape takes in
    // every hex digit that follows it. Joined, the digits 345 would become part of the escape; the
    // compiler concatenates the pieces after the escapes are read.
    const CellCase cases[] = {
        // Plain numbers, in any table.
        {"300", undecided, Kind::number, 300.0f},
        {"  -12 ", point, Kind::number, -12.0f},
        {"+7", comma, Kind::number, 7.0f},
        {"", comma, Kind::number, 0.0f},
        {"  ", undecided, Kind::number, 0.0f},
        {"2,5", comma, Kind::number, 2.5f},
        {"2.5", point, Kind::number, 2.5f},
        {"2,5", undecided, Kind::number, 2.5f},
        {"0,125", undecided, Kind::number, 0.125f},
        {"-0.125", undecided, Kind::number, -0.125f},
        {",5", comma, Kind::number, 0.5f},
        {"5.", point, Kind::number, 5.0f},
        {"1.234e3", undecided, Kind::number, 1234.0f},
        {"1,5E-2", comma, Kind::number, 0.015f},
        // Thousands: by the table's mark where a single mark stands before
        // three digits.
        {"3.100", comma, Kind::number, 3100.0f},
        {"3.100", point, Kind::number, 3.1f},
        {"3,100", point, Kind::number, 3100.0f},
        {"3,100", comma, Kind::number, 3.1f},
        {"3.100", undecided, Kind::ambiguous},
        {"-3,100", undecided, Kind::ambiguous},
        {"1.234.567", comma, Kind::number, 1234567.0f},
        {"1,234,567", point, Kind::number, 1234567.0f},
        {"1.234.567,5", comma, Kind::number, 1234567.5f},
        {"1,234.5", point, Kind::number, 1234.5f},
        {"1,234.5", undecided, Kind::number, 1234.5f},
        {"1 234,5", comma, Kind::number, 1234.5f},
        {"12\xc2\xa0" "345", undecided, Kind::number, 12345.0f},
        {"12\xe2\x80\xaf" "345,5", comma, Kind::number, 12345.5f},
        {"1'234'567", undecided, Kind::number, 1234567.0f},
        {"1\xe2\x80\x99" "234.5", point, Kind::number, 1234.5f},
        {"1 234.567", undecided, Kind::number, 1234.567f},
        {"1234.567", undecided, Kind::number, 1234.567f},
        // Blanks of every kind at the ends; the minus sign as a character.
        {"\xc2\xa0" "42\xe2\x80\xaf", comma, Kind::number, 42.0f},
        {"\xe2\x88\x92" "22290", comma, Kind::number, -22290.0f},
        {"\xe2\x88\x92" "1.234,5", comma, Kind::number, -1234.5f},
        {"-0", comma, Kind::number, 0.0f},
        // The other mark than the table's, shown as a decimal one.
        {"4.62", comma, Kind::other_mark},
        {"4,62", point, Kind::other_mark},
        {"1,234.5", comma, Kind::other_mark},
        {"1.234.567", point, Kind::other_mark},
        {"0.125", comma, Kind::other_mark},
        // No number.
        {"abc", undecided, Kind::not_a_number},
        {"1.2.3,4", comma, Kind::not_a_number},
        {"12,34,5", point, Kind::not_a_number},
        {"1,2345", undecided, Kind::number, 1.2345f},
        {"12 34", undecided, Kind::not_a_number},
        {"1234 567", undecided, Kind::not_a_number},
        {"1 234'567", undecided, Kind::not_a_number},
        {"1..5", undecided, Kind::not_a_number},
        {"1,,5", comma, Kind::not_a_number},
        {"1 234 ", comma, Kind::number, 1234.0f},
        {"1 234,", comma, Kind::number, 1234.0f},
        {".", point, Kind::not_a_number},
        {"-", point, Kind::not_a_number},
        {"1e", point, Kind::not_a_number},
        {"1e5x", point, Kind::not_a_number},
        {"0x10", point, Kind::not_a_number},
        {"inf", point, Kind::not_a_number},
        {"1\xe2\x80\x94" "5", point, Kind::not_a_number},
        {"1\xe0" "5", point, Kind::not_a_number},
        // Past a float.
        {"1e400", point, Kind::out_of_range},
        {"-3,5e39", comma, Kind::out_of_range},
    };
    for (const CellCase& c : cases) {
        const CellNumber r = read_cell_number(c.cell, c.mark);
        EXPECT_EQ(r.kind, c.kind) << "'" << c.cell << "' mark " << static_cast<int>(c.mark);
        // The value is compared only when a number was both expected and read. A wrong kind has
        // already failed above, and what the value holds after a refusal is left open here.
        if (c.kind == Kind::number && r.kind == Kind::number) {
            // Exact equality, with no tolerance: "1,5E-2" must give the very float that the
            // literal 0.015f gives.
            EXPECT_EQ(r.value, c.value) << "'" << c.cell << "'";
            // Minus zero compares equal to zero, so the check above would let "-0" through with
            // its sign; only signbit tells the two apart.
            EXPECT_FALSE(std::signbit(r.value) && r.value == 0.0f) << "'" << c.cell << "' is -0";
        }
    }
}

// Here the cell alone is the evidence, with no table mark given. A repeated mark can only group,
// so "1.234.567" shows a comma although it contains none. "3.100" shows nothing, which is the case
// read_cell_number calls ambiguous in an undecided table. Text that is no number gives no evidence
// either: "12.5 x" stays undecided in spite of its point.
TEST(CellNumber, TheMarkACellShows)
{
    const std::pair<std::string, DecimalMark> cases[] = {
        {"1.234,5", comma}, {"1,234.5", point},  // both: the last one
        {"1.234.567", comma}, {"1,234,567", point},  // twice: it groups
        {"3,5", comma}, {"4.62", point}, {"0,125", comma}, {"-0,125", comma}, {",5", comma},  // not before three digits
        {"1.234e3", point}, {"00.125", point}, {"0.500", point},  // before three, but an exponent or a leading 0
        {"3.100", undecided}, {"-3,100", undecided}, {"300", undecided}, {"", undecided}, {"abc", undecided},
        {"1 234", undecided}, {"12.5 x", undecided},
    };
    for (const auto& [cell, mark] : cases) EXPECT_EQ(mark_shown(cell), mark) << "'" << cell << "'";
}

// The census counts a cell as the mark it shows and the number it reads
// as by it; its quick reading of the usual cells must say the same, over
// every cell of up to six characters of digits, marks and signs.
TEST(MarkCensus, CountsEachCellAsItsMarkAndReadingSay)
{
    const std::string alphabet = "0159.,-+ ";
    std::string cell;
    std::size_t checked = 0;
    for (std::size_t length = 1; length <= 6; ++length) {
        std::vector<std::size_t> at(length, 0);
        for (;;) {
            cell.clear();
            for (const std::size_t k : at) cell += alphabet[k];
            const DecimalMark shown = mark_shown(cell);
            const bool counts = shown != undecided && read_cell_number(cell, shown).kind == Kind::number;
            MarkCensus census;
            census.count(cell, 2, "h");
            EXPECT_EQ(census.counted, counts ? 1u : 0u) << "'" << cell << "'";
            if (counts) {
                EXPECT_EQ(shown == comma ? census.commas : census.points, 1u) << "'" << cell << "'";
            }
            ++checked;
            std::size_t i = 0;
            while (i < length && ++at[i] == alphabet.size()) at[i++] = 0;
            if (i == length) break;
        }
    }
    EXPECT_GT(checked, 500000u);
}

TEST(CellNumber, NotesSayWhyInTheCellsOwnText)
{
    // The cell is read and its note worded with the same mark, since the note for a wrong mark
    // names the one the table has. Passing two different marks would test a combination that
    // contradicts itself.
    auto note = [](std::string_view cell, DecimalMark mark) { return cell_note("Mf", cell, read_cell_number(cell, mark), mark); };
    // An ambiguous cell is quoted as typed, then given in both readings, the decimal one first and
    // written with a comma whatever mark the cell used.
    EXPECT_EQ(note("3.100", undecided), "colonna Mf: '3.100' ambiguo: 3,1 o 3100?");
    // The sign goes into both readings, and zeros at the end of the decimal one are dropped:
    // -2,000 as a decimal is plain -2.
    EXPECT_EQ(note("-2,000", undecided), "colonna Mf: '-2,000' ambiguo: -2 o -2000?");
    EXPECT_EQ(note("1.250", undecided), "colonna Mf: '1.250' ambiguo: 1,25 o 1250?");
    EXPECT_EQ(note("4.62", comma), "colonna Mf: '4.62': la tabella ha la virgola decimale");
    EXPECT_EQ(note("4,62", point), "colonna Mf: '4,62': la tabella ha il punto decimale");
    EXPECT_EQ(note("1e400", point), "colonna Mf: '1e400' fuori dall'intervallo");
    EXPECT_EQ(note("tre", point), "colonna Mf: 'tre' non e' un numero");
    // A cell that reads well gives an empty note.
    EXPECT_EQ(note("300", point), "");
}

}  // namespace
}  // namespace tbeam::table
