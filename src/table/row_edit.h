// The row edit of a table of cases: the table's bytes and a case in, the
// table with that case written in out. Its row (the first of its
// identifier) is replaced, or a new one added at the end; every other byte
// stays as it was, but for the empty cells every row gains when the table
// gains a column: n, TITOLO once the case has a title, the results it
// lacks, each at the header's end (a row longer than the header keeps its
// extra cells after them). A cell that already says the case's value
// keeps its text. No I/O: the bytes go to `out` as they are made.
#pragma once

#include "analysis/case_record.h"
#include "analysis/stress_check.h"
#include "format/result_columns.h"
#include "table/table_index.h"

#include <functional>
#include <string>
#include <string_view>

namespace tbeam::table {

using Output = std::function<void(std::string_view)>;

// False, with `error`, when `bytes` cannot be read as a table (a quote
// never closed, a header without a required column); what went to `out`
// by then is to be dropped. Empty bytes, or blank lines alone, make a new
// table as an Italian spreadsheet writes one.
// `run` is the verification the program was started with: the case's own
// row names win over it; with one (or the table's own VERIFICA, CLS or
// ACCIAIO) the verification's result columns are written too.
// `units`: the system the results are written in (and a new table's
// columns headed in).
bool edit_table(std::string_view bytes, const CaseRecord& record, const StressResults& results, const Output& out,
                std::string& error, const VerificationRequest& run = {}, UnitSystem units = UnitSystem::kg);

// The case's row alone, in a table of that head whose row of the case is
// `row` (none: a new row), as `edit_table` writes it: false when the
// header would gain a column, and only a whole edit will do.
bool case_row_text(const TableHead& head, const Record* row, const CaseRecord& record, const StressResults& results,
                   const VerificationRequest& run, std::string& text);

// The header of a table the program makes, what an Italian spreadsheet
// opens with a double click: the required columns, n, TITOLO, the results
// (the verification's too, `with_verification`).
std::string new_table_header(VerificationGroups with_verification = {}, UnitSystem units = UnitSystem::kg);

}  // namespace tbeam::table
