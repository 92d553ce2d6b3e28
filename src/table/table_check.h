// A table of cases checked as the program opens it, before the screen is
// taken: a header with the required columns, no identifier on two rows,
// one decimal mark. Rows of one line each are looked at by their
// identifier's cell alone, and the number cells of the rows that decide the
// mark.
#pragma once

#include "table/table_index.h"

#include <string>

namespace tbeam::table {

// The table at `real`, named `shown` in messages, read once as every later
// read reads it (the same limits and refusals). False, with `error` set
// ("FILE: ..." or "FILE:LINE: ..."), when it cannot be used: it cannot be
// read, its header lacks a column, an identifier is on two rows, its
// cells show both decimal marks. A table that does not exist has no rows
// and passes. Where it passes, `index` gets where each case lies.
bool check_table(const std::string& shown, const std::string& real, std::string& error, TableIndex* index = nullptr);

// Where each case lies in the table at `real`, read again (after a save
// that rewrote it whole); false, `index` then trusting nothing, when it
// cannot be read so.
bool index_table(const std::string& real, TableIndex& index);

}  // namespace tbeam::table
