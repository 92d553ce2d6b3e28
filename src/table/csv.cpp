#include "table/csv.h"

#include "format/system_error.h"
#include "format/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tbeam::table {

namespace {

// The delimiter of a header line: ; if it has one outside quotes, else a
// tab, else a comma.
char delimiter_of(std::string_view line)
{
    bool quoted_part = false;
    bool tab = false;
    for (char c : line) {
        if (c == '"') quoted_part = !quoted_part;
        if (quoted_part) continue;
        if (c == ';') return ';';
        tab = tab || c == '\t';
    }
    return tab ? '\t' : ',';
}

}  // namespace

bool valid_utf8(std::string_view s)
{
    // Tables are mostly ASCII: eight bytes at a time while they are.
    std::size_t i = 0;
    for (std::uint64_t block; i + 8 <= s.size(); i += 8) {
        std::memcpy(&block, s.data() + i, 8);
        if ((block & 0x8080808080808080ull) != 0) break;
    }
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        const Utf8Lead lead = utf8_lead(b);
        if (lead.continuations == 0) return false;
        const int length = lead.continuations + 1;
        unsigned char low = lead.low, high = lead.high;
        if (i + static_cast<std::size_t>(length) > s.size()) return false;
        for (int k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if (c < low || c > high) return false;
            low = 0x80;
            high = 0xbf;
        }
        i += static_cast<std::size_t>(length);
    }
    return true;
}

std::string Record::utf8(std::size_t cell) const
{
    const std::string_view value = text(cell);
    return windows_1252 ? windows_1252_to_utf8(value) : std::string(value);
}

void append_cell(std::string& out, std::string_view text, char delimiter)
{
    bool plain = true;
    for (const char c : text) plain = plain && c != delimiter && c != '"' && c != '\r' && c != '\n';
    if (plain) {
        out.append(text);
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string csv_cell(std::string_view text, char delimiter)
{
    std::string out;
    append_cell(out, text, delimiter);
    return out;
}

// A line as the file has it, without its line end ('\n', or a lone '\r'
// in a table whose lines end so; a '\r' before a '\n' stays).
bool Reader::physical_line(std::string& line, bool& ended_by_newline)
{
    line.clear();
    ended_by_newline = false;
    line_start_ = consumed_;
    for (;;) {
        if (line.size() > max_line_bytes) return too_long(line_ + 1);
        if (begin_ == end_) {
            begin_ = 0;
            end_ = std::fread(buffer_.data(), 1, buffer_.size(), in_);
            if (end_ == 0) {
                if (std::ferror(in_)) {
                    // The file's fault, not a line's.
                    error_ = tbeam::system_error(errno != 0 ? errno : EIO);
                    error_line_ = 0;
                    return false;
                }
                if (line.empty()) return false;
                ++line_;
                consumed_ += line.size();
                return true;
            }
        }
        const char* start = buffer_.data() + begin_;
        const auto* newline = static_cast<const char*>(std::memchr(start, terminator_, end_ - begin_));
        if (newline == nullptr) {
            line.append(start, end_ - begin_);
            begin_ = end_;
            continue;
        }
        line.append(start, static_cast<std::size_t>(newline - start));
        begin_ += static_cast<std::size_t>(newline - start) + 1;
        ended_by_newline = true;
        ++line_;
        consumed_ += line.size() + 1;
        return true;
    }
}

// The next line that is not empty, the byte-order mark taken off the
// file's first.
bool Reader::content_line(std::string& line, bool& newline)
{
    for (;;) {
        if (!physical_line(line, newline)) return false;
        if (first_line_) {
            first_line_ = false;
            if (line.rfind("\xef\xbb\xbf", 0) == 0) {
                dialect_.byte_order_mark = true;
                line.erase(0, 3);
                line_start_ += 3;
            }
        }
        if (!line.empty() && line != "\r") return true;
    }
}

namespace {

// Where a record's reading stands, one character after another.
enum class CellState {
    start,            // at a cell's first character: a quote here opens quotes
    unquoted,         // a cell without quotes, up to the delimiter
    quoted,           // inside quotes: every character is the cell's
    quote_in_quotes,  // a quote inside quotes: a second one is a quote, anything else closed them
    after_quotes,     // past the closing quote: text that should not be there, up to the delimiter
};

}  // namespace

bool Reader::read_record(Record& record)
{
    record.raw.clear();
    record.windows_1252 = false;
    std::string& line = line_buffer_;
    bool newline = false;
    if (!content_line(line, newline)) return false;
    record.line = line_;
    record.offset = line_start_;
    // The cells, across as many lines as a quoted field with line breaks
    // takes; the raw record keeps the line breaks inside it as they were.
    const char delimiter = dialect_.delimiter;
    auto& cells = record.cells_;
    std::size_t used = 0;
    auto next_cell = [&](std::size_t begin) -> Record::Cell& {
        if (used == cells.size()) cells.emplace_back();
        Record::Cell& c = cells[used++];
        c.begin = begin;
        c.size = 0;
        c.quoted = false;
        c.after_quote = false;
        c.unquoted.clear();
        return c;
    };
    Record::Cell* cell = &next_cell(0);
    CellState state = CellState::start;
    for (;;) {
        if (!record.windows_1252 && !valid_utf8(line)) record.windows_1252 = true;
        const bool cr = newline && !line.empty() && line.back() == '\r';
        const std::string_view text = cr ? std::string_view(line).substr(0, line.size() - 1) : std::string_view(line);
        const std::size_t base = record.raw.size();
        // The cell ends at the delimiter at `at`; the next begins after it.
        auto end_cell = [&](std::size_t at) {
            cell->size = base + at - cell->begin;
            cell = &next_cell(base + at + 1);
            state = CellState::start;
        };
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            switch (state) {
            case CellState::start:
                if (c == '"') {
                    cell->quoted = true;
                    state = CellState::quoted;
                    break;
                }
                state = CellState::unquoted;
                [[fallthrough]];
            case CellState::unquoted: {
                // Up to the next delimiter at once (cells are short: a plain
                // loop beats a call to memchr).
                std::size_t at = i;
                while (at < text.size() && text[at] != delimiter) ++at;
                i = at;
                if (at < text.size()) {
                    if (base + at - cell->begin > max_cell_bytes) return too_long(record.line);
                    end_cell(at);
                }
                break;
            }
            case CellState::quoted:
                if (c == '"') {
                    state = CellState::quote_in_quotes;
                } else {
                    cell->unquoted += c;
                }
                break;
            case CellState::quote_in_quotes:
                if (c == '"') {
                    cell->unquoted += '"';
                    state = CellState::quoted;
                    break;
                }
                state = CellState::after_quotes;
                [[fallthrough]];
            case CellState::after_quotes:
                if (c == delimiter) {
                    if (base + i - cell->begin > max_cell_bytes) return too_long(record.line);
                    end_cell(i);
                } else {
                    cell->after_quote = true;
                    cell->unquoted += c;
                }
                break;
            }
        }
        record.raw.append(text);
        if (cell->unquoted.size() > max_cell_bytes || record.raw.size() - cell->begin > max_cell_bytes
            || record.raw.size() > max_line_bytes) {
            return too_long(record.line);
        }
        if (state != CellState::quoted) break;
        // A line break inside quotes belongs to the cell.
        const std::string_view line_break = cr ? "\r\n" : terminator_ == '\r' ? "\r" : "\n";
        if (!newline || !physical_line(line, newline)) {
            if (error_.empty()) error_ = "virgolette non chiuse";
            error_line_ = record.line;
            return false;
        }
        cell->unquoted += line_break;
        record.raw += line_break;
    }
    cell->size = record.raw.size() - cell->begin;
    cells.resize(used);
    return true;
}

bool Reader::read_header(Record& header)
{
    // The delimiter and the line end come from the header's first line,
    // before its cells are split.
    std::string line;
    bool newline = false;
    // Lines that end with a lone CR (old Mac exports) are read as lines:
    // the first line end outside quotes says which, a CR not followed by
    // LF or one that ends the whole input. The bytes are read ahead until
    // it is found, however long the first line.
    if (begin_ == end_) {
        begin_ = 0;
        end_ = std::fread(buffer_.data(), 1, buffer_.size(), in_);
    }
    bool quoted = false;
    for (std::size_t i = begin_;; ++i) {
        if (i == end_) {
            if (end_ - begin_ > max_line_bytes || std::feof(in_) || std::ferror(in_)) break;
            if (end_ == buffer_.size()) buffer_.resize(2 * buffer_.size());
            end_ += std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, in_);
            if (i == end_) break;
        }
        const char c = buffer_[i];
        if (c == '"') quoted = !quoted;
        if (quoted || (c != '\n' && c != '\r')) continue;
        if (c == '\r') {
            // What follows the CR, read if it is not yet.
            if (i + 1 == end_ && !std::feof(in_)) {
                if (end_ == buffer_.size()) buffer_.resize(2 * buffer_.size());
                end_ += std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, in_);
            }
            if (i + 1 == end_ || buffer_[i + 1] != '\n') terminator_ = '\r';
        }
        break;
    }
    if (!content_line(line, newline)) return false;
    // A table saved as "Unicode text" (UTF-16 or UTF-32) has NULs between
    // the letters of its header, which is ASCII: no header would be found,
    // and the message would name every column.
    if (line.find('\0') != std::string::npos) {
        error_ = wide_table;
        error_line_ = 0;
        return false;
    }
    dialect_.delimiter = delimiter_of(line);
    dialect_.line_end = terminator_ == '\r' ? "\r" : !line.empty() && line.back() == '\r' && newline ? "\r\n" : "\n";
    // Read the line again as a record: put it back in front of the buffer.
    std::string again = line;
    if (newline) again += terminator_;
    std::vector<char> rest(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_), buffer_.begin() + static_cast<std::ptrdiff_t>(end_));
    buffer_.assign(again.begin(), again.end());
    buffer_.insert(buffer_.end(), rest.begin(), rest.end());
    if (buffer_.size() < block_) buffer_.resize(block_);
    begin_ = 0;
    end_ = again.size() + rest.size();
    --line_;
    consumed_ = line_start_;
    return read_record(header);
}

bool Reader::next(Record& record) { return read_record(record); }

bool Reader::too_long(long line)
{
    error_ = "riga troppo lunga";
    error_line_ = line;
    return false;
}

}  // namespace tbeam::table
