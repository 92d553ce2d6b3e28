#include "table/table_file.h"

#include "format/italian_text.h"
#include "format/number_entry.h"
#include "format/print_format.h"
#include "table/case_table.h"
#include "table/csv.h"
#include "table/identifier_set.h"
#include "commit/committed_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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
    commit::FileIdentity identity;  // what the file was as it was read
    std::string bytes;
    Dialect dialect;
    Record header;
    std::optional<Columns> columns;
    std::vector<Row> rows;
};

// The table opened for reading: never waiting on a FIFO put in its place,
// and refused unless it is a regular file. -1, with errno set, when it
// cannot be; ENOENT when it is not there.
int open_table(const std::string& path, struct stat& status)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int saved = S_ISREG(status.st_mode) ? errno : EINVAL;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

// The whole file into `bytes`, with what it was when it was opened: false,
// with the reason, when it cannot be read; a file that does not exist is
// read as empty.
bool read_whole(const std::string& path, std::string& bytes, commit::FileIdentity& identity, std::string& error)
{
    struct stat status {};
    const int fd = open_table(path, status);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        error = path + ": " + std::strerror(errno);
        return false;
    }
    identity = commit::FileIdentity::of(status);
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool read_snapshot(const std::string& path, Snapshot& s, std::string& error)
{
    if (!read_whole(path, s.bytes, s.identity, error)) return false;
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

// What an identifier's cell says as the keyboard types it. Printable ASCII
// with no space at either end, as most tables hold, is that already; the
// rest is decoded as its line is (UTF-8, or Windows-1252 where the line is
// not UTF-8) into `decoded`.
std::string_view typed_identifier(std::string_view cell, std::string_view line, std::string& decoded)
{
    bool plain = !cell.empty() && cell.front() != ' ' && cell.back() != ' ';
    for (const char c : cell) plain = plain && c >= 0x20 && c <= 0x7e;
    if (plain) return cell;
    decoded = as_typed(valid_utf8(line) ? std::string(cell) : windows_1252_to_utf8(cell));
    return decoded;
}

enum class Scan { whole, stopped, quoted, failed };

// The identifiers of rows that are each one line, as where no quote follows
// the header: the file read through a small buffer from `from`, where the
// header's line ends (the line `line`), each row's identifier cell found
// without splitting the rest of it. `quoted` as soon as a quote is read,
// before the lines of that block are seen: `line` is then the last line
// whose row went to `each`, every one of them a line without a quote.
// `expect` hears how many rows there may be, judged from the first lines.
template <class Each, class Expect>
Scan scan_lines(int fd, std::uint64_t from, long& line, char delimiter, std::size_t trave, Each&& each, Expect&& expect)
{
    std::vector<char> buffer(std::size_t{1} << 14);
    std::size_t begin = 0, end = 0;  // the bytes read and not yet seen
    std::uint64_t offset = from;
    bool at_end = false, header_line = true;
    std::string decoded;
    for (;;) {
        const char* start = buffer.data() + begin;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end - begin));
        if (newline == nullptr && !at_end) {
            // The part of a line read so far to the front, and more after it.
            std::memmove(buffer.data(), start, end - begin);
            end -= begin;
            begin = 0;
            if (end == buffer.size()) buffer.resize(2 * buffer.size());
            const ssize_t n = ::pread(fd, buffer.data() + end, buffer.size() - end, static_cast<off_t>(offset));
            if (n < 0) {
                if (errno == EINTR) continue;
                return Scan::failed;
            }
            if (std::memchr(buffer.data() + end, '"', static_cast<std::size_t>(n)) != nullptr) return Scan::quoted;
            if (offset == from && n > 0) {
                struct stat status;
                const auto lines = std::count(buffer.data(), buffer.data() + n, '\n');
                if (lines > 0 && ::fstat(fd, &status) == 0 && static_cast<std::uint64_t>(status.st_size) > from) {
                    expect(static_cast<std::size_t>((static_cast<std::uint64_t>(status.st_size) - from) / static_cast<std::uint64_t>(n)
                                                    * static_cast<std::uint64_t>(lines)));
                }
            }
            at_end = n == 0;
            end += static_cast<std::size_t>(n);
            offset += static_cast<std::uint64_t>(n);
            continue;
        }
        std::string_view text(start, newline != nullptr ? static_cast<std::size_t>(newline - start) : end - begin);
        begin = newline != nullptr ? begin + text.size() + 1 : end;
        if (header_line) {
            header_line = false;
        } else {
            ++line;
            if (newline != nullptr && !text.empty() && text.back() == '\r') text.remove_suffix(1);
            std::size_t cell_begin = 0;
            for (std::size_t k = 0; k < trave && cell_begin != std::string_view::npos; ++k) {
                const std::size_t next = text.find(delimiter, cell_begin);
                cell_begin = next == std::string_view::npos ? next : next + 1;
            }
            // An empty line is no row; a row without that cell has no
            // identifier.
            if (!text.empty() && cell_begin != std::string_view::npos) {
                const std::string_view cell = text.substr(cell_begin, text.find(delimiter, cell_begin) - cell_begin);
                if (!each(typed_identifier(cell, text, decoded), line)) return Scan::stopped;
            }
        }
        if (newline == nullptr) return Scan::whole;
    }
}

// Every row's identifier as the keyboard types it, with the line where the
// row begins, to `each` until it returns false; how many rows there may be
// to `expect`, where that can be judged at once. False, with `error` set
// ("FILE: ..." or "FILE:LINE: ..."), when the table cannot be read or its
// header lacks a column; a table that does not exist has no rows.
template <class Each, class Expect>
bool for_each_identifier(const std::string& path, const std::string& real, std::string& error, Each&& each, Expect&& expect)
{
    struct stat status {};
    const int fd = open_table(real, status);
    std::FILE* in = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (in == nullptr) {
        if (fd >= 0) ::close(fd);
        if (errno == ENOENT) return true;
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // Small blocks: the rows are read by scan_lines, unless a quote asks
    // for the reader.
    Reader reader(in, std::size_t{1} << 12);
    Record record;
    auto read_fault = [&] {
        error = path + (reader.error_line() > 0 ? ":" + std::to_string(reader.error_line()) : std::string()) + ": " + reader.error();
        std::fclose(in);
        return false;
    };
    if (!reader.read_header(record)) {
        if (!reader.error().empty()) return read_fault();
        std::fclose(in);
        return true;
    }
    std::string missing;
    const auto columns = Columns::of(record, missing);
    if (!columns) {
        error = path + ": mancano le colonne " + missing;
        std::fclose(in);
        return false;
    }
    const std::size_t trave = columns->required(0);
    long seen_to = record.line + static_cast<long>(std::count(record.raw.begin(), record.raw.end(), '\n'));
    switch (scan_lines(fileno(in), record.end_offset(), seen_to, reader.dialect().delimiter, trave, each, expect)) {
    case Scan::whole:
    case Scan::stopped: std::fclose(in); return true;
    case Scan::failed:
        error = path + ": " + std::strerror(errno);
        std::fclose(in);
        return false;
    case Scan::quoted: break;
    }
    // A quote may join lines into one row: the rows read whole, from the
    // header on, as the reader stands; those seen already are not given
    // again.
    while (reader.next(record)) {
        if (record.line <= seen_to || trave >= record.size()) continue;
        if (!each(std::string_view(as_typed(record.utf8(trave))), record.line)) break;
    }
    if (!reader.error().empty()) return read_fault();
    std::fclose(in);
    return true;
}

}  // namespace

std::unique_ptr<TableFile> TableFile::open(const std::string& path, std::string& error, commit::SystemCalls& calls)
{
    auto refuse = [&](const std::string& why) -> std::unique_ptr<TableFile> {
        error = path + ": " + why;
        return nullptr;
    };
    // Whatever the path, the file it leads to: saved through, locked beside.
    auto target = commit::resolve(path, error);
    if (!target) return refuse(error);
    if (const std::string why = commit::why_not_a_table(*target); !why.empty()) return refuse(why);
    auto lock = commit::TableLock::take(*target, error);
    if (!lock) return refuse(error);
    std::unique_ptr<TableFile> table(new TableFile(path, *target, std::move(lock), calls));
    // Checked before the screen is taken: a header with every column, no
    // identifier twice. Only the identifiers are kept, and only while the
    // check lasts.
    IdentifierSet seen;
    std::string twice;
    long twice_at = 0;
    const bool read = for_each_identifier(path, target->path, error, [&](std::string_view identifier, long line) {
        if (identifier.empty() || seen.insert(identifier)) return true;
        twice = identifier;
        twice_at = line;
        return false;
    }, [&](std::size_t rows) {
        // Room from the start, so that no identifier is moved as they come;
        // no more than a large building's, whatever the first lines say.
        seen.reserve(std::min<std::size_t>(rows, std::size_t{1} << 16));
    });
    if (!read) return nullptr;
    if (!twice.empty()) {
        // Where it was first: read again, since the check keeps no lines.
        long first_at = 0;
        for_each_identifier(path, target->path, error, [&](std::string_view identifier, long line) {
            if (identifier != twice) return true;
            first_at = line;
            return false;
        }, [](std::size_t) {});
        error = path + ":" + std::to_string(twice_at) + ": TRAVE " + twice + " gia' alla riga " + std::to_string(first_at);
        return nullptr;
    }
    // Last, once the table is known to be usable: a spreadsheet that opens
    // it now says that it is in use.
    if (!table->lock_->announce(error)) return refuse(error);
    return table;
}

TableFile::TableFile(std::string path, commit::Target target, std::unique_ptr<commit::TableLock> lock, commit::SystemCalls& calls)
    : path_(std::move(path)), target_(std::move(target)), lock_(std::move(lock)), calls_(calls)
{
}

TableFile::~TableFile() = default;

CaseStore::Lookup TableFile::load(const std::string& identifier, CaseRecord& record)
{
    Snapshot s;
    std::string error;
    if (!read_snapshot(target_.path, s, error)) return Lookup::failed;
    if (!s.exists) return Lookup::absent;
    const Row* row = row_of(s, identifier);
    if (row == nullptr) return Lookup::absent;
    Case c = read_case(*s.columns, row->record);
    if (!c.note.empty()) return Lookup::unreadable;
    record = c.record;
    record.set_identifier(identifier);
    return Lookup::found;
}

CaseStore::Lookup TableFile::look_up(const std::string& identifier)
{
    Snapshot s;
    std::string error;
    if (!read_snapshot(target_.path, s, error)) return Lookup::failed;
    return row_of(s, identifier) != nullptr ? Lookup::found : Lookup::absent;
}

namespace {

// The table with the case written in: its own row replaced, or a new one
// at the end; every other byte as it was.
std::string edited_table(const Snapshot& s, const CaseRecord& record, const StressResults& results)
{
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

    return out;
}

}  // namespace

bool TableFile::save(const CaseRecord& record, const StressResults& results)
{
    if (record.identifier().empty()) return true;
    // What a killed run left beside the table, at the first save rather
    // than at start: the folder may be large.
    if (!cleared_) {
        commit::remove_stale_temporaries(target_);
        cleared_ = true;
    }
    // A table that another program rewrote between the read and the rename
    // is read again and the edit made on what it holds now.
    constexpr int tries = 1 + 3;
    for (int attempt = 0; attempt < tries; ++attempt) {
        Snapshot s;
        std::string error;
        if (!read_snapshot(target_.path, s, error)) return false;
        const std::string out = edited_table(s, record, results);
        commit::CommittedFile file(calls_);
        if (!file.open(target_, error)) return false;
        std::fwrite(out.data(), 1, out.size(), file.stream());
        switch (file.commit(s.identity, error)) {
        case commit::CommittedFile::Outcome::replaced: return true;
        case commit::CommittedFile::Outcome::failed: return false;
        case commit::CommittedFile::Outcome::changed: break;
        }
    }
    return false;
}

}  // namespace tbeam::table
