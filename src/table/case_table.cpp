#include "table/case_table.h"

#include "format/blanks.h"
#include "format/italian_text.h"
#include "format/number_entry.h"
#include "format/print_format.h"

#include <algorithm>

namespace tbeam::table {

namespace {

// Where each required column's figure goes in the record.
constexpr std::array<int, required_columns.size()> required_items{
    -1, item::moment, item::shear, item::depth, item::cover, item::web, item::flange, item::slab, item::steel_compr,
    item::steel_tension};

}  // namespace

std::optional<Columns> Columns::of(const Record& header, std::string& missing)
{
    Columns c;
    c.count_ = header.size();
    std::array<bool, required_columns.size()> found{};
    for (std::size_t i = header.size(); i-- > 0;) {
        // The first of two columns of one name is the one read.
        const std::string_view name = trimmed(header.text(i));
        for (std::size_t r = 0; r < required_columns.size(); ++r) {
            if (name == required_columns[r]) {
                c.required_[r] = i;
                found[r] = true;
            }
        }
        if (name == modular_ratio_column) c.modular_ratio_ = i;
        if (name == title_column) c.title_ = i;
        if (name == result_columns.back()) c.note_ = i;
        if (std::find(result_columns.begin(), result_columns.end(), name) != result_columns.end()) {
            c.result_cells_.push_back(i);
        }
    }
    missing.clear();
    for (std::size_t r = 0; r < required_columns.size(); ++r) {
        if (found[r]) continue;
        if (!missing.empty()) missing += ", ";
        missing += required_columns[r];
    }
    if (!missing.empty()) return std::nullopt;
    return c;
}

bool Columns::is_result(std::size_t i) const
{
    return std::find(result_cells_.begin(), result_cells_.end(), i) != result_cells_.end();
}

namespace {

constexpr std::string_view cell_count_note = "la riga ha ";

}  // namespace

Case read_case(const Columns& columns, const Record& row)
{
    Case c;
    if (row.size() != columns.count()) {
        c.note = std::string(cell_count_note) + std::to_string(row.size()) + " celle, l'intestazione "
                 + std::to_string(columns.count());
        return c;
    }
    // A row of a results table that was refused for its count of cells was
    // padded when it was written: it stays refused, for the same reason.
    if (const auto note = columns.note(); note && row.text(*note).starts_with(cell_count_note)) {
        c.note = row.text(*note);
        return c;
    }
    std::string identifier = as_typed(row.utf8(columns.required(0)));
    if (identifier.size() > max_identifier_length) {
        c.note = "TRAVE piu' lunga di 10 caratteri";
        return c;
    }
    c.record.set_identifier(std::move(identifier));
    if (const auto title = columns.title()) c.record.set_print_title(as_typed(row.utf8(*title)));

    auto number = [&](std::size_t cell, std::string_view name) -> std::optional<float> {
        const std::string_view text = row.text(cell);
        if (const auto value = parse_number(text)) return value;
        // In the row's own bytes, as the rest of the row.
        c.note = "colonna " + std::string(name) + ": '" + std::string(text) + "' non e' un numero";
        return std::nullopt;
    };
    for (std::size_t r = 1; r < required_columns.size(); ++r) {
        const auto value = number(columns.required(r), required_columns[r]);
        if (!value) return c;
        // Held as the first entry holds it: the moment typed in kg*m.
        c.record.set(required_items[r], required_items[r] == item::moment ? *value * kgcm_per_kgm : *value);
    }
    if (const auto n_cell = columns.modular_ratio(); n_cell && !trimmed(row.text(*n_cell)).empty()) {
        const auto value = number(*n_cell, modular_ratio_column);
        if (!value) return c;
        c.record.set(item::modular_ratio, *value);
    }
    if (!c.record.flange_fits()) c.note = "DIMENSIONE INCOMPATIBILE";
    return c;
}

namespace {

// The figures of the result columns, in their order; the note follows them.
std::array<float, 6> result_figures(const StressResults& r)
{
    return {r.x, r.sigma_cls, r.tau_cls, r.sigma_af_prime, r.sigma_af, r.tau_z};
}

}  // namespace

std::array<std::string, 7> result_cells(const StressResults* r, const std::string& note, char decimal_mark)
{
    std::array<std::string, 7> cells;
    if (r != nullptr) {
        const auto figures = result_figures(*r);
        for (std::size_t i = 0; i < figures.size(); ++i) append_shortest(cells[i], figures[i], decimal_mark);
    }
    cells[6] = note;
    return cells;
}

namespace {

// A row as the results table has it, `append_results` adding the seven
// result cells, each after its delimiter. A row always has cells before
// them: the required columns at least.
template <class AppendResults>
void build_row(const Columns& columns, const Record& row, const Dialect& dialect, std::string& out, AppendResults&& append_results)
{
    const char delimiter = dialect.delimiter;
    out.clear();
    bool first = true;
    auto separate = [&] {
        if (!first) out += delimiter;
        first = false;
    };
    auto add_raw = [&](std::string_view cell) {
        separate();
        out.append(cell);
    };
    auto add = [&](std::string_view cell) {
        separate();
        append_cell(out, cell, delimiter);
    };
    if (!columns.has_results()) {
        // Byte for byte: the raw cells and the delimiters between them are
        // the row's own text.
        const std::size_t kept = std::min(row.size(), columns.count());
        if (kept == row.size()) {
            out = row.raw;
            first = false;
        } else {
            for (std::size_t i = 0; i < kept; ++i) add_raw(row.raw_cell(i));
        }
        for (std::size_t i = kept; i < columns.count(); ++i) add_raw("");
        append_results(out);
        for (std::size_t i = kept; i < row.size(); ++i) add_raw(row.raw_cell(i));
        return;
    }
    // A short row padded, a long one's extra cells after the results, as
    // the first run wrote them.
    for (std::size_t i = 0; i < columns.count(); ++i) {
        if (columns.is_result(i)) continue;
        add(i < row.size() ? row.text(i) : std::string_view());
    }
    append_results(out);
    for (std::size_t i = columns.count(); i < row.size(); ++i) add(row.text(i));
}

}  // namespace

void output_row(const Columns& columns, const Record& row, const std::array<std::string, 7>& results,
                const Dialect& dialect, std::string& out)
{
    build_row(columns, row, dialect, out, [&](std::string& o) {
        for (const std::string& cell : results) {
            o += dialect.delimiter;
            append_cell(o, cell, dialect.delimiter);
        }
    });
}

void output_row(const Columns& columns, const Record& row, const StressResults* results, std::string_view note,
                const Dialect& dialect, std::string& out)
{
    build_row(columns, row, dialect, out, [&](std::string& o) {
        // A figure never needs quotes: digits, a sign, an exponent, n.d. and
        // a decimal comma only where the cells are split by ';'.
        const char delimiter = dialect.delimiter;
        if (results != nullptr) {
            for (const float figure : result_figures(*results)) {
                o += delimiter;
                append_shortest(o, figure, dialect.decimal_mark());
            }
        } else {
            o.append(result_columns.size() - 1, delimiter);
        }
        o += delimiter;
        append_cell(o, note, delimiter);
    });
}

}  // namespace tbeam::table
