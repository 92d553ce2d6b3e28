// The program's command line: its forms and their options, from one table.
//
//     tbeam [--intestazione TEXT] [--unita U] [V]       the screen alone
//     tbeam TABLE [--intestazione TEXT] [--unita U] [V] the screen, the cases kept in TABLE
//     tbeam --batch TABLE [-o OUT] [--pdf BOOKLET] [--intestazione TEXT] [--unita U] [V]
//     U: kg or SI, the units results are written in
//     F: --data DD/MM/YYYY --revisione TEXT, in every page's foot
//     V: --verifica METHOD --cls CONCRETE --acciaio STEEL, judged as the
//        analysis layer's verification judges them
//     tbeam --help | --version
//
// Options follow the table, in any order, each at most once, each with a
// value that is not empty; which form takes which option is said in the
// table of options (command_line.cpp), where a new option goes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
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
    // --verifica, --cls, --acciaio: the code the figures are judged by;
    // none asked when the method is empty.
    std::string method;
    std::string concrete;
    std::string steel;
    // --unita kg|SI: the units results are written in; none asked when empty.
    std::string units;
    // --data DD/MM/YYYY, --revisione TEXT: in every page's foot; the date
    // today's when empty, no revision when empty.
    std::string date;
    std::string revision;
    bool operator==(const CommandLine&) const = default;
};

// The argument the program does not take, to be named in the message;
// `table_missing` where --batch has no table after it at all.
struct UsageError {
    // What is wrong with the argument: not taken at all, an option without
    // its value, an option given twice.
    enum class Kind { unexpected, value_missing, repeated };
    UsageError(std::string wrong = {}, bool missing = false, Kind what = Kind::unexpected)
        : argument(std::move(wrong)), table_missing(missing), kind(what)
    {
    }
    std::string argument;
    bool table_missing = false;
    Kind kind = Kind::unexpected;
    // A verification that cannot be applied: why, and what is accepted.
    std::string reason;
    bool operator==(const UsageError&) const = default;
};

// The forms, as --help and every usage message show them.
inline constexpr const char* usage_lines =
    "Uso: tbeam [TABELLA] [--intestazione TESTO] [--unita kg|SI] [PIEDE] [VERIFICA]\n"
    "     tbeam --batch TABELLA [-o RISULTATI] [--pdf FASCICOLO] [--intestazione TESTO] [--unita kg|SI]\n"
    "           [PIEDE] [VERIFICA]\n"
    "     PIEDE: --data GG/MM/AAAA --revisione TESTO\n"
    "     VERIFICA: --verifica TA|SLE-RARA|SLE-QP|SLU --cls CLASSE --acciaio ACCIAIO\n"
    "     tbeam --help | --version\n";

// The arguments after the program's name.
std::variant<CommandLine, UsageError> parse_command_line(const std::vector<std::string_view>& args);

}  // namespace tbeam::app
