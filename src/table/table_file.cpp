#include "table/table_file.h"

#include "commit/committed_file.h"
#include "table/case_table.h"
#include "table/row_edit.h"
#include "table/table_check.h"
#include "table/table_reading.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tbeam::table {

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
    TableIndex index;
    if (!check_table(path, target->path, error, &index)) return nullptr;
    // Last, once the table is known to be usable: a spreadsheet that opens
    // it now says that it is in use.
    if (!lock->announce(error)) return refuse(error);
    lock->keep_lock_file();
    std::unique_ptr<TableFile> table(new TableFile(path, *target, std::move(lock), calls));
    table->index_ = std::move(index);
    // The results in the units the table's own columns say, until asked
    // otherwise.
    std::string ignored;
    table->choose_units(std::nullopt, ignored);
    return table;
}

TableFile::TableFile(std::string path, commit::Target target, std::unique_ptr<commit::TableLock> lock, commit::SystemCalls& calls)
    : path_(std::move(path)), target_(std::move(target)), lock_(std::move(lock)), calls_(calls)
{
}

TableFile::~TableFile() = default;

namespace {

// A span's bytes from the table open at `fd`: false when they cannot all
// be read.
bool read_span(int fd, const TableIndex::Span& span, std::string& bytes)
{
    bytes.resize(span.size);
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + have, bytes.size() - have, static_cast<off_t>(span.offset + have));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        have += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

CaseStore::Lookup TableFile::load(const std::string& identifier, CaseRecord& record)
{
    std::optional<Columns> columns;
    Record row;
    DecimalMark mark = DecimalMark::undecided;
    switch (find_case(identifier, columns, row, mark)) {
    case Found::none: return Lookup::absent;
    case Found::failed: return Lookup::failed;
    case Found::row: break;
    }
    Case c = read_case(*columns, row, mark);
    if (!c.note.empty()) return Lookup::unreadable;
    record = c.record;
    record.set_identifier(identifier);
    return Lookup::found;
}

Found TableFile::find_case(const std::string& identifier, std::optional<Columns>& columns, Record& row, DecimalMark& mark)
{
    // Straight to the row while the table is the file the index was made of.
    if (index_.current(target_.path)) {
        const TableHead& head = index_.head();
        const auto span = index_.find(identifier);
        if (!span) return Found::none;
        struct stat status {};
        const int fd = open_table(target_.path, status);
        if (fd >= 0) {
            std::string bytes;
            const bool read = read_span(fd, *span, bytes) && commit::FileIdentity::of(status) == index_.identity();
            ::close(fd);
            if (read && read_row(head, bytes, row)) {
                columns = head.columns;
                mark = head.mark;
                return Found::row;
            }
        }
    }
    return find_row(target_.path, identifier, columns, row, mark);
}

bool TableFile::choose_units(std::optional<UnitSystem> asked, std::string& conflict)
{
    std::optional<UnitSystem> columns_system;
    const Unit* moment = nullptr;
    if (index_.usable()) {
        columns_system = index_.head().columns.result_system();
        moment = index_.head().columns.unit(1);
    }
    const auto units = results_system(asked, columns_system, moment, conflict);
    if (!units) return false;
    units_ = *units;
    index_.set_units(units_);
    return true;
}

void TableFile::reindex()
{
    if (!index_table(target_.path, index_)) index_.forget();
    index_.set_units(units_);
}

CaseStore::Lookup TableFile::look_up(const std::string& identifier)
{
    // A row there is a case there, readable or not.
    CaseRecord found;
    const Lookup lookup = load(identifier, found);
    return lookup == Lookup::unreadable ? Lookup::found : lookup;
}

namespace {

// The new table's bytes as the row edit makes them, compared with the
// table's own as they come: no file is made while they agree, so that a
// save that changes nothing writes nothing (the table keeps its inode,
// its time and its place in every backup).
class ChangedBytes {
public:
    ChangedBytes(std::string_view old, commit::CommittedFile& file, const commit::Target& target)
        : old_(old), file_(file), target_(target)
    {
    }
    void operator()(std::string_view piece)
    {
        if (diverged_) {
            write(piece);
            return;
        }
        if (old_.substr(same_, piece.size()) == piece) {
            same_ += piece.size();
            return;
        }
        diverge();
        write(piece);
    }
    // At the end: whether the new bytes differ at all (a shorter table
    // differs), the file then holding them.
    bool differ()
    {
        if (!diverged_ && same_ != old_.size()) diverge();
        return diverged_;
    }
    const std::string& error() const { return error_; }
    bool failed() const { return !error_.empty(); }

private:
    void diverge()
    {
        diverged_ = true;
        if (!file_.open(target_, error_)) return;
        write(old_.substr(0, same_));
    }
    void write(std::string_view piece)
    {
        if (std::FILE* out = file_.stream()) std::fwrite(piece.data(), 1, piece.size(), out);
    }
    std::string_view old_;
    commit::CommittedFile& file_;
    const commit::Target& target_;
    std::size_t same_ = 0;
    bool diverged_ = false;
    std::string error_;
};

}  // namespace

TableFile::InPlace TableFile::save_in_place(const CaseRecord& record, const StressResults& results, std::string& error)
{
    const TableHead& head = index_.head();
    struct stat status {};
    const int fd = open_table(target_.path, status);
    if (fd < 0) return InPlace::whole;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const commit::FileIdentity identity = commit::FileIdentity::of(status);
    if (identity != index_.identity()) return InPlace::whole;
    const auto size = static_cast<std::uint64_t>(status.st_size);

    const auto span = index_.find(record.identifier());
    std::string old_row;
    Record row;
    if (span && (!read_span(fd, *span, old_row) || !read_row(head, old_row, row))) return InPlace::whole;
    std::string text;
    if (!case_row_text(head, span ? &row : nullptr, record, results, run_, text)) return InPlace::whole;
    // Nothing changes: nothing written.
    if (span && text == old_row) return InPlace::done;

    commit::CommittedFile file(calls_);
    if (!file.open(target_, error)) return InPlace::failed;
    TableIndex::Span made;
    if (span) {
        if (!file.copy(fd, 0, span->offset, error)) return InPlace::failed;
        std::fwrite(text.data(), 1, text.size(), file.stream());
        if (!file.copy(fd, span->end(), size - span->end(), error)) return InPlace::failed;
        made = *span;
    } else {
        if (!file.copy(fd, 0, size, error)) return InPlace::failed;
        // The last line ended first, as a whole edit ends it.
        char last = '\n';
        if (size > 0 && ::pread(fd, &last, 1, static_cast<off_t>(size - 1)) != 1) return InPlace::whole;
        std::uint64_t at = size;
        if (last != '\n' && last != '\r') {
            std::fputs(head.dialect.line_end.c_str(), file.stream());
            at += head.dialect.line_end.size();
        }
        std::fwrite(text.data(), 1, text.size(), file.stream());
        std::fputs(head.dialect.line_end.c_str(), file.stream());
        made = {at, 0, 0};
    }
    switch (file.commit(identity, error)) {
    case commit::CommittedFile::Outcome::replaced: break;
    case commit::CommittedFile::Outcome::failed: return InPlace::failed;
    case commit::CommittedFile::Outcome::changed: return InPlace::changed;
    }
    const auto new_size = static_cast<std::uint32_t>(text.size());
    if (span) {
        index_.replaced(*span, new_size, file.committed());
    } else {
        index_.appended(record.identifier(), {made.offset, new_size, 0}, file.committed());
    }
    // A table that showed no decimal mark may show one now, in a row that
    // decides it; one whose only deciding row lost its mark shows none.
    // Either way the mark is made again from the file.
    Record written;
    if (read_row(head, text, written)) {
        MarkCensus now;
        std::string decoded;
        now.count_row(head.columns, written, decoded);
        MarkCensus before;
        if (span) before.count_row(head.columns, row, decoded);
        const bool decides = decides_mark(made.offset + new_size, static_cast<std::uint64_t>(file.committed().size));
        if (decides && (now.counted > 0) != (before.counted > 0)) {
            reindex();
        }
    }
    return InPlace::done;
}

CaseStore::Saving TableFile::save(const CaseRecord& record, const StressResults& results)
{
    using Outcome = Saving::Outcome;
    auto failed = [](std::string reason) { return Saving{Outcome::failed, std::move(reason)}; };
    if (record.identifier().empty()) return {};
    // Another tbeam took the table while this one had lost its lock: it is
    // that program's now.
    if (taken_) return {Outcome::taken, "tabella aperta da un altro tbeam"};
    // What may have changed since the start: the table made read-only,
    // linked, given away in a sticky folder; the lock file removed.
    if (const std::string why = commit::why_not_a_table(target_); !why.empty()) return failed(why);
    std::string error;
    switch (lock_->hold(error)) {
    case commit::TableLock::Hold::held: break;
    case commit::TableLock::Hold::taken: taken_ = true; return {Outcome::taken, error};
    case commit::TableLock::Hold::failed: return failed("blocco non ripreso: " + error);
    }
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
        // While the table is the file the index was made of, only the case's
        // row is made; the bytes around it are copied as they are.
        if (index_.current(target_.path)) {
            switch (save_in_place(record, results, error)) {
            case InPlace::done: return {};
            case InPlace::failed: return failed(error);
            case InPlace::changed: continue;
            case InPlace::whole: break;
            }
        }
        // Otherwise the whole table edited. Only the table's bytes are held:
        // the new ones go to the disk as they are made.
        std::string bytes;
        commit::FileIdentity identity;
        if (!read_whole(target_.path, bytes, identity, error)) return failed(error);
        commit::CommittedFile file(calls_);
        ChangedBytes out(bytes, file, target_);
        const bool edited = edit_table(bytes, record, results, [&out](std::string_view piece) { out(piece); }, error, run_, units_);
        if (!edited) return failed(error);
        // A table that did not exist is made even when the case is all of it.
        if (!out.differ() && identity.exists) {
            reindex();
            return {};
        }
        if (out.failed()) return failed(out.error());
        // The memory back before the flush to the disk.
        std::string().swap(bytes);
        switch (file.commit(identity, error)) {
        case commit::CommittedFile::Outcome::replaced:
            // Where the cases lie now, for the next read and save.
            reindex();
            return {};
        case commit::CommittedFile::Outcome::failed: return failed(error);
        case commit::CommittedFile::Outcome::changed: break;
        }
    }
    return failed("tabella riscritta da un altro programma a ogni tentativo");
}

}  // namespace tbeam::table
