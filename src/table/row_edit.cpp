#include "table/row_edit.h"

#include "format/italian_text.h"
#include "format/number_entry.h"
#include "format/print_format.h"
#include "format/result_columns.h"
#include "table/case_table.h"
#include "table/csv.h"
#include "table/table_reading.h"

#include <cassert>
#include <charconv>
#include <limits>
#include <cstdio>
#include <optional>
#include <vector>

namespace tbeam::table {

namespace {

// The moment as a cell: the shortest decimal in kg*m that, read and
// multiplied by 100 as the first entry does, gives the moment held.
std::string moment_text(float held, char mark)
{
    const float typed = held / kgcm_per_kgm;
    // The fewest characters of all the ways to write it, plain before an
    // exponent, that give the moment back.
    std::string best;
    auto consider = [&](std::string text) {
        const auto value = parse_number(text);
        if (value && *value * kgcm_per_kgm == held && (best.empty() || text.size() < best.size())) best = std::move(text);
    };
    char digits[64];
    consider(std::string(digits, std::to_chars(digits, digits + sizeof digits, typed).ptr));
    for (int precision = 0; precision <= 9; ++precision) {
        consider(std::string(digits, std::to_chars(digits, digits + sizeof digits, typed, std::chars_format::fixed, precision).ptr));
    }
    for (int precision = 1; precision <= 9; ++precision) {
        consider(std::string(digits, std::to_chars(digits, digits + sizeof digits, typed, std::chars_format::general, precision).ptr));
    }
    if (best.empty()) return shortest(typed, mark);
    for (char& c : best) c = c == '.' ? mark : c;
    return best;
}

// A value held in the program's unit as a cell in another, `per_unit` of
// the program's to one of it: the shortest decimal that, read and
// converted as a cell is, gives the value held.
std::string converted_text(float held, double per_unit, char mark)
{
    const double value = static_cast<double>(held) / per_unit;
    auto gives_back = [&](std::string_view text) {
        double read = 0.0;
        const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), read);
        return fault == std::errc() && end == text.data() + text.size() && static_cast<float>(read * per_unit) == held;
    };
    char digits[64];
    std::string best(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    auto consider = [&](std::to_chars_result r) {
        const std::string_view text(digits, static_cast<std::size_t>(r.ptr - digits));
        if (text.size() < best.size() && gives_back(text)) best = text;
    };
    for (int precision = 0; precision <= 9; ++precision) consider(std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision));
    for (int precision = 1; precision <= 17; ++precision) consider(std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, precision));
    for (char& c : best) c = c == '.' ? mark : c;
    return best;
}

// What an empty cell of required column r reads as: 0 for T, d, Af' and
// an h' with no compression steel; for any other nothing, since an empty
// one refuses its row (a 0 held there is written as 0, to be read again).
float empty_reads_as(std::size_t r, const CaseRecord& record)
{
    const std::string_view name = required_columns[r];
    // h' is wanted only where there is a compression steel to place.
    const bool zero = name == "T" || name == "d" || name == "Af'" || (name == "h'" && record.get(item::steel_compr) == 0.0f);
    return zero ? 0.0f : std::numeric_limits<float>::quiet_NaN();
}

// Whether a cell in another unit already says the value held, read and
// converted.
bool reads_converted(std::string_view text, float held, double per_unit, DecimalMark table_mark)
{
    const auto read = read_cell_double(text, table_mark);
    return read && static_cast<float>(*read * per_unit) == held;
}

// Whether a cell's text already says the value held, read by the table's
// decimal mark.
bool reads_as(std::string_view text, float held, float when_empty, DecimalMark table_mark)
{
    const CellNumber r = read_cell_number(text, table_mark);
    if (r.empty) return held == when_empty;
    return r.kind == CellNumber::Kind::number && r.value == held;
}

// A figure as written in a table that shows no decimal mark yet: one that
// would be read as ambiguous there (a single mark before three digits:
// 1,234) gains a zero that makes its mark plain (1,2340), the same number.
std::string unambiguous(std::string text, DecimalMark table_mark)
{
    if (table_mark != DecimalMark::undecided) return text;
    if (read_cell_number(text, DecimalMark::undecided).kind == CellNumber::Kind::ambiguous) text += '0';
    return text;
}

// The case's cells: what each of its columns says now. A cell that already
// says it keeps its text.
struct Change {
    std::size_t column;
    std::string text;  // unquoted
};

std::vector<Change> changes_for(const Columns& columns, const Record* row, const CaseRecord& record, const StressResults& results,
                                const Assessment& assessment, const std::vector<std::pair<std::size_t, std::size_t>>& results_at,
                                std::optional<std::size_t> n_column, std::optional<std::size_t> title_at, DecimalMark table_mark,
                                char mark, UnitSystem units, bool combined)
{
    std::vector<Change> changes;
    // A column the table gains is empty in every row: what a long row has
    // there is its own, past the header.
    auto text_of = [&](std::size_t i) -> std::string {
        return row != nullptr && i < row->size() && i < columns.count() ? row->utf8(i) : std::string();
    };
    const std::size_t trave = columns.required(0);
    if (as_typed(text_of(trave)) != record.identifier()) changes.push_back({trave, record.identifier()});

    constexpr int items[] = {item::moment, item::shear, item::depth, item::cover, item::web, item::flange, item::slab,
                             item::steel_compr, item::steel_tension};
    for (std::size_t r = 1; r < required_columns.size(); ++r) {
        const std::size_t column = columns.required(r);
        const int it = items[r - 1];
        const float held = record.get(it);
        const std::string text = text_of(column);
        if (const Unit* unit = columns.unit(r); unit != nullptr && unit->factor != 1.0) {
            // A column in another unit: written in it, kept where it says the value.
            const double per_unit = unit->factor * (it == item::moment ? kgcm_per_kgm : 1.0);
            if (!reads_converted(text, held, per_unit, table_mark)) {
                changes.push_back({column, unambiguous(converted_text(held, per_unit, mark), table_mark)});
            }
            continue;
        }
        const bool same = it == item::moment ? [&] {
            const CellNumber v = read_cell_number(text, table_mark);
            return v.kind == CellNumber::Kind::number && v.value * kgcm_per_kgm == held;
        }()
                                             : reads_as(text, held, empty_reads_as(r, record), table_mark);
        if (!same) {
            changes.push_back({column, unambiguous(it == item::moment ? moment_text(held, mark) : shortest(held, mark), table_mark)});
        }
    }
    if (n_column) {
        const float n = record.get(item::modular_ratio);
        if (!reads_as(text_of(*n_column), n, default_modular_ratio, table_mark)) {
            changes.push_back({*n_column, unambiguous(shortest(n, mark), table_mark)});
        }
    }
    if (title_at && text_of(*title_at) != record.print_title()) changes.push_back({*title_at, record.print_title()});
    // A verification that cannot be applied says why, in place of the remark.
    // A section that cannot stand is kept as typed, its figures empty and
    // its NOTE saying why, as the batch mode writes it.
    const std::string impossible = impossible_section(record);
    const std::string note = !impossible.empty()            ? impossible
                             : assessment.reason.empty() ? case_remark(record, &assessment)
                                                         : assessment.reason;
    const auto cells = impossible.empty() ? result_cells(&results, &assessment, note, mark, units, combined)
                                          : result_cells(nullptr, nullptr, note, mark, units);
    for (const auto& [k, column] : results_at) changes.push_back({column, cells[k]});
    return changes;
}

// Where the case's cells go in a table of that header: the columns it
// has, and those it gains at the end of every row.
struct Layout {
    std::optional<std::size_t> n_column;
    std::optional<std::size_t> title_at;
    std::vector<std::pair<std::size_t, std::size_t>> results_at;  // result column k (of result_columns), its cell
    std::vector<std::string> added;  // the names of the columns gained
    std::size_t width = 0;           // the header's cells and those
    bool combined = false;           // several methods' columns, each its own

    Layout(const Columns& columns, const CaseRecord& record, VerificationGroups with_verification, UnitSystem units)
        : combined(with_verification.combined)
    {
        std::size_t next = columns.count();
        n_column = columns.modular_ratio();
        if (!n_column) {
            n_column = next++;
            added.emplace_back(modular_ratio_column);
        }
        // TITOLO only once there is a title to keep.
        title_at = columns.title();
        if (!title_at && !record.print_title().empty()) {
            title_at = next++;
            added.emplace_back(title_column);
        }
        for (std::size_t k = 0; k < result_columns.size(); ++k) {
            std::optional<std::size_t> at = columns.result_column(k);
            // The verification's columns only where one is asked, or where
            // the table has them already.
            if (!at && is_verification_column(k) && !with_verification.holds(k - first_verification_column)) continue;
            if (!at) {
                at = next++;
                added.push_back(result_column_name(k, units));
            }
            results_at.emplace_back(k, *at);
        }
        width = next;
    }
};

// The verification columns a case's row is written with: those the table
// has, and those of the method it is judged by; none where nothing asks
// for one, and where a verification is asked but no method named, the
// stress methods' limits, as before there was another kind.
VerificationGroups case_groups(const Columns& columns, const CaseRecord& record, const VerificationRequest& run)
{
    if (run.method.empty() && !columns.asks_verification()) return {};
    const VerificationGroups had = columns.verification_groups();
    const MethodList list = methods_of(merged(record.verification(), run).method);
    const bool combined = had.combined || list.methods.size() > 1;
    VerificationGroups groups = had;
    groups.combined = combined;
    for (const Method m : list.methods) groups = groups | VerificationGroups::of(m, combined);
    if (!groups.any()) groups.stress = true;
    return groups;
}

// The case's row: the header's cells of its old row (empty for a new one),
// each changed one anew, the cells gained, then what a row longer than the
// header has past it.
std::string case_row(const Columns& columns, const Layout& layout, const Record* row, const std::vector<Change>& changes,
                     char delimiter)
{
    std::vector<std::string> cells(layout.width);
    const std::size_t own = row != nullptr ? std::min(row->size(), columns.count()) : 0;
    for (std::size_t i = 0; i < own; ++i) cells[i] = row->raw_cell(i);
    for (const Change& c : changes) cells[c.column] = csv_cell(c.text, delimiter);
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) text += delimiter;
        text += cells[i];
    }
    if (row != nullptr) {
        for (std::size_t i = columns.count(); i < row->size(); ++i) {
            text += delimiter;
            text += row->raw_cell(i);
        }
    }
    return text;
}

bool ends_a_line(std::string_view text) { return !text.empty() && (text.back() == '\n' || text.back() == '\r'); }

}  // namespace

bool case_row_text(const TableHead& head, const Record* row, const CaseRecord& record, const StressResults& results,
                   const VerificationRequest& run, std::string& text)
{
    const Columns& columns = head.columns;
    const Layout layout(columns, record, case_groups(columns, record, run), head.dialect.units);
    if (!layout.added.empty()) return false;
    const Assessment assessment = assess(merged(record.verification(), run), record, results);
    const auto changes = changes_for(columns, row, record, results, assessment, layout.results_at, layout.n_column, layout.title_at,
                                     head.mark, head.dialect.decimal_mark(), head.dialect.units, layout.combined);
    text = case_row(columns, layout, row, changes, head.dialect.delimiter);
    return true;
}

std::string new_table_header(VerificationGroups with_verification, UnitSystem units)
{
    std::string header;
    auto add = [&](std::string_view name) {
        if (!header.empty()) header += ';';
        header += name;
    };
    // In SI every quantity's column says its unit; in kg none does.
    constexpr std::array<Quantity, required_columns.size() - 1> quantities{
        Quantity::moment, Quantity::force, Quantity::length, Quantity::length, Quantity::length,
        Quantity::length, Quantity::length, Quantity::area,   Quantity::area};
    add(required_columns[0]);
    for (std::size_t r = 1; r < required_columns.size(); ++r) {
        if (units == UnitSystem::si) {
            add(std::string(required_columns[r]) + " [" + std::string(si_unit(quantities[r - 1]).name) + "]");
        } else {
            add(required_columns[r]);
        }
    }
    add(modular_ratio_column);
    add(title_column);
    for (std::size_t k = 0; k < result_columns.size(); ++k) {
        if (!is_verification_column(k) || with_verification.holds(k - first_verification_column)) add(result_column_name(k, units));
    }
    return header;
}

bool edit_table(std::string_view bytes, const CaseRecord& record, const StressResults& results, const Output& out,
                std::string& error, const VerificationRequest& run, UnitSystem units)
{
    std::FILE* in = bytes.empty() ? nullptr : ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    Reader reader(in != nullptr ? in : stdin, std::size_t{1} << 16);
    Record header;
    const bool has_header = in != nullptr && reader.read_header(header);
    if (!has_header) {
        if (in != nullptr) std::fclose(in);
        if (!reader.error().empty()) {
            error = reader.error();
            return false;
        }
        // No table yet: the case in a new one.
        // A new table: the columns of the method the program was started with.
        VerificationGroups groups;
        const MethodList list = methods_of(run.method);
        for (const Method m : list.methods) groups = groups | VerificationGroups::of(m, list.methods.size() > 1);
        if (!groups.any() && !run.method.empty()) groups.stress = true;
        const std::string made = new_table_header(groups, units) + "\r\n";
        return edit_table(made, record, results, out, error, run, units);
    }
    std::string missing;
    const auto columns = Columns::of(header, missing);
    if (!columns) {
        std::fclose(in);
        error = missing;
        return false;
    }
    // The table's decimal mark, from its start; the case's cells are read
    // and written with it.
    const MarkCensus census = decimal_mark_of(bytes.substr(0, std::min(bytes.size(), decimal_mark_look_ahead)));
    if (census.mixed()) {
        std::fclose(in);
        error = std::to_string(census.conflict_line()) + ": " + census.conflict();
        return false;
    }
    const DecimalMark table_mark = census.mark;
    Dialect dialect = reader.dialect();
    if (table_mark != DecimalMark::undecided) dialect.decimal = mark_char(table_mark);
    dialect.units = units;
    const char delimiter = dialect.delimiter;
    const Layout layout(*columns, record, case_groups(*columns, record, run), units);
    const Assessment assessment = assess(merged(record.verification(), run), record, results);
    const std::size_t trave = columns->required(0);
    const std::string delimiters_gained(layout.added.size(), delimiter);

    // Every byte as it was, a stretch at a time, but for the case's row
    // and the cells gained.
    std::size_t at = 0;
    auto copy_to = [&](std::size_t end) {
        if (end > at) out(bytes.substr(at, end - at));
        at = end;
    };
    copy_to(static_cast<std::size_t>(header.end_offset()));
    for (const std::string& name : layout.added) {
        std::string cell(1, delimiter);
        append_cell(cell, name, delimiter);
        out(cell);
    }
    bool found = false;
    std::string decoded;
    for (Record row; reader.next(row);) {
        // Every byte the edit copies is found by these offsets.
        assert(bytes.substr(static_cast<std::size_t>(row.offset), row.raw.size()) == row.raw);
        if (!found && row_identifier(row, trave, decoded) == record.identifier()) {
            found = true;
            copy_to(static_cast<std::size_t>(row.offset));
            const auto changes = changes_for(*columns, &row, record, results, assessment, layout.results_at, layout.n_column,
                                             layout.title_at, table_mark, dialect.decimal_mark(), units, layout.combined);
            out(case_row(*columns, layout, &row, changes, delimiter));
            at = static_cast<std::size_t>(row.end_offset());
        } else if (!layout.added.empty()) {
            // Every other row gains the columns' empty cells at the header's
            // end, so that the table stays rectangular.
            if (row.size() <= columns->count()) {
                copy_to(static_cast<std::size_t>(row.end_offset()));
                const std::size_t missing_cells = row.size() < columns->count() ? layout.width - row.size() : layout.added.size();
                out(std::string(missing_cells, delimiter));
            } else {
                const std::string_view last = row.raw_cell(columns->count() - 1);
                copy_to(static_cast<std::size_t>(row.offset) + static_cast<std::size_t>(last.data() - row.raw.data()) + last.size());
                out(delimiters_gained);
            }
        }
    }
    std::fclose(in);
    if (!reader.error().empty()) {
        error = std::to_string(reader.error_line()) + ": " + reader.error();
        return false;
    }
    copy_to(bytes.size());
    if (!found) {
        if (!ends_a_line(bytes)) out(dialect.line_end);
        const auto changes = changes_for(*columns, nullptr, record, results, assessment, layout.results_at, layout.n_column,
                                         layout.title_at, table_mark, dialect.decimal_mark(), units, layout.combined);
        out(case_row(*columns, layout, nullptr, changes, delimiter) + dialect.line_end);
    }
    return true;
}

}  // namespace tbeam::table
