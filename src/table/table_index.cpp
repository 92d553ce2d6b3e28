/*
 * Finds a case's row in two steps: rows_ turns the identifier into a number, and that number is a
 * position in spans_. The two grow together, one entry each per new identifier. After one of the
 * program's own saves the spans are brought into line with the new bytes and the file's new
 * identity is taken in the same call, so current() goes on holding.
 */
#include "table/table_index.h"

#include <cassert>

namespace tbeam::table {

std::optional<TableIndex::Span> TableIndex::find(std::string_view identifier) const
{
    std::uint32_t at = 0;
    if (!rows_.find(identifier, at)) return std::nullopt;
    return spans_[at];
}

bool TableIndex::add(std::string_view identifier, const Span& span, Span& first)
{
    // Rule 3: spans come in the order of the rows.
    assert(spans_.empty() || spans_.back().end() <= span.offset);
    std::uint32_t held = 0;
    if (!rows_.insert(identifier, static_cast<std::uint32_t>(spans_.size()), held)) {
        first = spans_[held];
        return false;
    }
    spans_.push_back(span);
    return true;
}

void TableIndex::reserve(std::size_t rows)
{
    rows_.reserve(rows);
    spans_.reserve(rows);
}

void TableIndex::replaced(const Span& span, std::uint32_t size, const commit::FileIdentity& identity)
{
    // Signed, as a row may shrink. A row at 100 growing from 40 to 45 bytes gives 5, so the row at
    // 141 moves to 146.
    const auto by = static_cast<std::int64_t>(size) - static_cast<std::int64_t>(span.size);
    for (Span& s : spans_) {
        if (s.offset == span.offset) {
            s.size = size;
        } else if (s.offset > span.offset) {
            s.offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(s.offset) + by);
        }
    }
    identity_ = identity;
}

void TableIndex::appended(std::string_view identifier, const Span& span, const commit::FileIdentity& identity)
{
    Span ignored;
    add(identifier, span, ignored);
    identity_ = identity;
}

void TableIndex::set_mark(DecimalMark mark)
{
    head_->mark = mark;
    // An undecided mark leaves the dialect's decimal as it was.
    if (mark != DecimalMark::undecided) head_->dialect.decimal = mark_char(mark);
}

}  // namespace tbeam::table
