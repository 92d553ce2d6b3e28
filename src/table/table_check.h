// A table of cases checked as the program opens it, before the screen is
// taken: a header with the required columns, no identifier on two rows.
// Only the identifiers are kept, and only while the check lasts; rows of
// one line each are looked at by their identifier's cell alone.
#pragma once

#include <string>

namespace tbeam::table {

// The table at `real`, named `shown` in messages. False, with `error` set
// ("FILE: ..." or "FILE:LINE: ..."), when it cannot be used; a table that
// does not exist has no rows and passes.
bool check_table(const std::string& shown, const std::string& real, std::string& error);

}  // namespace tbeam::table
