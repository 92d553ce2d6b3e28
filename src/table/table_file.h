// A table of cases on disk, for one interactive program at a time: locked
// for the whole run, read again before every write, and every write a new
// file renamed over the real file, so that it is always whole. Only the
// case's own row changes; every other byte stays as it was, but for the
// empty cells every row gains when the table gains a column.
#pragma once

#include "commit/system_calls.h"
#include "commit/table_lock.h"
#include "commit/target.h"
#include "dialogue/interfaces/case_store.h"
#include "table/table_index.h"
#include "table/table_reading.h"

#include <memory>
#include <utility>
#include <string>

namespace tbeam::table {

class TableFile : public CaseStore {
public:
    // The table at `path` checked and locked: the file the path leads to,
    // a regular file of one name in a folder that takes new files, that
    // the user may write, held by no other tbeam and no spreadsheet, with a
    // header with the required columns and no two rows of one identifier.
    // A table that does not exist is made at the first write. Nothing, and
    // `error` set ("FILE: ..." or "FILE:LINE: ..."), when it cannot be used.
    // Every save goes through `calls`.
    static std::unique_ptr<TableFile> open(const std::string& path, std::string& error,
                                           commit::SystemCalls& calls = commit::SystemCalls::real());
    ~TableFile() override;

    Lookup load(const std::string& identifier, CaseRecord& record) override;
    Lookup look_up(const std::string& identifier) override;
    // Redone on the table as it is now when another program changed it
    // since it was read, a few times at most. Before it, the start's checks
    // that can change are made again, and the lock is made sure of; a save
    // whose table would come out byte for byte as it is writes nothing.
    Saving save(const CaseRecord& record, const StressResults& results) override;

    const std::string& path() const { return path_; }
    // The units results are written in: those asked for, else as the
    // table's columns say. False, with the conflict said, where the table's
    // result columns are in the other system.
    bool choose_units(std::optional<UnitSystem> asked, std::string& conflict);
    UnitSystem units() const { return units_; }
    // Whether the table has a VERIFICA column, where a row may ask a method.
    bool asks_method() const { return index_.usable() && index_.head().columns.request(0).has_value(); }
    // The verification the program was started with, written into the rows
    // it saves (a row's own VERIFICA, CLS and ACCIAIO win).
    void set_verification(VerificationRequest run) { run_ = std::move(run); }

private:
    TableFile(std::string path, commit::Target target, std::unique_ptr<commit::TableLock> lock, commit::SystemCalls& calls);

    // The case's row, by the index while it holds, else by reading the table.
    Found find_case(const std::string& identifier, std::optional<Columns>& columns, Record& row, DecimalMark& mark);
    // A save that makes the case's row alone: `whole` when only a whole
    // edit will do (the table not the file indexed, the header gaining a
    // column), `changed` when another program rewrote it meanwhile.
    enum class InPlace { done, failed, changed, whole };
    InPlace save_in_place(const CaseRecord& record, const StressResults& results, std::string& error);
    // Where the cases lie, read again after the table was rewritten whole.
    void reindex();

    std::string path_;  // as typed, for messages
    commit::Target target_;
    std::unique_ptr<commit::TableLock> lock_;
    commit::SystemCalls& calls_;
    bool cleared_ = false;  // of what killed runs left
    bool taken_ = false;    // by another tbeam, after our lock file was lost
    VerificationRequest run_;
    TableIndex index_;
    UnitSystem units_ = UnitSystem::kg;
};

}  // namespace tbeam::table
