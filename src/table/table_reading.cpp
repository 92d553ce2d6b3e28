/*
 * Reads a table either whole, along with the identity of the file opened, or a record at a time
 * until a wanted case turns up. Both ways open the file through open_table, so only a regular file
 * is read. Identifiers are compared in their decoded form, and a row cut out by its span is parsed
 * behind a copy of the header, so that it reads as it would in the full table.
 */
#include "table/table_reading.h"

#include "format/italian_text.h"
#include "format/system_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tbeam::table {

int open_table(const std::string& path, struct stat& status)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // Asked of the open descriptor, not the path, so what is checked is the very file that will be
    // read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int saved = S_ISREG(status.st_mode) ? errno : EINVAL;
        ::close(fd);
        // Put back after close, which may change errno; callers tell a missing table from a
        // failure by it.
        errno = saved;
        return -1;
    }
    return fd;
}

bool read_whole(const std::string& path, std::string& bytes, commit::FileIdentity& identity, std::string& error)
{
    struct stat status {};
    const int fd = open_table(path, status);
    if (fd < 0) {
        // Neither `bytes` nor `identity` is touched here, so the caller must pass them in empty.
        if (errno == ENOENT) return true;
        error = tbeam::system_error(errno);
        return false;
    }
    // Taken before the first read: a write that comes during the reading leaves the file with
    // another identity than this one.
    identity = commit::FileIdentity::of(status);
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = tbeam::system_error(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

namespace {

bool plain_identifier(std::string_view cell)
{
    // The empty test comes first because front() and back() need a character.
    bool plain = !cell.empty() && cell.front() != ' ' && cell.back() != ' ';
    for (const char c : cell) plain = plain && c >= 0x20 && c <= 0x7e;
    return plain;
}

}  // namespace

std::string_view typed_identifier(std::string_view cell, std::string_view line, std::string& decoded)
{
    if (plain_identifier(cell)) return cell;
    // The whole line decides the encoding, not the cell alone. The view returned points into
    // `cell` or `decoded`, so both must outlive it.
    decoded = as_typed(valid_utf8(line) ? std::string(cell) : windows_1252_to_utf8(cell));
    return decoded;
}

std::string_view row_identifier(const Record& row, std::size_t trave, std::string& decoded)
{
    if (trave >= row.size()) return {};
    const std::string_view cell = row.text(trave);
    if (plain_identifier(cell)) return cell;
    decoded = as_typed(row.utf8(trave));
    return decoded;
}

bool read_row(const TableHead& head, std::string_view bytes, Record& row)
{
    // After the header, as the whole file reads it: the same delimiter,
    // line ends and quoting.
    std::string text = head.header.raw;
    text += head.dialect.line_end;
    text += bytes;
    text += head.dialect.line_end;
    std::FILE* in = ::fmemopen(text.data(), text.size(), "rb");
    if (in == nullptr) return false;
    Reader reader(in, std::size_t{1} << 12);
    Record header;
    Record after;
    // Comparing raw with the bytes given, and finding no record after it, refuses a span that
    // holds a line end outside quotes or stops inside a quoted cell.
    const bool one = reader.read_header(header) && reader.next(row) && row.raw == bytes && !reader.next(after) && reader.error().empty();
    std::fclose(in);
    return one;
}

Found find_row(const std::string& path, std::string_view identifier, std::optional<Columns>& columns, Record& row,
               DecimalMark& mark)
{
    struct stat status {};
    const int fd = open_table(path, status);
    std::FILE* in = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (in == nullptr) {
        const int saved = errno;
        // Once fdopen succeeds the stream owns the descriptor, so it is closed by hand only here.
        if (fd >= 0) ::close(fd);
        return saved == ENOENT ? Found::none : Found::failed;
    }
    std::string start;
    std::FILE* resumed = read_start(in, start);
    if (resumed == nullptr) {
        std::fclose(in);
        return Found::failed;
    }
    const MarkCensus census = decimal_mark_of(start);
    mark = census.mark;
    Reader reader(resumed);
    // A table of both marks cannot be read: every case of it stays unknown.
    Found found = census.mixed() ? Found::failed : Found::none;
    Record header;
    if (found == Found::none && reader.read_header(header)) {
        std::string missing;
        columns = Columns::of(header, missing);
        if (!columns) {
            found = Found::failed;
        } else {
            std::string decoded;
            const std::size_t trave = columns->required(0);
            while (reader.next(row)) {
                // Stops at the first match, the same row the index keeps when an identifier is
                // repeated.
                if (row_identifier(row, trave, decoded) == identifier) {
                    found = Found::row;
                    break;
                }
            }
        }
    }
    // The loop ends alike at the end of the table and at a reading error; only the error tells
    // `none` from `failed`.
    if (found != Found::row && !reader.error().empty()) found = Found::failed;
    std::fclose(resumed);
    std::fclose(in);
    return found;
}

}  // namespace tbeam::table
