#include "table/case_table.h"

#include "format/blanks.h"
#include "format/italian_text.h"
#include "format/print_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tbeam::table {

namespace {

// Where each required column's figure goes in the record.
constexpr std::array<int, required_columns.size()> required_items{
    -1, item::moment, item::shear, item::depth, item::cover, item::web, item::flange, item::slab, item::steel_compr,
    item::steel_tension};

}  // namespace

namespace {

// A column's name: trimmed, and an apostrophe however a keyboard or a
// spreadsheet typed it (’ ′ ´ `) as '.
std::string column_name(const Record& header, std::size_t i)
{
    const std::string text = header.utf8(i);
    const std::string_view cell = trimmed(text);
    std::string name;
    for (std::size_t at = 0; at < cell.size();) {
        std::size_t length = 0;
        for (const std::string_view other : {"\xe2\x80\x99", "\xe2\x80\xb2", "\xc2\xb4", "`"}) {
            if (cell.substr(at, other.size()) == other) length = other.size();
        }
        if (length > 0) {
            name += '\'';
            at += length;
        } else {
            name += cell[at++];
        }
    }
    return name;
}

}  // namespace

namespace {

// The quantity each required column holds (TRAVE none).
constexpr std::array<std::optional<Quantity>, required_columns.size()> required_quantities{
    std::nullopt,     Quantity::moment, Quantity::force,  Quantity::length, Quantity::length,
    Quantity::length, Quantity::length, Quantity::length, Quantity::area,   Quantity::area};

// The optional column of the section's whole height, a length.
constexpr std::string_view height_column = "H";

// The quantity of each of design_columns.
constexpr std::array<Quantity, design_columns.size()> design_quantities{Quantity::moment, Quantity::force,  Quantity::area,
                                                                        Quantity::length, Quantity::moment, Quantity::moment};

// The columns that hold no quantity, which take no unit.
constexpr std::array<std::string_view, 7> unitless_columns{"TRAVE", "n", "TITOLO", "VERIFICA", "CLS", "ACCIAIO", "NOTE"};

}  // namespace

std::optional<Quantity> result_quantity(std::size_t k)
{
    if (k < result_table.size()) return result_table[k].quantity;
    // The limits, the stresses and the resistances, the neutral axis; what
    // was applied, cot theta, the utilisations and the verdict are no
    // quantities.
    if (!is_verification_column(k)) return std::nullopt;
    namespace c = verification_column;
    constexpr std::array<std::optional<Quantity>, verification_columns.size()> quantities{
        std::nullopt,
        Quantity::stress, Quantity::stress, Quantity::stress, Quantity::stress,
        Quantity::stress, Quantity::stress, Quantity::stress, Quantity::stress, Quantity::stress, std::nullopt,
        Quantity::stress, Quantity::stress, std::nullopt,
        Quantity::moment, Quantity::length, Quantity::force, Quantity::force, Quantity::force, std::nullopt, Quantity::force,
        std::nullopt, std::nullopt, std::nullopt};
    static_assert(quantities.size() == c::verdict + 1);
    return quantities[k - first_verification_column];
}

std::optional<Columns> Columns::of(const Record& header, std::string& problem)
{
    Columns c;
    c.count_ = header.size();
    for (std::size_t i = 0; i < header.size(); ++i) c.names_.push_back(column_name(header, i));
    // A unit in square brackets after one of the program's names: the
    // column is that one, in that unit. After any other name the brackets
    // are part of it.
    std::vector<const Unit*> unit_of(header.size(), nullptr);
    std::size_t si_results = 0, plain_results = 0;
    for (std::size_t i = 0; i < header.size(); ++i) {
        NamedUnit named = split_unit(c.names_[i]);
        const auto required = std::find(required_columns.begin(), required_columns.end(), named.name);
        const auto result = std::find(result_columns.begin(), result_columns.end(), named.name);
        const auto k = static_cast<std::size_t>(result - result_columns.begin());
        if (!named.unit) {
            if (result != result_columns.end() && result_quantity(k)) ++plain_results;
            continue;
        }
        const std::string said = "colonna " + named.name + ": unita' '" + *named.unit + "' ";
        if (const auto design = std::find(design_columns.begin(), design_columns.end(), named.name); design != design_columns.end()) {
            const Quantity q = design_quantities[static_cast<std::size_t>(design - design_columns.begin())];
            unit_of[i] = find_unit(q, *named.unit);
            if (unit_of[i] == nullptr) {
                problem = said + "sconosciuta (" + unit_names(q) + ")";
                return std::nullopt;
            }
            c.names_[i] = std::move(named.name);
            continue;
        }
        const bool height = named.name == height_column;
        if (height || (required != required_columns.end() && required_quantities[static_cast<std::size_t>(required - required_columns.begin())])) {
            const Quantity q = height ? Quantity::length : *required_quantities[static_cast<std::size_t>(required - required_columns.begin())];
            unit_of[i] = find_unit(q, *named.unit);
            if (unit_of[i] == nullptr) {
                problem = said + "sconosciuta (" + unit_names(q) + ")";
                return std::nullopt;
            }
        } else if (std::find(unitless_columns.begin(), unitless_columns.end(), named.name) != unitless_columns.end()
                   || (result != result_columns.end() && !result_quantity(k))) {
            problem = said + "non prevista";
            return std::nullopt;
        } else if (result != result_columns.end()) {
            // Results are written in SI with their unit, in kg without.
            const Unit& si = si_unit(*result_quantity(k));
            if (find_unit(si.quantity, *named.unit) != &si) {
                problem = said + "sconosciuta (" + std::string(si.name) + ")";
                return std::nullopt;
            }
            ++si_results;
        } else {
            continue;
        }
        c.names_[i] = std::move(named.name);
    }
    if (si_results > 0 && plain_results > 0) {
        problem = "colonne dei risultati con e senza unita'";
        return std::nullopt;
    }
    if (si_results > 0) c.result_system_ = UnitSystem::si;
    if (plain_results > 0) c.result_system_ = UnitSystem::kg;
    std::array<bool, required_columns.size()> found{};
    for (std::size_t i = header.size(); i-- > 0;) {
        const std::string_view name = c.names_[i];
        for (std::size_t r = 0; r < required_columns.size(); ++r) {
            if (name == required_columns[r]) {
                c.required_[r] = i;
                found[r] = true;
            }
        }
        if (name == modular_ratio_column) c.modular_ratio_ = i;
        if (name == height_column) c.total_height_ = i;
        if (name == title_column) c.title_ = i;
        for (std::size_t k = 0; k < request_columns.size(); ++k) {
            if (name == request_columns[k]) c.request_[k] = i;
        }
        for (std::size_t k = 0; k < design_columns.size(); ++k) {
            if (name == design_columns[k]) c.design_[k] = i;
        }
        if (name == result_columns.back()) c.note_ = i;
        if (const auto k = std::find(result_columns.begin(), result_columns.end(), name); k != result_columns.end()) {
            c.result_cells_.push_back(i);
            c.result_at_[static_cast<std::size_t>(k - result_columns.begin())] = i;
        }
    }
    std::string missing;
    for (std::size_t r = 0; r < required_columns.size(); ++r) {
        if (found[r]) continue;
        if (!missing.empty()) missing += ", ";
        missing += required_columns[r];
    }
    if (!missing.empty()) {
        problem = "mancano le colonne ";
        problem += missing;
        return std::nullopt;
    }
    // The program's own columns, each once: which of two would it read?
    std::vector<std::string_view> ours(required_columns.begin(), required_columns.end());
    ours.push_back(modular_ratio_column);
    ours.push_back(height_column);
    ours.push_back(title_column);
    ours.insert(ours.end(), request_columns.begin(), request_columns.end());
    ours.insert(ours.end(), design_columns.begin(), design_columns.end());
    ours.insert(ours.end(), result_columns.begin(), result_columns.end());
    std::string repeated;
    std::size_t count = 0;
    for (std::size_t i = 0; i < c.names_.size(); ++i) {
        const std::string& name = c.names_[i];
        if (std::find(ours.begin(), ours.end(), name) == ours.end()) continue;
        const auto first = std::find(c.names_.begin(), c.names_.end(), name);
        if (static_cast<std::size_t>(first - c.names_.begin()) == i && std::find(first + 1, c.names_.end(), name) != c.names_.end()) {
            if (count++ > 0) repeated += ", ";
            repeated += name;
        }
    }
    if (count > 0) {
        problem = count == 1 ? "colonna " : "colonne ";
        problem += repeated;
        problem += count == 1 ? " ripetuta" : " ripetute";
        return std::nullopt;
    }
    // The loads of the structural model say their unit, whatever the
    // table's others do: a moment in kN*m read as kg*m is 100 times off.
    for (std::size_t k = 0; k < design_columns.size(); ++k) {
        if (!c.design_[k]) continue;
        c.design_units_[k] = unit_of[*c.design_[k]];
        const bool load = design_quantities[k] == Quantity::moment || design_quantities[k] == Quantity::force;
        if (load && c.design_units_[k] == nullptr) {
            problem = "colonna " + std::string(design_columns[k]) + ": manca l'unita' (" + unit_names(design_quantities[k]) + ")";
            return std::nullopt;
        }
    }
    // One unit or none for every quantity: a column read in the program's
    // unit beside others in theirs is as likely a forgotten unit as not.
    bool any = false;
    for (std::size_t r = 0; r < required_columns.size(); ++r) {
        c.units_[r] = unit_of[c.required_[r]];
        any = any || c.units_[r] != nullptr;
    }
    if (c.total_height_) {
        c.height_unit_ = unit_of[*c.total_height_];
        any = any || c.height_unit_ != nullptr;
    }
    if (any) {
        for (std::size_t r = 0; r < required_columns.size(); ++r) {
            if (!required_quantities[r] || c.units_[r] != nullptr) continue;
            problem = "colonna " + std::string(required_columns[r]) + " senza unita' in una tabella con unita'";
            return std::nullopt;
        }
        if (c.total_height_ && c.height_unit_ == nullptr) {
            problem = "colonna H senza unita' in una tabella con unita'";
            return std::nullopt;
        }
    }
    return c;
}

VerificationGroups Columns::verification_groups() const
{
    VerificationGroups groups;
    namespace c = verification_column;
    for (std::size_t k = first_verification_column; k < first_verification_column + verification_columns.size(); ++k) {
        if (!result_at_[k]) continue;
        const std::size_t offset = k - first_verification_column;
        groups.stress = groups.stress || (offset >= c::first_limit && offset < c::first_characteristic);
        groups.characteristic = groups.characteristic || (offset >= c::first_characteristic && offset < c::first_quasi_permanent);
        groups.quasi_permanent = groups.quasi_permanent || (offset >= c::first_quasi_permanent && offset < c::first_resistance);
        groups.ultimate = groups.ultimate || (offset >= c::first_resistance && offset < c::ultimate_utilisation);
        groups.ultimate_utilisation = groups.ultimate_utilisation || offset == c::ultimate_utilisation;
    }
    // A combination's own columns are written only where several methods are.
    groups.combined = groups.characteristic || groups.quasi_permanent || groups.ultimate_utilisation;
    return groups;
}

bool Columns::is_result(std::size_t i) const
{
    return std::find(result_cells_.begin(), result_cells_.end(), i) != result_cells_.end();
}

std::optional<std::size_t> Columns::result_index(std::size_t i) const
{
    for (std::size_t k = 0; k < result_at_.size(); ++k) {
        if (result_at_[k] == i) return k;
    }
    return std::nullopt;
}

namespace {

constexpr std::string_view cell_count_note = "la riga ha ";

}  // namespace

long MarkCensus::conflict_line() const
{
    const bool point_named = points < commas || (points == commas && first_point.order > first_comma.order);
    return point_named ? first_point.line : first_comma.line;
}

std::string MarkCensus::conflict() const
{
    const bool point_named = points < commas || (points == commas && first_point.order > first_comma.order);
    const Shown& named = point_named ? first_point : first_comma;
    std::string text = "colonna " + named.column + ": '" + shown_text(named.text) + "' ";
    text += point_named ? "col punto decimale in una tabella con la virgola" : "con la virgola decimale in una tabella col punto";
    const std::size_t most = point_named ? commas : points;
    const std::size_t fewest = point_named ? points : commas;
    text += " (" + std::to_string(most) + (most == 1 ? " cella" : " celle") + " contro " + std::to_string(fewest) + ")";
    return text;
}

std::vector<std::size_t> number_cells(const Columns& columns)
{
    std::vector<std::size_t> cells;
    for (std::size_t r = 1; r < required_columns.size(); ++r) cells.push_back(columns.required(r));
    if (const auto n = columns.modular_ratio()) cells.push_back(*n);
    if (const auto height = columns.total_height()) cells.push_back(*height);
    for (std::size_t k = 0; k < design_columns.size(); ++k) {
        if (const auto cell = columns.design(k)) cells.push_back(*cell);
    }
    std::sort(cells.begin(), cells.end());
    return cells;
}

namespace {

// What nearly every cell shows, read at once: no mark at all (digits and
// a sign), or one mark that cannot group (not before exactly three
// digits after a digit other than a leading 0); `nullopt` for the rest,
// which the whole reader decides.
std::optional<DecimalMark> plain_mark(std::string_view cell)
{
    std::size_t i = !cell.empty() && cell[0] == '-' ? 1 : 0;
    const std::size_t digits_from = i;
    std::size_t mark_at = std::string_view::npos;
    for (; i < cell.size(); ++i) {
        const char c = cell[i];
        if (c >= '0' && c <= '9') continue;
        if ((c != '.' && c != ',') || mark_at != std::string_view::npos) return std::nullopt;
        mark_at = i;
    }
    // An empty cell shows nothing; a sign alone is for the whole reader.
    if (cell.empty()) return DecimalMark::undecided;
    if (mark_at == std::string_view::npos) return cell.size() > digits_from ? std::optional(DecimalMark::undecided) : std::nullopt;
    const std::size_t after = cell.size() - mark_at - 1;
    if (after == 0 || mark_at == digits_from) return std::nullopt;
    if (after == 3 && cell[digits_from] != '0') return std::nullopt;
    return cell[mark_at] == ',' ? DecimalMark::comma : DecimalMark::point;
}

}  // namespace

void MarkCensus::count(std::string_view text, long line, std::string_view column)
{
    if (const auto plain = plain_mark(text)) {
        if (*plain == DecimalMark::undecided) return;
        std::size_t& tally = *plain == DecimalMark::comma ? commas : points;
        Shown& first = *plain == DecimalMark::comma ? first_comma : first_point;
        if (tally++ == 0) first = {line, counted, std::string(column), std::string(text)};
        ++counted;
        return;
    }
    const DecimalMark m = mark_shown(text);
    if (m == DecimalMark::undecided || read_cell_number(text, m).kind != CellNumber::Kind::number) return;
    std::size_t& tally = m == DecimalMark::comma ? commas : points;
    Shown& first = m == DecimalMark::comma ? first_comma : first_point;
    if (tally++ == 0) first = {line, counted, std::string(column), std::string(text)};
    ++counted;
}

void MarkCensus::count_row(const Columns& columns, const Record& row, std::string& decoded)
{
    for (const std::size_t cell : number_cells(columns)) {
        if (cell >= row.size()) continue;
        count(row.windows_1252 ? std::string_view(decoded = row.utf8(cell)) : row.text(cell), row.line, columns.name(cell));
    }
}

void MarkCensus::decide()
{
    mark = mixed() ? DecimalMark::undecided : commas > 0 ? DecimalMark::comma : points > 0 ? DecimalMark::point : DecimalMark::undecided;
}

MarkCensus decimal_mark_of(std::string_view start)
{
    MarkCensus census;
    if (start.empty()) return census;
    std::FILE* in = ::fmemopen(const_cast<char*>(start.data()), start.size(), "rb");
    if (in == nullptr) return census;
    // A start as long as the look-ahead may end inside a row.
    const bool cut = start.size() >= decimal_mark_look_ahead;
    Reader reader(in);
    Record record;
    std::string missing;
    if (reader.read_header(record)) {
        if (const auto columns = Columns::of(record, missing)) {
            std::string decoded;
            while (reader.next(record)) {
                if (cut && record.end_offset() >= start.size()) break;
                census.count_row(*columns, record, decoded);
            }
        }
    }
    std::fclose(in);
    census.decide();
    return census;
}

namespace {

// The bytes read ahead, then the rest of the stream.
struct Resumed {
    std::string& start;
    std::size_t given = 0;
    std::FILE* rest;

    static ssize_t read(void* cookie, char* buffer, std::size_t size)
    {
        auto& r = *static_cast<Resumed*>(cookie);
        if (r.given < r.start.size()) {
            const std::size_t n = std::min(size, r.start.size() - r.given);
            std::memcpy(buffer, r.start.data() + r.given, n);
            r.given += n;
            return static_cast<ssize_t>(n);
        }
        const std::size_t n = std::fread(buffer, 1, size, r.rest);
        if (n == 0 && std::ferror(r.rest)) return -1;
        return static_cast<ssize_t>(n);
    }
    static int close(void* cookie)
    {
        delete static_cast<Resumed*>(cookie);
        return 0;
    }
};

}  // namespace

std::FILE* read_start(std::FILE* in, std::string& start)
{
    start.resize(decimal_mark_look_ahead);
    start.resize(std::fread(start.data(), 1, start.size(), in));
    auto* resumed = new Resumed{start, 0, in};
    std::FILE* stream = ::fopencookie(resumed, "rb", cookie_io_functions_t{&Resumed::read, nullptr, nullptr, &Resumed::close});
    if (stream == nullptr) delete resumed;
    return stream;
}

namespace {

// Blanks alone, of every kind a spreadsheet writes.
bool is_blank(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
        } else if (text.substr(i, 2) == "\xc2\xa0") {
            i += 2;
        } else if (text.substr(i, 3) == "\xe2\x80\xaf") {
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// The required columns whose empty cell is 0.
bool empty_is_zero(std::size_t r)
{
    const std::string_view name = required_columns[r];
    return name == "T" || name == "d" || name == "Af'";
}

}  // namespace

namespace {

// MEd, VEd, Asw and s where the row has them, each converted once from its
// column's unit to the program's; false, with the case's note, where a
// cell cannot be read or the stirrups are half given.
template <class CellText>
bool read_design_actions(const Columns& columns, CellText&& cell_text, DecimalMark mark, Case& c)
{
    std::array<std::optional<float>, design_columns.size()> read{};
    for (std::size_t k = 0; k < design_columns.size(); ++k) {
        const auto cell = columns.design(k);
        if (!cell) continue;
        const std::string_view text = cell_text(*cell);
        const CellNumber r = read_cell_number(text, mark);
        if (r.empty) continue;
        if (r.kind != CellNumber::Kind::number) {
            c.note = cell_note(design_columns[k], text, r, mark);
            return false;
        }
        const Unit* unit = columns.design_unit(k);
        const double factor = (unit != nullptr ? unit->factor : 1.0) * (design_quantities[k] == Quantity::moment ? kgcm_per_kgm : 1.0);
        read[k] = factor == 1.0 ? r.value : static_cast<float>(read_cell_double(text, mark).value_or(r.value) * factor);
    }
    const auto& area = read[design_column::stirrup_area];
    const auto& spacing = read[design_column::stirrup_spacing];
    if (area && !spacing) c.note = "colonna s vuota";
    else if (spacing && !area) c.note = "colonna Asw vuota";
    else if (spacing && !(*spacing > 0.0f)) c.note = "s non positivo";
    else if (area && *area < 0.0f) c.note = "Asw negativa";
    if (!c.note.empty()) return false;
    c.record.set_design_actions({read[design_column::moment], read[design_column::shear], area, spacing,
                                 read[design_column::characteristic_moment], read[design_column::quasi_permanent_moment]});
    return true;
}

}  // namespace

Case read_case(const Columns& columns, const Record& row, DecimalMark mark)
{
    Case c;
    std::string decoded;
    auto cell_text = [&](std::size_t cell) -> std::string_view {
        if (cell >= row.size()) return {};
        return row.windows_1252 ? std::string_view(decoded = row.utf8(cell)) : row.text(cell);
    };
    bool blank_row = true;
    for (std::size_t r = 0; r < required_columns.size() && blank_row; ++r) blank_row = is_blank(cell_text(columns.required(r)));
    if (blank_row) {
        c.blank = true;
        return c;
    }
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
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (row.text_after_quote(i)) {
            c.note = "colonna " + columns.name(i) + ": testo dopo le virgolette";
            return c;
        }
    }
    if (is_blank(cell_text(columns.required(0)))) {
        c.note = "TRAVE vuota";
        return c;
    }
    std::string identifier = as_typed(row.utf8(columns.required(0)));
    if (identifier.size() > max_identifier_length) {
        c.note = "TRAVE piu' lunga di 10 caratteri";
        return c;
    }
    c.record.set_identifier(std::move(identifier));
    // The title as the table has it: the page shows what its fonts have of
    // it, and the table gets it back unchanged.
    if (const auto title = columns.title()) c.record.set_print_title(row.utf8(*title));
    VerificationRequest asked;
    for (auto [k, name] : {std::pair{0, &asked.method}, std::pair{1, &asked.concrete}, std::pair{2, &asked.steel}}) {
        if (const auto cell = columns.request(static_cast<std::size_t>(k)); cell && *cell < row.size()) *name = as_typed(row.utf8(*cell));
    }
    c.record.set_verification(std::move(asked));

    auto reading = [&](std::size_t cell) { return read_cell_number(cell_text(cell), mark); };
    auto number = [&](const CellNumber& r, std::size_t cell, std::string_view name) -> std::optional<float> {
        if (r.kind == CellNumber::Kind::number) return r.value;
        // In the row's own bytes, as the rest of the row.
        c.note = cell_note(name, row.text(cell), r, mark);
        return std::nullopt;
    };
    const std::size_t compression_steel = columns.required(required_columns.size() - 2);
    for (std::size_t r = 1; r < required_columns.size(); ++r) {
        const CellNumber cell = reading(columns.required(r));
        // h' is the cover of a compression steel: wanted only where there is one.
        const bool may_be_empty = empty_is_zero(r) || (required_columns[r] == "h'" && reading(compression_steel).value == 0.0f);
        if (cell.empty && !may_be_empty) {
            c.note = "colonna " + std::string(required_columns[r]) + " vuota";
            return c;
        }
        const auto value = number(cell, columns.required(r), required_columns[r]);
        if (!value) return c;
        const bool moment = required_items[r] == item::moment;
        if (const Unit* unit = columns.unit(r); unit != nullptr && unit->factor != 1.0) {
            // Another unit: converted once, in double, to what the check
            // holds, then rounded to single precision.
            const double exact = read_cell_double(cell_text(columns.required(r)), mark).value_or(*value);
            c.record.set(required_items[r], static_cast<float>(exact * unit->factor * (moment ? kgcm_per_kgm : 1.0)));
            continue;
        }
        // Held as the first entry holds it: the moment typed in kg*m.
        c.record.set(required_items[r], moment ? *value * kgcm_per_kgm : *value);
    }
    if (const auto n_cell = columns.modular_ratio()) {
        // An empty n is the usual 15.
        const CellNumber r = reading(*n_cell);
        if (!r.empty) {
            const auto value = number(r, *n_cell, modular_ratio_column);
            if (!value) return c;
            c.record.set(item::modular_ratio, *value);
        }
    }
    if (const auto height_cell = columns.total_height()) {
        // The whole height where the covers differ; empty, h + h'.
        const CellNumber r = reading(*height_cell);
        if (!r.empty) {
            const auto value = number(r, *height_cell, height_column);
            if (!value) return c;
            const Unit* unit = columns.height_unit();
            const float height = unit != nullptr && unit->factor != 1.0
                                     ? static_cast<float>(read_cell_double(cell_text(*height_cell), mark).value_or(*value) * unit->factor)
                                     : *value;
            if (height < c.record.get(item::depth)) {
                c.note = "H minore di h";
                return c;
            }
            if (hogging(c.record) && !(height > c.record.get(item::cover))) {
                c.note = "H non maggiore di h'";
                return c;
            }
            c.record.set_total_height(height);
        }
    }
    if (!read_design_actions(columns, cell_text, mark, c)) return c;
    if (!c.record.flange_fits()) c.note = "DIMENSIONE INCOMPATIBILE";
    return c;
}

namespace {

// The figures of the result columns, in their order; the note follows them.
std::array<float, result_table.size()> result_figures(const StressResults& r, UnitSystem units)
{
    std::array<float, result_table.size()> figures{};
    for (std::size_t i = 0; i < result_table.size(); ++i) figures[i] = in_system(r.*result_table[i].value, *result_quantity(i), units);
    return figures;
}

}  // namespace

namespace {

// Verification column k (of result_columns) of a judged case, into `out`:
// a figure not judged is left empty, a utilisation that cannot be
// computed is n.d. as any figure.
const MethodPart* part_for(const Assessment& a, Method method)
{
    for (const MethodPart& p : a.parts) {
        if (p.method == method) return &p;
    }
    return nullptr;
}

void append_verification(std::string& out, std::size_t k, const Assessment& a, char mark, UnitSystem units, bool combined)
{
    if (!a.judgement) return;
    const Judgement& j = *a.judgement;
    namespace c = verification_column;
    const std::size_t offset = k - first_verification_column;
    switch (offset) {
    case c::applied: out += a.applied; return;
    case c::verdict: out += a.verdict_text(); return;
    case c::utilisation: append_shortest(out, j.utilisation, mark); return;
    default: break;
    }
    constexpr float none = std::numeric_limits<float>::quiet_NaN();
    // One method writes its figures where one method's go; among several,
    // each in its own group.
    auto judged = [&](Method method) -> const Judgement* {
        if (!combined) return a.parts.empty() || a.parts.front().method == method ? &j : nullptr;
        const MethodPart* p = part_for(a, method);
        return p != nullptr && p->judgement ? &*p->judgement : nullptr;
    };
    float figure = none;
    if (offset < c::first_characteristic) {
        const Judgement* limits = combined ? judged(Method::allowable_stress) : &j;
        if (limits != nullptr) {
            const float values[] = {limits->concrete_limit, limits->steel_limit, limits->tau_c0, limits->tau_c1};
            figure = values[offset - c::first_limit];
        }
    } else if (offset < c::first_resistance) {
        // A service combination's own stresses, limits and U, n.d. as the
        // results are where they cannot be had.
        const bool rare = offset < c::first_quasi_permanent;
        const MethodPart* p = part_for(a, rare ? Method::characteristic : Method::quasi_permanent);
        if (!combined || p == nullptr || !p->judgement) return;
        const Judgement& pj = *p->judgement;
        const StressResults& st = p->stresses;
        if (rare) {
            const float values[] = {st.sigma_cls, st.sigma_af_prime, st.sigma_af, pj.concrete_limit, pj.steel_limit, pj.utilisation};
            figure = values[offset - c::first_characteristic];
        } else {
            const float values[] = {st.sigma_cls, pj.concrete_limit, pj.utilisation};
            figure = values[offset - c::first_quasi_permanent];
        }
        if (const auto q = result_quantity(k)) figure = in_system(figure, *q, units);
        append_shortest(out, figure, mark);
        return;
    } else if (const Judgement* u = judged(Method::ultimate); u != nullptr && u->ultimate) {
        const UltimateJudgement& r = *u->ultimate;
        if (offset == c::ultimate_utilisation) {
            if (combined) append_shortest(out, u->utilisation, mark);
            return;
        }
        const float resistances[] = {r.resistance, r.x, r.without_stirrups, r.steel, r.concrete, r.cot_theta, r.shear_resistance};
        figure = resistances[offset - c::first_resistance];
    }
    // A figure not computed (VRdc where there are stirrups) is left empty.
    if (const auto q = result_quantity(k)) figure = in_system(figure, *q, units);
    if (is_valid(figure)) append_shortest(out, figure, mark);
}

}  // namespace

std::array<std::string, result_columns.size()> result_cells(const StressResults* r, const Assessment* assessment,
                                                            const std::string& note, char decimal_mark, UnitSystem units,
                                                            bool combined)
{
    std::array<std::string, result_columns.size()> cells;
    if (r != nullptr) {
        const auto figures = result_figures(*r, units);
        for (std::size_t i = 0; i < figures.size(); ++i) append_shortest(cells[i], figures[i], decimal_mark);
        if (assessment != nullptr) {
            for (std::size_t k = first_verification_column; k < result_columns.size() - 1; ++k) {
                append_verification(cells[k], k, *assessment, decimal_mark, units, combined);
            }
        }
    }
    cells.back() = note;
    return cells;
}

namespace {

// A row as the results table has it; `result(out, k)` appends the cell
// of result column k (of result_columns), `header` for the header row.
// Without result columns in the input the row stands byte for byte as it
// came, a short row padded, the results after it and a long one's extra
// cells after them. With them (a results table read again), only the
// result cells are replaced, where they stand; every other cell keeps its
// bytes, quotes included.
template <class Result>
void build_row(const Columns& columns, const Record& row, const Dialect& dialect, std::string& out, bool header,
               VerificationGroups with_verification, Result&& result)
{
    // The verification's columns go where one is asked, or where the table
    // has them already (to be replaced).
    auto written = [&](std::size_t k) {
        return !is_verification_column(k) || with_verification.holds(k - first_verification_column) || columns.result_column(k);
    };
    const char delimiter = dialect.delimiter;
    out.clear();
    bool first = true;
    auto separate = [&] {
        if (!first) out += delimiter;
        first = false;
    };
    const std::size_t kept = std::min(row.size(), columns.count());
    if (!columns.has_results()) {
        if (kept == row.size()) {
            out = row.raw;
            first = false;
        } else {
            for (std::size_t i = 0; i < kept; ++i) {
                separate();
                out.append(row.raw_cell(i));
            }
        }
        for (std::size_t i = kept; i < columns.count(); ++i) separate();
        for (std::size_t k = 0; k < result_columns.size(); ++k) {
            if (!written(k)) continue;
            separate();
            result(out, k);
        }
    } else {
        for (std::size_t i = 0; i < columns.count(); ++i) {
            separate();
            const auto k = columns.result_index(i);
            if (k && !header) {
                result(out, *k);
            } else if (i < kept) {
                out.append(row.raw_cell(i));
            }
        }
        // The result columns the table lacks, at the header's end.
        for (std::size_t k = 0; k < result_columns.size(); ++k) {
            if (columns.result_column(k) || !written(k)) continue;
            separate();
            result(out, k);
        }
    }
    for (std::size_t i = columns.count(); i < row.size(); ++i) {
        separate();
        out.append(row.raw_cell(i));
    }
}

}  // namespace

std::string result_column_name(std::size_t k, UnitSystem units)
{
    std::string name(result_columns[k]);
    if (const auto q = result_quantity(k); q && units == UnitSystem::si) name += " [" + std::string(si_unit(*q).name) + "]";
    return name;
}

void output_header(const Columns& columns, const Record& header, const Dialect& dialect, VerificationGroups with_verification,
                   std::string& out)
{
    build_row(columns, header, dialect, out, true, with_verification,
              [&](std::string& o, std::size_t k) { append_cell(o, result_column_name(k, dialect.units), dialect.delimiter); });
}

const std::string& SteadyCells::cell(std::size_t k, const Assessment& a, char mark, char delimiter, UnitSystem units)
{
    const Judgement& j = *a.judgement;
    const std::array<float, 4> limits{j.concrete_limit, j.steel_limit, j.tau_c0, j.tau_c1};
    // NaN (a limit a method does not have) compared by its bits.
    const bool same = made_ && mark == mark_ && delimiter == delimiter_ && units == units_ && a.applied == applied_
                      && std::memcmp(limits.data(), limits_.data(), sizeof limits) == 0;
    if (!same) {
        applied_ = a.applied;
        limits_ = limits;
        mark_ = mark;
        delimiter_ = delimiter;
        units_ = units;
        made_ = true;
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            std::string text;
            append_verification(text, first_verification_column + i, a, mark, units, false);
            cells_[i].clear();
            append_cell(cells_[i], text, delimiter);
        }
    }
    return cells_[k - first_verification_column];
}

void output_row(const Columns& columns, const Record& row, const StressResults* results, const Assessment* assessment,
                std::string_view note, const Dialect& dialect, VerificationGroups with_verification, std::string& out,
                SteadyCells* steady)
{
    const char delimiter = dialect.delimiter;
    const char mark = dialect.decimal_mark();
    std::array<float, result_table.size()> figures{};
    if (results != nullptr) figures = result_figures(*results, dialect.units);
    build_row(columns, row, dialect, out, false, with_verification, [&](std::string& o, std::size_t k) {
        if (k == result_columns.size() - 1) {
            append_cell(o, note, delimiter);
            return;
        }
        if (results == nullptr) return;
        if (is_verification_column(k)) {
            if (assessment == nullptr) return;
            if (steady != nullptr && !with_verification.combined && assessment->judgement && SteadyCells::holds(k)) {
                o += steady->cell(k, *assessment, mark, delimiter, dialect.units);
                return;
            }
            std::string cell;
            append_verification(cell, k, *assessment, mark, dialect.units, with_verification.combined);
            append_cell(o, cell, delimiter);
            return;
        }
        // A figure needs quotes only where its decimal mark is the
        // delimiter (a comma table with decimal commas): digits, a sign, an
        // exponent and n.d. never do.
        const std::size_t at = o.size();
        append_shortest(o, figures[k], mark);
        if (mark == delimiter && o.find(mark, at) != std::string::npos) {
            o.insert(at, 1, '"');
            o += '"';
        }
    });
}

VerificationGroups verification_groups(const VerificationRequest& run, const Columns& columns, std::string_view start)
{
    if (run.method.empty() && !columns.asks_verification()) return {};
    // Every method named, and whether several are, in a cell or across them.
    std::array<bool, 4> named{};
    bool several = false;
    auto name = [&](std::string_view cell) {
        // A name no method has is refused by its row; it asks for no columns.
        const MethodList list = methods_of(cell);
        several = several || list.methods.size() > 1;
        for (const Method m : list.methods) named[static_cast<std::size_t>(m)] = true;
    };
    if (!trimmed(run.method).empty()) name(run.method);
    if (const auto cell = columns.request(0); cell && !start.empty()) {
        if (std::FILE* in = ::fmemopen(const_cast<char*>(start.data()), start.size(), "rb")) {
            const bool cut = start.size() >= decimal_mark_look_ahead;
            Reader reader(in);
            Record record;
            if (reader.read_header(record)) {
                while (reader.next(record)) {
                    if (cut && record.end_offset() >= start.size()) break;
                    if (*cell < record.size()) {
                        const std::string text = as_typed(record.utf8(*cell));
                        if (!trimmed(text).empty()) name(text);
                    }
                }
            }
            std::fclose(in);
        }
    }
    const VerificationGroups had = columns.verification_groups();
    const std::size_t kinds = static_cast<std::size_t>(std::count(named.begin(), named.end(), true));
    const bool combined = several || kinds > 1 || had.combined;
    VerificationGroups groups = had;
    groups.combined = combined;
    for (std::size_t m = 0; m < named.size(); ++m) {
        if (named[m]) groups = groups | VerificationGroups::of(static_cast<Method>(m), combined);
    }
    // Asked, and no method named yet: the stress methods' columns, as a
    // table had them before there was another kind.
    if (!groups.any()) groups.stress = true;
    return groups;
}

std::string unwritable_method(const Assessment& a, VerificationGroups groups)
{
    // One method where one method's columns are, or each among several in
    // its own.
    if (a.parts.size() > 1 && !groups.combined) return "piu' metodi senza le loro colonne nell'intestazione";
    for (const MethodPart& p : a.parts) {
        const VerificationGroups own = VerificationGroups::of(p.method, groups.combined);
        const bool missing = (own.stress && !groups.stress) || (own.ultimate && !groups.ultimate)
                             || (own.characteristic && !groups.characteristic) || (own.quasi_permanent && !groups.quasi_permanent);
        if (missing) return "colonne " + std::string(method_name(p.method)) + " assenti dall'intestazione";
    }
    return {};
}

}  // namespace tbeam::table
