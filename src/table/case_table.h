// A table of cases: which columns hold which quantity, a row read as a
// case by the keyboard's rules, and a row written back with its results.
#pragma once

#include "analysis/case_record.h"
#include "analysis/stress_check.h"
#include "analysis/verification.h"
#include "format/result_columns.h"
#include "format/units.h"
#include "table/cell_number.h"
#include "table/csv.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tbeam::table {

// The columns a table must have, in the order a missing one is named.
inline constexpr std::array<std::string_view, 10> required_columns{"TRAVE", "Mf", "T", "h", "h'", "b", "B", "d", "Af'", "Af"};
inline constexpr std::string_view modular_ratio_column = "n";
inline constexpr std::string_view title_column = "TITOLO";
// The code a row asks to be judged by: optional, each cell over the
// command line's.
inline constexpr std::array<std::string_view, 3> request_columns{"VERIFICA", "CLS", "ACCIAIO"};
// The loads each method judges a row by beside Mf and T: the ultimate
// limit state's MEd, VEd and stirrups, the service combinations' own
// moments. Optional, each in the unit its header names; the loads must
// name one, as they come from the structural model in whatever it works in.
inline constexpr std::array<std::string_view, 6> design_columns{"MEd", "VEd", "Asw", "s", "Mrara", "Mqp"};
namespace design_column {
inline constexpr std::size_t moment = 0;
inline constexpr std::size_t shear = 1;
inline constexpr std::size_t stirrup_area = 2;
inline constexpr std::size_t stirrup_spacing = 3;
inline constexpr std::size_t characteristic_moment = 4;
inline constexpr std::size_t quasi_permanent_moment = 5;
}  // namespace design_column
// What a check adds at the end of every row: the results, the
// verification's columns where one is asked, then NOTE.
inline constexpr std::size_t first_verification_column = result_table.size();
inline constexpr std::array<std::string_view, result_table.size() + verification_columns.size() + 1> result_columns = [] {
    std::array<std::string_view, result_table.size() + verification_columns.size() + 1> names{};
    for (std::size_t i = 0; i < result_table.size(); ++i) names[i] = result_table[i].name;
    for (std::size_t i = 0; i < verification_columns.size(); ++i) names[first_verification_column + i] = verification_columns[i];
    names.back() = "NOTE";
    return names;
}();
constexpr bool is_verification_column(std::size_t k)
{
    return k >= first_verification_column && k < first_verification_column + verification_columns.size();
}

class Columns {
public:
    // From the header: every column by its name, trimmed, case-sensitive, a
    // typographic apostrophe read as '. Nothing when a required one is
    // missing or one of the program's is named twice, `problem` then saying
    // so ("mancano le colonne d, Af'", "colonne h, b ripetute").
    static std::optional<Columns> of(const Record& header, std::string& problem);
    // A column's name as the header has it (so read).
    const std::string& name(std::size_t i) const { return names_[i]; }

    std::size_t count() const { return count_; }
    // Where the required column `i` (of required_columns), n and TITOLO are.
    std::size_t required(std::size_t i) const { return required_[i]; }
    std::optional<std::size_t> modular_ratio() const { return modular_ratio_; }
    // The optional H, the section's whole height, and its unit.
    std::optional<std::size_t> total_height() const { return total_height_; }
    const Unit* height_unit() const { return height_unit_; }
    std::optional<std::size_t> title() const { return title_; }
    // Where VERIFICA, CLS and ACCIAIO are (of request_columns); whether the
    // header has any of them.
    std::optional<std::size_t> request(std::size_t k) const { return request_[k]; }
    bool asks_verification() const { return request_[0] || request_[1] || request_[2]; }
    // Where MEd, VEd, Asw and s are (of design_columns), and their units
    // (none for Asw and s: cm2 and cm).
    std::optional<std::size_t> design(std::size_t k) const { return design_[k]; }
    const Unit* design_unit(std::size_t k) const { return design_units_[k]; }
    // The groups of verification columns the table has already.
    VerificationGroups verification_groups() const;
    // The NOTE column of a results table read again.
    std::optional<std::size_t> note() const { return note_; }
    // Whether the table already has result columns (a results table read
    // again), and whether cell `i` is one of them.
    bool has_results() const { return !result_cells_.empty(); }
    bool is_result(std::size_t i) const;
    // Which result column (of result_columns) cell `i` is, and where the
    // table has result column `k`.
    std::optional<std::size_t> result_index(std::size_t i) const;
    std::optional<std::size_t> result_column(std::size_t k) const { return result_at_[k]; }
    // The unit the required column `r` is in: none where the header names
    // none, which is the program's own.
    const Unit* unit(std::size_t r) const { return units_[r]; }
    bool has_units() const
    {
        return std::any_of(units_.begin(), units_.end(), [](const Unit* u) { return u != nullptr; });
    }
    // The system the table's result columns are in, where it has any.
    std::optional<UnitSystem> result_system() const { return result_system_; }

private:
    std::size_t count_ = 0;
    std::array<std::size_t, required_columns.size()> required_{};
    std::optional<std::size_t> modular_ratio_;
    std::optional<std::size_t> total_height_;
    const Unit* height_unit_ = nullptr;
    std::optional<std::size_t> title_;
    std::array<std::optional<std::size_t>, request_columns.size()> request_{};
    std::array<std::optional<std::size_t>, design_columns.size()> design_{};
    std::array<const Unit*, design_columns.size()> design_units_{};
    std::optional<std::size_t> note_;
    std::vector<std::size_t> result_cells_;
    std::array<std::optional<std::size_t>, result_columns.size()> result_at_{};
    std::vector<std::string> names_;
    std::array<const Unit*, required_columns.size()> units_{};
    std::optional<UnitSystem> result_system_;
};

// The quantity of result column k (of result_columns), where it holds one:
// X a length, the stresses and the limits stresses.
std::optional<Quantity> result_quantity(std::size_t k);

// A row as a case: the quantities as the first entry holds them (the
// moment times 100), n 15 when empty, the identifier as the keyboard types
// it, the title as the table has it, the verification its cells ask for. `note` says why a row cannot be checked, in the
// words the results table writes; empty when it can.
// A row whose TRAVE and every required cell are empty (a spreadsheet's
// template row) is no beam: `blank`, with no note, carried through with
// empty results. An empty Mf, h, b, B or Af refuses a row ("colonna h
// vuota"), as an empty h' does where Af' is not 0; an empty T, d or Af' is
// 0, an empty n 15.
struct Case {
    CaseRecord record;
    std::string note;
    bool blank = false;
};
// Its number cells are read by the table's decimal mark (`undecided` where
// the table shows none).
Case read_case(const Columns& columns, const Record& row, DecimalMark mark);

// How far into a table its decimal mark is looked for: a table that shows
// none by then is undecided, and past it a cell of the other mark refuses
// its row.
inline constexpr std::size_t decimal_mark_look_ahead = std::size_t{1} << 20;

// The decimal marks a table's first bytes show: every input number cell
// (Mf ... Af, n; not the results' nor the user's columns) that shows a
// mark and reads as a number by it is counted. All of one mark, that is
// the table's; none, undecided; both, the table cannot be read, since one
// of the two kinds of cells would be read wrong (a grouped 38.720 as 38.72)
// or refused for a correct cell.
struct MarkCensus {
    DecimalMark mark = DecimalMark::undecided;  // where the cells agree
    std::size_t commas = 0;
    std::size_t points = 0;
    // The first cell of each mark.
    struct Shown {
        long line = 0;
        std::size_t order = 0;  // among the cells counted, from 0
        std::string column;
        std::string text;  // UTF-8
    };
    Shown first_comma, first_point;

    std::size_t counted = 0;  // cells counted so far, of either mark

    // A number cell's text (UTF-8) of the row at `line`, counted where it
    // shows a mark and reads as a number by it.
    void count(std::string_view text, long line, std::string_view column);
    // Every number cell of a row.
    void count_row(const Columns& columns, const Record& row, std::string& decoded);
    // The table's mark, once every cell is counted.
    void decide();

    bool mixed() const { return commas > 0 && points > 0; }
    // The cell a mixed table is refused by: the first of the less frequent
    // mark, or where as many show each, of the mark shown second; its line,
    // and what is said of it ("colonna h': '3.5' col punto decimale in una
    // tabella con la virgola (412 celle contro 1)").
    long conflict_line() const;
    std::string conflict() const;
};
// The columns whose cells decide the mark: the required ones but TRAVE,
// and n, in the row's own order.
std::vector<std::size_t> number_cells(const Columns& columns);
// Whether a row that ends at `end` in a file of `size` bytes is among those
// that decide the mark.
inline bool decides_mark(std::uint64_t end, std::uint64_t size)
{
    return size < decimal_mark_look_ahead || end < decimal_mark_look_ahead;
}
// The census of the table whose first bytes (at most the look-ahead, the
// last row perhaps cut, and then not counted) are `start`.
MarkCensus decimal_mark_of(std::string_view start);
// The first bytes of `in`, as many as the look-ahead, read into `start`;
// then a stream that gives them again and the rest of `in` after them
// (closing it does not close `in`). Nothing when it cannot be made.
std::FILE* read_start(std::FILE* in, std::string& start);

// The result cells of a row: the five results and Tau z, each the
// shortest decimal that reads back as the same float, with the table's
// decimal mark; the verification's (empty without one); the note. A row
// not checked has only its note.
std::array<std::string, result_columns.size()> result_cells(const StressResults* results, const Assessment* assessment,
                                                            const std::string& note, char decimal_mark,
                                                            UnitSystem units = UnitSystem::kg, bool combined = false);
// Result column k's name as `units` writes it: with its unit in SI
// ("SIGMA cls [N/mm2]"), as always in kg.
std::string result_column_name(std::size_t k, UnitSystem units);

// The header as the results table has it: the input's cells, then the
// result columns it lacks (the verification's only `with_verification`).
void output_header(const Columns& columns, const Record& header, const Dialect& dialect, VerificationGroups with_verification,
                   std::string& out);
// The groups of verification columns a results table is written with: none
// where nothing asks for a verification; else those of the methods the
// command line and the VERIFICA cells of the table's first bytes `start`
// name, and those the table has already. A verification asked with no
// method named anywhere yet has the stress methods' limits, as always.
VerificationGroups verification_groups(const VerificationRequest& run, const Columns& columns, std::string_view start);
// Why a row so judged cannot be written in a table of those groups
// ("colonne SLU assenti dall'intestazione"); empty where it can.
std::string unwritable_method(const Assessment& assessment, VerificationGroups groups);
// The verification's cells that stay from row to row while the method and
// materials do (what it applies, its four limits), as a results row writes
// them: made again only when they differ from the last row's.
class SteadyCells {
public:
    // Verification column k (of result_columns, the applied method or a
    // limit) of `a`, quoted as the row needs.
    const std::string& cell(std::size_t k, const Assessment& a, char mark, char delimiter, UnitSystem units);
    static bool holds(std::size_t k) { return k >= first_verification_column && k < first_verification_column + 5; }

private:
    std::string applied_;
    std::array<float, 4> limits_{};
    char mark_ = 0;
    char delimiter_ = 0;
    UnitSystem units_ = UnitSystem::kg;
    bool made_ = false;
    std::array<std::string, 5> cells_;
};

// A row with its results (nothing for a row not checked) and its note.
// Without result columns in the input the row stands byte for byte as it
// came, a short row padded, then the results, a long one's extra cells
// after them; with them (a results table read again), only the result
// cells are replaced, where they stand. `out` keeps its storage from row
// to row.
// `steady`, where given, keeps the verification's steady cells from row to
// row.
void output_row(const Columns& columns, const Record& row, const StressResults* results, const Assessment* assessment,
                std::string_view note, const Dialect& dialect, VerificationGroups with_verification, std::string& out,
                SteadyCells* steady = nullptr);

}  // namespace tbeam::table
