// Tables of cases as spreadsheets write them: CSV with RFC 4180 quoting,
// the delimiter found on the header line (; or a tab or ,), LF, CRLF or CR,
// an optional UTF-8 byte-order mark, each line in UTF-8 or, when it is not
// valid UTF-8, in Windows-1252. Read a record at a time, so that a table of
// any length streams through.
#pragma once

#include "format/units.h"
#include "format/windows_1252.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tbeam::table {

struct Dialect {
    char delimiter = ',';
    std::string line_end = "\n";  // as the header line ends
    bool byte_order_mark = false;
    // The decimal mark the table's own numbers show, once known; 0 before.
    char decimal = 0;
    // The units results are written in.
    UnitSystem units = UnitSystem::kg;
    // Numbers written with the table's own mark; where the table shows
    // none, with a decimal comma where the cells are split by ';'.
    char decimal_mark() const { return decimal != 0 ? decimal : delimiter == ';' ? ',' : '.'; }
};

struct Record {
    std::string raw;            // the whole record as in the file, without its line end
    long line = 0;              // where it starts, from 1
    bool windows_1252 = false;  // a line of it was not UTF-8
    // Where `raw` lies in the file, in bytes: its line end follows it.
    std::uint64_t offset = 0;
    std::uint64_t end_offset() const { return offset + raw.size(); }

    std::size_t size() const { return cells_.size(); }
    // A cell exactly as in the file, quotes and all.
    std::string_view raw_cell(std::size_t i) const { return std::string_view(raw).substr(cells_[i].begin, cells_[i].size); }
    // Its value: the quotes taken off, "" as "; the file's bytes.
    std::string_view text(std::size_t i) const
    {
        return cells_[i].quoted ? std::string_view(cells_[i].unquoted) : raw_cell(i);
    }
    // Its value in UTF-8, whatever the line's encoding.
    std::string utf8(std::size_t i) const;
    // Whether text follows the closing quote of a quoted cell ("T"9): what
    // the spreadsheet meant cannot be known.
    bool text_after_quote(std::size_t i) const { return cells_[i].after_quote; }

private:
    friend class Reader;
    // Where a cell lies in `raw`; a quoted one's value of its own. Kept
    // from record to record with their storage, so that reading a row
    // copies nothing it need not.
    struct Cell {
        std::size_t begin = 0;
        std::size_t size = 0;
        bool quoted = false;
        bool after_quote = false;
        std::string unquoted;
    };
    std::vector<Cell> cells_;
};

// No table has such lines or cells: a file that does (a device, a binary
// file) is refused at the first, with its line, before it fills the memory.
inline constexpr std::size_t max_line_bytes = std::size_t{1} << 20;
inline constexpr std::size_t max_cell_bytes = std::size_t{1} << 16;

// Why a table in UTF-16 or UTF-32 (found by the NULs of its header) is not
// read.
inline constexpr std::string_view wide_table = "tabella in UTF-16: salvarla come CSV UTF-8";

class Reader {
public:
    // `in` is read from where it stands, `block` bytes at a time (large for
    // a table read through, small where only its header is wanted); the
    // reader does not close it.
    explicit Reader(std::FILE* in, std::size_t block = std::size_t{1} << 16) : in_(in), block_(block), buffer_(block) {}

    // The header, the first non-empty line, whose delimiter, line end and
    // byte-order mark the rest of the table is read and written with.
    // False at the end of the input or on an error.
    bool read_header(Record& header);
    // The next record that is not an empty line; false at the end or on an
    // error.
    bool next(Record& record);

    const Dialect& dialect() const { return dialect_; }
    // Why reading stopped early (the file's error, a quote never closed, a
    // table in UTF-16 or UTF-32), and at which line (0 for the whole file);
    // empty at a plain end.
    const std::string& error() const { return error_; }
    long error_line() const { return error_line_; }

private:
    bool physical_line(std::string& line, bool& ended_by_newline);
    bool content_line(std::string& line, bool& newline);
    bool read_record(Record& record);
    bool too_long(long line);

    std::FILE* in_;
    Dialect dialect_;
    char terminator_ = '\n';  // what ends a line: '\r' where lines end with a lone CR
    long line_ = 0;
    bool first_line_ = true;
    std::uint64_t consumed_ = 0;    // bytes of the file read into lines so far
    std::uint64_t line_start_ = 0;  // where the last line read began
    std::string error_;
    long error_line_ = 0;
    std::size_t block_;
    std::vector<char> buffer_;
    std::string line_buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

// A cell as written back: quoted only when it holds the delimiter, a quote
// or a line break, the quotes inside doubled.
std::string csv_cell(std::string_view text, char delimiter);
// The same, appended to `out`.
void append_cell(std::string& out, std::string_view text, char delimiter);

bool valid_utf8(std::string_view bytes);
using tbeam::windows_1252_to_utf8;

}  // namespace tbeam::table
