// A table of cases on disk, for one interactive program at a time: locked
// for the whole run, read again before every write, and every write a new
// file renamed over the old one, so that it is always whole. Only the
// case's own row changes; every other byte stays as it was, but for the
// empty cells every row gains when the table gains a column.
#pragma once

#include "table/case_store.h"

#include <memory>
#include <string>

namespace tbeam::table {

class TableFile : public CaseStore {
public:
    // The table at `path` locked and checked: a header with the required
    // columns, no two rows of one identifier. A table that does not exist
    // is made at the first write. Nothing, and `error` set ("FILE: ..." or
    // "FILE:LINE: ..."), when it cannot be used.
    static std::unique_ptr<TableFile> open(const std::string& path, std::string& error);
    ~TableFile() override;

    Lookup load(const std::string& identifier, CaseRecord& record) override;
    bool holds(const std::string& identifier) override;
    bool save(const CaseRecord& record, const StressResults& results) override;

    const std::string& path() const { return path_; }

private:
    TableFile(std::string path, int lock) : path_(std::move(path)), lock_(lock) {}

    std::string path_;
    int lock_;
};

// The header of a table the program makes: what an Italian spreadsheet
// opens with a double click.
inline constexpr std::string_view new_table_header =
    "TRAVE;Mf;T;h;h';b;B;d;Af';Af;n;TITOLO;X;SIGMA cls;Tau cls;SIGMA Af';SIGMA Af;Tau z=I/Sn;NOTE";

}  // namespace tbeam::table
