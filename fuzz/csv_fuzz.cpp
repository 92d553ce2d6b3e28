// The table reader on any bytes: what it reads, written back as the
// program writes cells and read again, gives the same records and cells;
// and the check at start finds an identifier twice exactly where reading
// record by record does.
#include "table/case_table.h"
#include "table/csv.h"
#include "table/table_check.h"
#include "table/table_reading.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using tbeam::table::Dialect;
using tbeam::table::Reader;
using tbeam::table::Record;

struct Table {
    bool ok = false;  // read to its end without an error
    Dialect dialect;
    std::vector<std::vector<std::string>> records;  // the header first
    std::vector<long> lines;
};

Table read(const std::string& bytes)
{
    Table t;
    if (bytes.empty()) return t;
    std::FILE* in = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    Reader reader(in, 64);  // small blocks, so that lines cross them
    Record record;
    bool more = reader.read_header(record);
    while (more) {
        std::vector<std::string> cells;
        for (std::size_t i = 0; i < record.size(); ++i) cells.emplace_back(record.text(i));
        t.records.push_back(cells);
        t.lines.push_back(record.line);
        more = reader.next(record);
    }
    t.ok = reader.error().empty();
    t.dialect = reader.dialect();
    std::fclose(in);
    return t;
}

// The records as the program writes cells: quoted where they must be, a
// record of one empty cell quoted so that it is no empty line, and the
// header's cells that hold another delimiter quoted too, since the header
// decides the delimiter.
std::string write(const Table& t)
{
    // The byte-order mark as the results table keeps it.
    std::string out = t.dialect.byte_order_mark ? "\xef\xbb\xbf" : "";
    for (std::size_t r = 0; r < t.records.size(); ++r) {
        const auto& cells = t.records[r];
        if (cells.size() == 1 && cells[0].empty()) {
            out += "\"\"";
        } else {
            for (std::size_t i = 0; i < cells.size(); ++i) {
                if (i > 0) out += t.dialect.delimiter;
                const bool other_delimiter = r == 0 && cells[i].find_first_of(";\t") != std::string::npos;
                if (other_delimiter && cells[i].find('"') == std::string::npos) {
                    out += '"' + cells[i] + '"';
                } else {
                    tbeam::table::append_cell(out, cells[i], t.dialect.delimiter);
                }
            }
        }
        out += t.dialect.line_end;
    }
    return out;
}

// The first identifier held twice, by reading record by record: what the
// check at start must find ("LINE: TRAVE ID gia' alla riga FIRST"). The
// whole table is read: a table that cannot be read to its end is refused
// for that, wherever the identifier twice is.
std::string first_twice(const std::string& bytes, bool& readable)
{
    std::FILE* in = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    Reader reader(in);
    Record record;
    std::string found;
    readable = true;
    if (reader.read_header(record)) {
        std::string problem;
        const auto columns = tbeam::table::Columns::of(record, problem);
        if (!columns) {
            readable = false;
        } else {
            std::map<std::string, long> seen;
            std::string decoded;
            while (reader.next(record)) {
                const std::string id(tbeam::table::row_identifier(record, columns->required(0), decoded));
                if (id.empty() || !found.empty()) continue;
                const auto [at, fresh] = seen.emplace(id, record.line);
                if (!fresh) found = std::to_string(record.line) + ": TRAVE " + id + " gia' alla riga " + std::to_string(at->second);
            }
        }
    }
    if (!reader.error().empty()) readable = false;
    std::fclose(in);
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const Table first = read(bytes);
    // A header that begins with a byte-order mark of its own, after empty
    // lines, would begin the file once written: no table writes one.
    const bool mark_in_header = !first.records.empty() && !first.records[0].empty() && first.records[0][0].starts_with("\xef\xbb\xbf");
    if (first.ok && !first.records.empty() && !mark_in_header) {
        const Table again = read(write(first));
        if (!again.ok || again.records != first.records) std::abort();
    }

    // The check at start reads a file: the same bytes in memory, as one.
    const std::string header = "TRAVE;Mf;T;h;h';b;B;d;Af';Af\n";
    const std::string table = header + bytes;
    const int fd = memfd_create("tabella", 0);
    if (fd < 0 || write(fd, table.data(), table.size()) != static_cast<ssize_t>(table.size())) std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::string error;
    const bool passed = tbeam::table::check_table("t", path, error);
    close(fd);
    bool readable = true;
    const std::string twice = first_twice(table, readable);
    // Both decimal marks refuse the table before any identifier twice.
    const tbeam::table::MarkCensus census = tbeam::table::decimal_mark_of(table);
    if (readable && census.mixed()) {
        if (passed || error != "t:" + std::to_string(census.conflict_line()) + ": " + census.conflict()) std::abort();
        return 0;
    }
    // What a later read cannot read, the check refuses.
    if (!readable && passed) std::abort();
    if (readable && twice.empty() != passed) std::abort();
    if (readable && !twice.empty() && error != "t:" + twice) std::abort();
    return 0;
}
