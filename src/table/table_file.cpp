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

bool TableFile::save(const CaseRecord& record, const StressResults& results)
{
    if (record.identifier().empty()) return true;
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
        std::string error;
        if (!read_whole(target_.path, bytes, identity, error)) return false;
        commit::CommittedFile file(calls_);
        if (!file.open(target_, error)) return false;
        std::FILE* out = file.stream();
        const bool edited = edit_table(bytes, record, results, [out](std::string_view piece) {
            std::fwrite(piece.data(), 1, piece.size(), out);
        }, error, run_);
        if (!edited) return false;
        // The memory back before the flush to the disk.
        std::string().swap(bytes);
        switch (file.commit(identity, error)) {
        case commit::CommittedFile::Outcome::replaced: return true;
        case commit::CommittedFile::Outcome::failed: return false;
        case commit::CommittedFile::Outcome::changed: break;
        }
    }
    return false;
}

}  // namespace tbeam::table
