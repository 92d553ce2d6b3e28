#include "table/table_check.h"

#include "format/system_error.h"
#include "table/case_table.h"
#include "table/csv.h"
#include "table/identifier_set.h"
#include "table/table_reading.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tbeam::table {

namespace {

enum class Scan { whole, quoted, failed, too_long };

// The longest cell of a line without quotes.
std::size_t longest_cell(std::string_view line, char delimiter)
{
    std::size_t longest = 0;
    for (std::size_t at = 0;;) {
        const std::size_t next = line.find(delimiter, at);
        longest = std::max(longest, (next == std::string_view::npos ? line.size() : next) - at);
        if (next == std::string_view::npos) return longest;
        at = next + 1;
    }
}

// The high bit of each byte of `word` that is the byte `pattern` repeats.
constexpr std::uint64_t low_bits = 0x7f7f7f7f7f7f7f7fu;
constexpr std::uint64_t byte_ones = 0x0101010101010101u;
std::uint64_t equal_bytes(std::uint64_t word, std::uint64_t pattern)
{
    const std::uint64_t x = word ^ pattern;
    return ~(((x & low_bits) + low_bits) | x | low_bits);
}

// The number cells of a line without quotes counted by the census, split
// as the reader splits such a line; only a cell with a point or a comma
// can show a mark, and the others are passed over eight bytes at a time.
void count_number_cells(std::string_view text, char delimiter, const std::vector<std::size_t>& numbers, const Columns& columns,
                        long line, MarkCensus& census, std::string& decoded)
{
    const std::uint64_t delimiters = byte_ones * static_cast<unsigned char>(delimiter);
    const std::uint64_t points = byte_ones * static_cast<unsigned char>('.');
    const std::uint64_t commas = byte_ones * static_cast<unsigned char>(',');
    int utf8 = -1;  // not known yet
    auto count = [&](std::size_t from, std::size_t to, std::size_t cell) {
        std::string_view value = text.substr(from, to - from);
        if (std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
            if (utf8 < 0) utf8 = valid_utf8(text) ? 1 : 0;
            if (utf8 == 0) value = decoded = windows_1252_to_utf8(value);
        }
        census.count(value, line, columns.name(cell));
    };
    std::size_t cell = 0, cell_start = 0, wanted = 0;
    bool mark_in_cell = false;  // a point or a comma in the cell so far
    for (std::size_t base = 0; base < text.size() && wanted < numbers.size(); base += 8) {
        // Past the end, zeros: no delimiter nor mark.
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + base, std::min<std::size_t>(8, text.size() - base));
        std::uint64_t found = equal_bytes(word, delimiters);
        const std::uint64_t marks = equal_bytes(word, points) | equal_bytes(word, commas);
        std::uint64_t seen = 0;  // the bits of the bytes up to the last delimiter taken
        if (marks == 0 && !mark_in_cell) {
            // No cell that ends in these bytes shows a mark: passed over whole.
            if (found == 0) continue;
            // One bit a byte found: their count, summed by a multiply.
            const auto ended = static_cast<std::size_t>(((found >> 7) * byte_ones) >> 56);
            while (wanted < numbers.size() && numbers[wanted] < cell + ended) ++wanted;
            cell += ended;
            cell_start = base + static_cast<std::size_t>(63 - __builtin_clzll(found)) / 8 + 1;
            continue;
        }
        while (found != 0 && wanted < numbers.size()) {
            const std::uint64_t lowest = found & (~found + 1);
            const std::uint64_t before = lowest - 1;
            const std::size_t at = base + static_cast<std::size_t>(__builtin_ctzll(lowest)) / 8;
            if (cell == numbers[wanted]) {
                if (mark_in_cell || (marks & before & ~seen) != 0) count(cell_start, at, cell);
                ++wanted;
            }
            ++cell;
            cell_start = at + 1;
            mark_in_cell = false;
            seen = before | lowest;
            found &= found - 1;
        }
        mark_in_cell = mark_in_cell || (marks & ~seen) != 0;
    }
    // The last cell ends with the line.
    if (wanted < numbers.size() && cell == numbers[wanted] && mark_in_cell) count(cell_start, text.size(), cell);
}

// A row as the check sees it: its identifier as the keyboard types it,
// where it lies, and, for the rows that decide the decimal mark, its
// number cells.
struct SeenRow {
    std::string_view identifier;
    TableIndex::Span span;
};

// The rows that are each one line, as where no quote follows the header:
// the file read through a small buffer from `from`, where the header's
// line ends (the line `line`), each row's identifier cell found without
// splitting the rest of it; the number cells split only in the rows that
// decide the mark. `quoted` as soon as a quote is read, before the lines of
// that block are seen: `line` is then the last line whose row went to
// `each`, every one of them a line without a quote. `expect` hears how many
// rows there may be, judged from the first lines.
template <class Each, class Expect>
Scan scan_lines(int fd, std::uint64_t from, std::uint64_t file_size, long& line, const Dialect& dialect, const Columns& columns,
                MarkCensus& census, Each&& each, Expect&& expect)
{
    std::vector<char> buffer(std::size_t{1} << 14);
    std::size_t begin = 0, end = 0;  // the bytes read and not yet seen
    std::uint64_t offset = from;     // of the byte after buffer[end - 1]
    bool at_end = false, header_line = true;
    std::string decoded, cell_decoded;
    const char delimiter = dialect.delimiter;
    const char terminator = dialect.line_end.back();
    const std::size_t trave = columns.required(0);
    const std::vector<std::size_t> numbers = number_cells(columns);
    for (;;) {
        const char* start = buffer.data() + begin;
        const auto* newline = static_cast<const char*>(std::memchr(start, terminator, end - begin));
        if (newline == nullptr && !at_end) {
            // The part of a line read so far to the front, and more after it.
            std::memmove(buffer.data(), start, end - begin);
            end -= begin;
            begin = 0;
            if (end == buffer.size()) {
                // The line it is in, for the message.
                if (end > max_line_bytes) {
                    ++line;
                    return Scan::too_long;
                }
                buffer.resize(2 * buffer.size());
            }
            const ssize_t n = ::pread(fd, buffer.data() + end, buffer.size() - end, static_cast<off_t>(offset));
            if (n < 0) {
                if (errno == EINTR) continue;
                return Scan::failed;
            }
            if (std::memchr(buffer.data() + end, '"', static_cast<std::size_t>(n)) != nullptr) return Scan::quoted;
            if (offset == from && n > 0) {
                const auto lines = std::count(buffer.data(), buffer.data() + n, '\n');
                if (lines > 0 && file_size > from) {
                    expect(static_cast<std::size_t>((file_size - from) / static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(lines)));
                }
            }
            at_end = n == 0;
            end += static_cast<std::size_t>(n);
            offset += static_cast<std::uint64_t>(n);
            continue;
        }
        const std::uint64_t line_offset = offset - end + begin;
        std::string_view text(start, newline != nullptr ? static_cast<std::size_t>(newline - start) : end - begin);
        if (text.size() > max_line_bytes) {
            ++line;
            return Scan::too_long;
        }
        begin = newline != nullptr ? begin + text.size() + 1 : end;
        if (header_line) {
            header_line = false;
        } else {
            ++line;
            if (newline != nullptr && terminator == '\n' && !text.empty() && text.back() == '\r') text.remove_suffix(1);
            // The reader's limit on a cell, as every later read meets it.
            if (text.size() > max_cell_bytes && longest_cell(text, delimiter) > max_cell_bytes) return Scan::too_long;
            // An empty line is no row.
            if (!text.empty()) {
                const TableIndex::Span span{line_offset, static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(line)};
                if (decides_mark(span.end(), file_size)) {
                    count_number_cells(text, delimiter, numbers, columns, line, census, cell_decoded);
                }
                std::size_t cell_begin = 0;
                for (std::size_t k = 0; k < trave && cell_begin != std::string_view::npos; ++k) {
                    const std::size_t next = text.find(delimiter, cell_begin);
                    cell_begin = next == std::string_view::npos ? next : next + 1;
                }
                // A row without that cell has no identifier.
                if (cell_begin != std::string_view::npos) {
                    const std::string_view cell = text.substr(cell_begin, text.find(delimiter, cell_begin) - cell_begin);
                    each(SeenRow{typed_identifier(cell, text, decoded), span});
                }
            }
        }
        if (newline == nullptr) return Scan::whole;
    }
}

// What one reading of a table finds.
struct Scanned {
    TableIndex index;
    MarkCensus census;
    // The first identifier held twice: its later row's line, its first's.
    std::string twice;
    long twice_at = 0;
    long first_at = 0;
};

// The table read once, as every later read reads it: the header, every
// identifier's first row and where it lies, the census of its decimal
// marks. False, with `error` set ("FILE: ..." or "FILE:LINE: ..."), when it
// cannot be read or its header lacks a column; a table that does not exist
// has no rows and no head.
bool scan_table(const std::string& path, const std::string& real, std::string& error, Scanned& found)
{
    struct stat status {};
    const int fd = open_table(real, status);
    std::FILE* in = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (in == nullptr) {
        if (fd >= 0) ::close(fd);
        if (errno == ENOENT) return true;
        error = path + ": " + tbeam::system_error(errno);
        return false;
    }
    const commit::FileIdentity read_from = commit::FileIdentity::of(status);
    const auto file_size = static_cast<std::uint64_t>(status.st_size);
    // Small blocks: the rows are read by scan_lines, unless a quote asks
    // for the reader.
    Reader reader(in, std::size_t{1} << 12);
    Record record;
    auto read_fault = [&] {
        error = path;
        if (reader.error_line() > 0) {
            error += ':';
            error += std::to_string(reader.error_line());
        }
        error += ": ";
        error += reader.error();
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
        error = path + ": " + missing;
        std::fclose(in);
        return false;
    }
    auto each = [&](const SeenRow& row) {
        TableIndex::Span first;
        if (row.identifier.empty() || found.index.add(row.identifier, row.span, first) || !found.twice.empty()) return;
        found.twice = row.identifier;
        found.twice_at = row.span.line;
        found.first_at = first.line;
    };
    auto expect = [&](std::size_t rows) {
        // Room from the start, so that no identifier is moved as they come;
        // no more than a large building's, whatever the first lines say.
        found.index.reserve(std::min<std::size_t>(rows, std::size_t{1} << 17));
    };
    const char terminator = reader.dialect().line_end.back();
    const Record header = record;
    long seen_to = record.line + static_cast<long>(std::count(record.raw.begin(), record.raw.end(), terminator));
    switch (scan_lines(fileno(in), record.end_offset(), file_size, seen_to, reader.dialect(), *columns, found.census, each, expect)) {
    case Scan::whole: break;
    case Scan::failed:
        error = path + ": " + tbeam::system_error(errno);
        std::fclose(in);
        return false;
    case Scan::too_long:
        error = path + ":" + std::to_string(seen_to) + ": riga troppo lunga";
        std::fclose(in);
        return false;
    case Scan::quoted: {
        // A quote may join lines into one row: the rows read whole, from the
        // header on, as the reader stands; those seen already are not given
        // again.
        std::string decoded, cells_decoded;
        while (reader.next(record)) {
            if (record.line <= seen_to) continue;
            if (decides_mark(record.end_offset(), file_size)) found.census.count_row(*columns, record, cells_decoded);
            if (columns->required(0) >= record.size()) continue;
            each(SeenRow{row_identifier(record, columns->required(0), decoded),
                         {record.offset, static_cast<std::uint32_t>(record.raw.size()), static_cast<std::uint32_t>(record.line)}});
        }
        if (!reader.error().empty()) return read_fault();
        break;
    }
    }
    found.census.decide();
    TableHead head{header, *columns, reader.dialect(), found.census.mark};
    if (head.mark != DecimalMark::undecided) head.dialect.decimal = mark_char(head.mark);
    found.index.set_head(std::move(head));
    // Rule 1: the spans are trusted only if the file stayed what it was
    // while it was read.
    struct stat after {};
    if (::fstat(fileno(in), &after) == 0 && commit::FileIdentity::of(after) == read_from) found.index.set_identity(read_from);
    std::fclose(in);
    return true;
}

}  // namespace

bool check_table(const std::string& shown, const std::string& real, std::string& error, TableIndex* index)
{
    // Checked before the screen is taken: a header with every column, no
    // identifier twice, one decimal mark; what any later read would refuse.
    Scanned found;
    if (!scan_table(shown, real, error, found)) return false;
    // Both decimal marks: refused now, as the batch mode refuses it, rather
    // than every case of it found unreadable later.
    if (found.census.mixed()) {
        error = shown + ":" + std::to_string(found.census.conflict_line()) + ": " + found.census.conflict();
        return false;
    }
    if (!found.twice.empty()) {
        error = shown + ":" + std::to_string(found.twice_at) + ": TRAVE " + found.twice + " gia' alla riga " + std::to_string(found.first_at);
        return false;
    }
    if (index != nullptr) *index = std::move(found.index);
    return true;
}

bool index_table(const std::string& real, TableIndex& index)
{
    Scanned found;
    std::string error;
    index = TableIndex{};
    if (!scan_table(real, real, error, found) || found.census.mixed()) return false;
    index = std::move(found.index);
    return true;
}

}  // namespace tbeam::table
