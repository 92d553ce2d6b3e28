#include "table/table_file.h"

#include "format/italian_text.h"
#include "format/number_entry.h"
#include "format/print_format.h"
#include "table/case_table.h"
#include "table/csv.h"
#include "table/output_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unordered_map>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tbeam::table {

namespace {

struct Row {
    Record record;
    std::string identifier;  // as the keyboard types it
};

// The table as it stands on disk now.
struct Snapshot {
    bool exists = false;
    std::string bytes;
    Dialect dialect;
    Record header;
    std::optional<Columns> columns;
    std::vector<Row> rows;
};

// The whole file into `bytes`: false, with the reason, when it cannot be
// read; a file that does not exist is read as empty.
bool read_whole(const std::string& path, std::string& bytes, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        if (errno == ENOENT) return true;
        error = path + ": " + std::strerror(errno);
        return false;
    }
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = path + ": " + std::strerror(EIO);
        return false;
    }
    return true;
}

bool read_snapshot(const std::string& path, Snapshot& s, std::string& error)
{
    if (!read_whole(path, s.bytes, error)) return false;
    std::FILE* in = fmemopen(s.bytes.data(), s.bytes.size(), "rb");
    if (in == nullptr) {
        // fmemopen refuses an empty buffer: a table with nothing in it yet.
        return true;
    }
    Reader reader(in);
    const bool has_header = reader.read_header(s.header);
    if (has_header) {
        std::string missing;
        s.columns = Columns::of(s.header, missing);
        if (!s.columns) {
            std::fclose(in);
            error = path + ": mancano le colonne " + missing;
            return false;
        }
        for (Row row; reader.next(row.record);) {
            const std::size_t trave = s.columns->required(0);
            row.identifier = trave < row.record.size() ? as_typed(row.record.utf8(trave)) : std::string();
            s.rows.push_back(row);
        }
    }
    s.dialect = reader.dialect();
    std::fclose(in);
    if (!reader.error().empty()) {
        error = path + ":" + std::to_string(reader.error_line()) + ": " + reader.error();
        return false;
    }
    s.exists = has_header;
    return true;
}

const Row* row_of(const Snapshot& s, const std::string& identifier)
{
    if (identifier.empty()) return nullptr;
    for (const Row& row : s.rows) {
        if (row.identifier == identifier) return &row;
    }
    return nullptr;
}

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

// Whether a cell's text already says the value held.
bool reads_as(std::string_view text, float held, float when_empty)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return held == when_empty;
    const auto value = parse_number(text);
    return value && *value == held;
}

// The case's cells: what each of its columns says now. A cell that already
// says it keeps its text.
struct Change {
    std::size_t column;
    std::string text;  // unquoted
};

std::vector<Change> changes_for(const Columns& columns, const Record* row, const CaseRecord& record, const StressResults& results,
                                const std::vector<std::size_t>& results_at, std::optional<std::size_t> n_column,
                                std::optional<std::size_t> title_at, char mark)
{
    std::vector<Change> changes;
    auto text_of = [&](std::size_t i) -> std::string {
        return row != nullptr && i < row->size() ? row->utf8(i) : std::string();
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
        const bool same = it == item::moment ? [&] {
            const auto v = parse_number(text);
            return v && *v * kgcm_per_kgm == held;
        }()
                                             : reads_as(text, held, 0.0f);
        if (!same) changes.push_back({column, it == item::moment ? moment_text(held, mark) : shortest(held, mark)});
    }
    if (n_column) {
        const float n = record.get(item::modular_ratio);
        if (!reads_as(text_of(*n_column), n, default_modular_ratio)) changes.push_back({*n_column, shortest(n, mark)});
    }
    if (title_at && as_typed(text_of(*title_at)) != record.print_title()) changes.push_back({*title_at, record.print_title()});
    const auto cells = result_cells(&results, {}, mark);
    for (std::size_t i = 0; i < results_at.size(); ++i) changes.push_back({results_at[i], cells[i]});
    return changes;
}

}  // namespace

std::unique_ptr<TableFile> TableFile::open(const std::string& path, std::string& error)
{
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A lock on the table itself would not outlive the first rename.
    const std::string lock_path = dir + "/." + name + ".tbeam-lock";
    const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        error = path + ": tabella gia' aperta da un altro tbeam";
        return nullptr;
    }
    std::unique_ptr<TableFile> table(new TableFile(path, lock));
    // Checked before the screen is taken: only each row's identifier is
    // kept.
    Snapshot s;
    if (!read_whole(path, s.bytes, error)) return nullptr;
    if (s.bytes.empty()) return table;
    std::FILE* in = fmemopen(s.bytes.data(), s.bytes.size(), "rb");
    Reader reader(in);
    Record record;
    std::optional<Columns> columns;
    if (reader.read_header(record)) {
        std::string missing;
        columns = Columns::of(record, missing);
        if (!columns) {
            std::fclose(in);
            error = path + ": mancano le colonne " + missing;
            return nullptr;
        }
    }
    std::unordered_map<std::string, long> seen;
    seen.reserve(s.bytes.size() / 32);
    auto first_seen = [&](std::string identifier, long line) {
        if (identifier.empty()) return true;
        const auto [at, fresh] = seen.emplace(std::move(identifier), line);
        if (!fresh) {
            error = path + ":" + std::to_string(line) + ": TRAVE " + at->first + " gia' alla riga " + std::to_string(at->second);
        }
        return fresh;
    };
    const std::size_t trave = columns ? columns->required(0) : 0;
    const std::size_t after_header = record.end_offset();
    if (columns && s.bytes.find('"', after_header) == std::string::npos) {
        // No quotes past the header: a record is a line, and only the
        // identifier's cell need be found in it.
        std::fclose(in);
        const char delimiter = reader.dialect().delimiter;
        long line = 1 + static_cast<long>(std::count(s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(after_header), '\n'));
        std::size_t at = s.bytes.find('\n', after_header);
        while (at != std::string::npos) {
            const std::size_t begin = at + 1;
            ++line;
            at = s.bytes.find('\n', begin);
            std::string_view text(s.bytes.data() + begin, (at == std::string::npos ? s.bytes.size() : at) - begin);
            if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
            std::size_t cell_start = 0, cell = 0;
            for (std::size_t i = 0; i < text.size() && cell < trave; ++i) {
                if (text[i] == delimiter) {
                    ++cell;
                    cell_start = i + 1;
                }
            }
            if (text.empty() || cell < trave) continue;
            std::string_view value = text.substr(cell_start);
            value = value.substr(0, std::min(value.find(delimiter), value.size()));
            const std::string utf8 = valid_utf8(text) ? std::string(value) : windows_1252_to_utf8(value);
            if (!first_seen(as_typed(utf8), line)) return nullptr;
        }
        return table;
    }
    while (columns && reader.next(record)) {
        if (trave >= record.size()) continue;
        if (!first_seen(as_typed(record.utf8(trave)), record.line)) {
            std::fclose(in);
            return nullptr;
        }
    }
    std::fclose(in);
    if (!reader.error().empty()) {
        error = path + ":" + std::to_string(reader.error_line()) + ": " + reader.error();
        return nullptr;
    }
    return table;
}

TableFile::~TableFile() { ::close(lock_); }

CaseStore::Lookup TableFile::load(const std::string& identifier, CaseRecord& record)
{
    Snapshot s;
    std::string error;
    if (!read_snapshot(path_, s, error) || !s.exists) return Lookup::absent;
    const Row* row = row_of(s, identifier);
    if (row == nullptr) return Lookup::absent;
    Case c = read_case(*s.columns, row->record);
    if (!c.note.empty()) return Lookup::unreadable;
    record = c.record;
    record.set_identifier(identifier);
    return Lookup::found;
}

bool TableFile::holds(const std::string& identifier)
{
    Snapshot s;
    std::string error;
    return read_snapshot(path_, s, error) && row_of(s, identifier) != nullptr;
}

bool TableFile::save(const CaseRecord& record, const StressResults& results)
{
    if (record.identifier().empty()) return true;
    Snapshot s;
    std::string error;
    if (!read_snapshot(path_, s, error)) return false;

    std::string out;
    if (!s.exists) {
        // A new table, as an Italian spreadsheet writes one.
        Dialect dialect;
        dialect.delimiter = ';';
        dialect.line_end = "\r\n";
        out = std::string(new_table_header) + dialect.line_end;
        std::string header_bytes = out;
        std::FILE* in = fmemopen(header_bytes.data(), header_bytes.size(), "rb");
        Reader reader(in);
        Record header;
        reader.read_header(header);
        std::fclose(in);
        std::string missing;
        const Columns columns = *Columns::of(header, missing);
        std::vector<std::size_t> results_at;
        for (std::size_t i = 0; i < result_columns.size(); ++i) results_at.push_back(12 + i);
        std::vector<std::string> cells(columns.count());
        for (const Change& c : changes_for(columns, nullptr, record, results, results_at, columns.modular_ratio(), columns.title(), ',')) {
            cells[c.column] = c.text;
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) out += ';';
            append_cell(out, cells[i], ';');
        }
        out += dialect.line_end;
    } else {
        const Columns& columns = *s.columns;
        const char delimiter = s.dialect.delimiter;
        const char mark = s.dialect.decimal_mark();
        // The columns the table gains: n, TITOLO once there is a title, the
        // results it lacks; at the end of every row.
        std::vector<std::string> added;
        std::size_t next = columns.count();
        std::optional<std::size_t> n_column = columns.modular_ratio();
        if (!n_column) {
            n_column = next++;
            added.emplace_back(modular_ratio_column);
        }
        std::optional<std::size_t> title_at = columns.title();
        if (!title_at && !record.print_title().empty()) {
            title_at = next++;
            added.emplace_back(title_column);
        }
        std::vector<std::size_t> results_at;
        for (std::string_view name : result_columns) {
            std::optional<std::size_t> at;
            for (std::size_t i = 0; i < s.header.size(); ++i) {
                if (s.header.text(i) == name) at = i;
            }
            if (!at) {
                at = next++;
                added.emplace_back(name);
            }
            results_at.push_back(*at);
        }
        const std::size_t width = next;

        const Row* target = row_of(s, record.identifier());
        const auto changes = changes_for(columns, target != nullptr ? &target->record : nullptr, record, results, results_at,
                                         n_column, title_at, mark);
        // The case's row as cells: its own, padded, each changed one anew.
        auto case_row = [&](const Record* row) {
            std::vector<std::string> cells(width);
            if (row != nullptr) {
                for (std::size_t i = 0; i < row->size() && i < width; ++i) cells[i] = row->raw_cell(i);
            }
            for (const Change& c : changes) cells[c.column] = csv_cell(c.text, delimiter);
            std::string text;
            for (std::size_t i = 0; i < width; ++i) {
                if (i > 0) text += delimiter;
                text += cells[i];
            }
            // A row longer than the header keeps what is past it.
            if (row != nullptr) {
                for (std::size_t i = width; i < row->size(); ++i) {
                    text += delimiter;
                    text += row->raw_cell(i);
                }
            }
            return text;
        };

        // Every byte as it was, but for the case's row and the cells gained.
        std::uint64_t at = 0;
        auto copy_to = [&](std::uint64_t end) {
            out.append(s.bytes, at, end - at);
            at = end;
        };
        copy_to(s.header.end_offset());
        for (const std::string& name : added) {
            out += delimiter;
            append_cell(out, name, delimiter);
        }
        for (const Row& row : s.rows) {
            copy_to(row.record.offset);
            if (&row == target) {
                out += case_row(&row.record);
                at = row.record.end_offset();
            } else {
                copy_to(row.record.end_offset());
                // A short row gains its missing cells too, so that the table
                // stays rectangular.
                if (!added.empty()) {
                    out += std::string(row.record.size() < columns.count() ? width - row.record.size() : added.size(), delimiter);
                }
            }
        }
        copy_to(s.bytes.size());
        if (target == nullptr) {
            if (!out.empty() && out.back() != '\n') out += s.dialect.line_end;
            out += case_row(nullptr);
            out += s.dialect.line_end;
        }
    }

    OutputFile file;
    if (!file.open(path_, error)) return false;
    if (std::fwrite(out.data(), 1, out.size(), file.stream()) != out.size()) return false;
    return file.commit(error);
}

}  // namespace tbeam::table
