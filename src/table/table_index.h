// Where each case of a table file lies, as the check at start found it, so
// that a later read goes straight to the row and a save copies the bytes
// around it without reading them again: kept for as long as the file is
// the one it was found in (the same device, inode, size, modification and
// change times), and moved along with each save the program makes itself.
//
// The rules it keeps:
// 1. `identity` is the file's as it was when its bytes were read into the
//    spans, or as the program's own save left it; nothing else is trusted.
// 2. A span is a record's raw bytes as the reader gives them: from the
//    first byte of its row to the last before its line end.
// 3. Every identifier of the table has the span of its first row; no span
//    overlaps another, and after a save every span past the row saved is
//    moved by the difference of its length.
#pragma once

#include "commit/target.h"
#include "table/case_table.h"
#include "table/cell_number.h"
#include "table/csv.h"
#include "table/identifier_set.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tbeam::table {

// What every later read of a table takes from its start: the header as
// read, its columns, its dialect, its decimal mark.
struct TableHead {
    Record header;
    Columns columns;
    Dialect dialect;  // `decimal` set where the table shows a mark
    DecimalMark mark = DecimalMark::undecided;
};

class TableIndex {
public:
    struct Span {
        std::uint64_t offset = 0;
        std::uint32_t size = 0;
        std::uint32_t line = 0;  // where the row begins, from 1
        std::uint64_t end() const { return offset + size; }
    };

    // Whether it holds the table at all (a table that could be read).
    bool usable() const { return head_.has_value() && identity_.exists; }
    // Whether the file at `path` is still the one the spans are of.
    bool current(const std::string& path) const { return usable() && commit::FileIdentity::at(path) == identity_; }
    const TableHead& head() const { return *head_; }
    const commit::FileIdentity& identity() const { return identity_; }

    // The span of an identifier's first row.
    std::optional<Span> find(std::string_view identifier) const;
    // A row seen: the first of its identifier is kept; false for a later one,
    // whose first row's span goes to `first`.
    bool add(std::string_view identifier, const Span& span, Span& first);
    // Room for about `rows` rows.
    void reserve(std::size_t rows);

    // Made from a table's start.
    void set_head(TableHead head) { head_ = std::move(head); }
    void set_identity(const commit::FileIdentity& identity) { identity_ = identity; }
    // The program's own save: the row at `span` became `size` bytes long
    // (or a row of `identifier` was added at `span`), and the file is now
    // `identity`; every later span moves with it.
    void replaced(const Span& span, std::uint32_t size, const commit::FileIdentity& identity);
    void appended(std::string_view identifier, const Span& span, const commit::FileIdentity& identity);
    void set_mark(DecimalMark mark);
    // The units the saves write results in.
    void set_units(UnitSystem units)
    {
        if (head_) head_->dialect.units = units;
    }
    // Nothing trusted any more: every read goes to the file.
    void forget() { identity_ = {}; }

private:
    std::optional<TableHead> head_;
    commit::FileIdentity identity_;
    IdentifierSet rows_;      // each identifier and the index of its span
    std::vector<Span> spans_;  // in the order of the rows
};

}  // namespace tbeam::table
