// The batch mode: a table of cases checked row by row, each with the same
// check as the screen, the results table written as it goes (standard
// output, or a file written whole), and the calculation booklet beside it.
#pragma once

#include "analysis/verification.h"
#include "format/units.h"

#include <cstdio>
#include <optional>
#include <string>

namespace tbeam {

struct BatchOptions {
    std::string table;          // "-" for standard input
    std::string output = "-";   // the results table
    std::string booklet;        // none when empty
    std::string heading;        // the job's, on every page of the booklet; none when empty
    VerificationRequest verification;  // the run's; a row's own cells win
    std::optional<UnitSystem> units;   // asked for; else as the table's columns say
    // In every page's foot: the date (DD/MM/YYYY) and the revision.
    std::string date;
    std::string revision;
};

// Why the files named cannot go together, in the words of a usage message
// ("-o e --pdf sono lo stesso file", "--pdf e' la tabella letta"), by the
// files the paths lead to (links and bind mounts resolved); empty when they
// can. Asked before anything is read: one output would overwrite the other
// or the table. The results may go over the table read: that is how a
// table gets its results.
std::string clashing_files(const BatchOptions& options);

// Messages go to `errors`, one line each ("tbeam: FILE:LINE: ..."). The
// exit status: 0 when every row was checked, 1 when a row was refused or a
// file could not be read or written, 2 when the units asked for are not
// those of the table's result columns.
int run_batch(const BatchOptions& options, std::FILE* errors);

}  // namespace tbeam
