// The program's command line: its forms and their options, from one table.
//
//     tbeam [--intestazione TEXT]             the screen alone
//     tbeam TABLE [--intestazione TEXT]       the screen, the cases kept in TABLE
//     tbeam --batch TABLE [-o OUT] [--pdf BOOKLET] [--intestazione TEXT]
//     tbeam --help | --version
//
// Options follow the table, in any order, each at most once, each with a
// value that is not empty; which form takes which option is said in the
// table of options (command_line.cpp), where a new option goes.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tbeam::app {

enum class Form { screen, table, batch, help, version };

struct CommandLine {
    Form form = Form::screen;
    std::string table;          // the table of cases, or "-" for standard input (batch)
    std::string output = "-";   // -o: the results table
    std::string booklet;        // --pdf: the calculation booklet, none when empty
    std::string heading;        // --intestazione: the job's, on every page; none when empty
    bool operator==(const CommandLine&) const = default;
};

// The argument the program does not take, to be named in the message;
// `table_missing` where --batch has no table after it at all.
struct UsageError {
    std::string argument;
    bool table_missing = false;
    bool operator==(const UsageError&) const = default;
};

// The forms, as --help and every usage message show them.
inline constexpr const char* usage_lines =
    "Uso: tbeam [TABELLA] [--intestazione TESTO]\n"
    "     tbeam --batch TABELLA [-o RISULTATI] [--pdf FASCICOLO] [--intestazione TESTO]\n"
    "     tbeam --help | --version\n";

// The arguments after the program's name.
std::variant<CommandLine, UsageError> parse_command_line(const std::vector<std::string_view>& args);

}  // namespace tbeam::app
