#include "table/table_file.h"

#include "commit/committed_file.h"
#include "table/case_table.h"
#include "table/row_edit.h"
#include "table/table_check.h"
#include "table/table_reading.h"

#include <cstdio>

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
    if (!check_table(path, target->path, error)) return nullptr;
    // Last, once the table is known to be usable: a spreadsheet that opens
    // it now says that it is in use.
    if (!lock->announce(error)) return refuse(error);
    lock->keep_lock_file();
    return std::unique_ptr<TableFile>(new TableFile(path, *target, std::move(lock), calls));
}

TableFile::TableFile(std::string path, commit::Target target, std::unique_ptr<commit::TableLock> lock, commit::SystemCalls& calls)
    : path_(std::move(path)), target_(std::move(target)), lock_(std::move(lock)), calls_(calls)
{
}

TableFile::~TableFile() = default;

CaseStore::Lookup TableFile::load(const std::string& identifier, CaseRecord& record)
{
    std::optional<Columns> columns;
    Record row;
    DecimalMark mark = DecimalMark::undecided;
    switch (find_row(target_.path, identifier, columns, row, mark)) {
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
    // is read again and the edit made on what it holds now. Only the
    // table's bytes are held: the new ones go to the disk as they are made.
    constexpr int tries = 1 + 3;
    for (int attempt = 0; attempt < tries; ++attempt) {
        std::string bytes;
        commit::FileIdentity identity;
        if (!read_whole(target_.path, bytes, identity, error)) return failed(error);
        commit::CommittedFile file(calls_);
        ChangedBytes out(bytes, file, target_);
        const bool edited = edit_table(bytes, record, results, [&out](std::string_view piece) { out(piece); }, error, run_);
        if (!edited) return failed(error);
        // A table that did not exist is made even when the case is all of it.
        if (!out.differ() && identity.exists) return {};
        if (out.failed()) return failed(out.error());
        // The memory back before the flush to the disk.
        std::string().swap(bytes);
        switch (file.commit(identity, error)) {
        case commit::CommittedFile::Outcome::replaced: return {};
        case commit::CommittedFile::Outcome::failed: return failed(error);
        case commit::CommittedFile::Outcome::changed: break;
        }
    }
    return failed("tabella riscritta da un altro programma a ogni tentativo");
}

}  // namespace tbeam::table
