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

enum class Scan { whole, stopped, quoted, failed, too_long };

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

// The table's first bytes, as many as its decimal mark is looked for in;
// false when they cannot be read (a table not there has none).
bool read_start_of(const std::string& real, std::string& start)
{
    struct stat status {};
    const int fd = open_table(real, status);
    if (fd < 0) return errno == ENOENT;
    start.resize(decimal_mark_look_ahead);
    std::size_t have = 0;
    while (have < start.size()) {
        const ssize_t n = ::read(fd, start.data() + have, start.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return false;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    start.resize(have);
    ::close(fd);
    return true;
}

// The identifiers of rows that are each one line, as where no quote follows
// the header: the file read through a small buffer from `from`, where the
// header's line ends (the line `line`), each row's identifier cell found
// without splitting the rest of it. `quoted` as soon as a quote is read,
// before the lines of that block are seen: `line` is then the last line
// whose row went to `each`, every one of them a line without a quote.
// `expect` hears how many rows there may be, judged from the first lines.
template <class Each, class Expect>
Scan scan_lines(int fd, std::uint64_t from, long& line, const Dialect& dialect, std::size_t trave, Each&& each, Expect&& expect)
{
    std::vector<char> buffer(std::size_t{1} << 14);
    std::size_t begin = 0, end = 0;  // the bytes read and not yet seen
    std::uint64_t offset = from;
    bool at_end = false, header_line = true;
    std::string decoded;
    const char delimiter = dialect.delimiter;
    const char terminator = dialect.line_end.back();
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
        error = path + ": " + tbeam::system_error(errno);
        return false;
    }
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
    const std::size_t trave = columns->required(0);
    const char terminator = reader.dialect().line_end.back();
    long seen_to = record.line + static_cast<long>(std::count(record.raw.begin(), record.raw.end(), terminator));
    switch (scan_lines(fileno(in), record.end_offset(), seen_to, reader.dialect(), trave, each, expect)) {
    case Scan::whole:
    case Scan::stopped: std::fclose(in); return true;
    case Scan::failed:
        error = path + ": " + tbeam::system_error(errno);
        std::fclose(in);
        return false;
    case Scan::too_long:
        error = path + ":" + std::to_string(seen_to) + ": riga troppo lunga";
        std::fclose(in);
        return false;
    case Scan::quoted: break;
    }
    // A quote may join lines into one row: the rows read whole, from the
    // header on, as the reader stands; those seen already are not given
    // again.
    std::string decoded;
    while (reader.next(record)) {
        if (record.line <= seen_to || trave >= record.size()) continue;
        if (!each(row_identifier(record, trave, decoded), record.line)) break;
    }
    if (!reader.error().empty()) return read_fault();
    std::fclose(in);
    return true;
}

}  // namespace

bool check_table(const std::string& shown, const std::string& real, std::string& error)
{
    // Checked before the screen is taken: a header with every column, no
    // identifier twice. Only the identifiers are kept, and only while the
    // check lasts.
    IdentifierSet seen;
    std::string twice;
    long twice_at = 0;
    const bool read = for_each_identifier(shown, real, error, [&](std::string_view identifier, long line) {
        if (identifier.empty() || seen.insert(identifier)) return true;
        twice = identifier;
        twice_at = line;
        return false;
    }, [&](std::size_t rows) {
        // Room from the start, so that no identifier is moved as they come;
        // no more than a large building's, whatever the first lines say.
        seen.reserve(std::min<std::size_t>(rows, std::size_t{1} << 16));
    });
    if (!read) return false;
    // Both decimal marks: refused now, as the batch mode refuses it, rather
    // than every case of it found unreadable later.
    std::string start;
    if (!read_start_of(real, start)) {
        error = shown + ": " + tbeam::system_error(errno);
        return false;
    }
    if (const MarkCensus census = decimal_mark_of(start); census.mixed()) {
        error = shown + ":" + std::to_string(census.conflict_line()) + ": " + census.conflict();
        return false;
    }
    if (!twice.empty()) {
        // Where it was first: read again, since the check keeps no lines.
        long first_at = 0;
        for_each_identifier(shown, real, error, [&](std::string_view identifier, long line) {
            if (identifier != twice) return true;
            first_at = line;
            return false;
        }, [](std::size_t) {});
        error = shown + ":" + std::to_string(twice_at) + ": TRAVE " + twice + " gia' alla riga " + std::to_string(first_at);
        return false;
    }
    return true;
}

}  // namespace tbeam::table
