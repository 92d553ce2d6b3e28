// A table of cases read from disk: opened without ever waiting on a FIFO
// put in its place, read whole with what the file was, or a record at a
// time until the row of an identifier.
#pragma once

#include "commit/target.h"
#include "table/case_table.h"
#include "table/csv.h"
#include "table/table_index.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace tbeam::table {

// The table opened for reading, refused unless it is a regular file: -1,
// with errno set, when it cannot be; ENOENT when it is not there.
int open_table(const std::string& path, struct stat& status);

// The whole file into `bytes`, with what it was when it was opened: false,
// with the reason ("permesso negato"), when it cannot be read; a file that does not exist is
// read as empty.
bool read_whole(const std::string& path, std::string& bytes, commit::FileIdentity& identity, std::string& error);

// What an identifier's cell says as the keyboard types it. Printable ASCII
// with no space at either end, as most tables hold, is that already; the
// rest is decoded as its line is (UTF-8, or Windows-1252 where the line is
// not UTF-8) into `decoded`.
std::string_view typed_identifier(std::string_view cell, std::string_view line, std::string& decoded);
// A row's identifier so; empty when the row has no such cell.
std::string_view row_identifier(const Record& row, std::size_t trave, std::string& decoded);

// A row's bytes (a span of the table, its line end left out) read as a
// record of the table of that head: false when they are not one record.
bool read_row(const TableHead& head, std::string_view bytes, Record& row);

// The first row of `identifier`, read a record at a time, with the
// table's columns: `none` when no row has it (or there is no table yet),
// `failed` when the table cannot be read.
enum class Found { row, none, failed };
// `mark`: the table's decimal mark, from its start.
Found find_row(const std::string& path, std::string_view identifier, std::optional<Columns>& columns, Record& row,
               DecimalMark& mark);

}  // namespace tbeam::table
