#include "app/command_line.h"

#include "analysis/verification.h"
#include "format/print_format.h"
#include "format/units.h"

#include <array>

namespace tbeam::app {

namespace {

// Every option there is: its name, the forms that take it, where its value goes.
struct Option {
    std::string_view name;
    bool screen, table, batch;
    std::string CommandLine::*value;

    bool taken_by(Form form) const
    {
        return (form == Form::screen && screen) || (form == Form::table && table) || (form == Form::batch && batch);
    }
};

constexpr std::array options{
    Option{"-o", false, false, true, &CommandLine::output},
    Option{"--pdf", false, false, true, &CommandLine::booklet},
    Option{"--intestazione", true, true, true, &CommandLine::heading},
    Option{"--verifica", true, true, true, &CommandLine::method},
    Option{"--cls", true, true, true, &CommandLine::concrete},
    Option{"--acciaio", true, true, true, &CommandLine::steel},
    Option{"--unita", true, true, true, &CommandLine::units},
    Option{"--data", true, true, true, &CommandLine::date},
    Option{"--revisione", true, true, true, &CommandLine::revision},
};

// A verification the command line asks for, as the tables judge one: a
// name it does not know, or a method without what it needs, with the
// names it takes.
std::variant<CommandLine, UsageError> checked_verification(const CommandLine& line)
{
    const VerificationRequest asked{line.method, line.concrete, line.steel};
    std::string reason = unknown_name(asked);
    if (reason.empty() && !line.method.empty()) reason = plan_of(asked).reason;
    if (reason.empty()) return line;
    // Said as a table's NOTE says it: nothing to choose from.
    if (reason == ta_alone) {
        UsageError alone;
        alone.reason = reason;
        return alone;
    }
    std::string accepted;
    if (reason.starts_with("VERIFICA ") || reason.ends_with(" ripetuto")) accepted = "--verifica: " + accepted_methods();
    else if (reason.starts_with("CLS ") || reason.starts_with("Rck ") || reason.starts_with("manca la classe")) accepted = "--cls: " + accepted_concretes();
    else if (reason.starts_with("acciaio ")) accepted = "--acciaio con TA: " + allowable_stress_steels();
    else accepted = "--acciaio: " + accepted_steels();
    UsageError wrong;
    wrong.reason = reason + " (" + accepted + ")";
    return wrong;
}

// The options from `first` on, into `line`; the one it does not take, if any.
std::variant<CommandLine, UsageError> with_options(CommandLine line, const std::vector<std::string_view>& args, std::size_t first)
{
    std::array<bool, options.size()> seen{};
    for (std::size_t i = first; i < args.size(); ++i) {
        std::size_t which = 0;
        while (which < options.size() && options[which].name != args[i]) ++which;
        if (which == options.size() || !options[which].taken_by(line.form)) return UsageError{std::string(args[i])};
        if (seen[which]) return UsageError{std::string(args[i]), false, UsageError::Kind::repeated};
        if (i + 1 >= args.size() || args[i + 1].empty()) return UsageError{std::string(args[i]), false, UsageError::Kind::value_missing};
        seen[which] = true;
        line.*options[which].value = std::string(args[++i]);
    }
    // A name not known first: it says more than its absence of a method.
    auto checked = checked_verification(line);
    if (std::holds_alternative<UsageError>(checked)) return checked;
    // Materials with nothing to judge them: where no table could ask a
    // method, said now; with a table, once its header is read.
    if (line.form == Form::screen) {
        if (const std::string alone = materials_without_method({line.method, line.concrete, line.steel}); !alone.empty()) {
            UsageError wrong;
            wrong.reason = alone;
            return wrong;
        }
    }
    if (!line.units.empty() && !system_named(line.units)) {
        UsageError wrong;
        wrong.reason = "--unita: '" + line.units + "' non prevista (kg, SI)";
        return wrong;
    }
    if (!line.date.empty() && !is_date(line.date)) {
        UsageError wrong;
        wrong.reason = "--data: '" + line.date + "' non e' una data GG/MM/AAAA";
        return wrong;
    }
    return checked;
}

}  // namespace

std::variant<CommandLine, UsageError> parse_command_line(const std::vector<std::string_view>& args)
{
    CommandLine line;
    if (args.empty()) return line;
    const std::string_view first = args[0];
    if (args.size() == 1 && (first == "--help" || first == "--version")) {
        line.form = first == "--help" ? Form::help : Form::version;
        return line;
    }
    if (first == "--batch") {
        // The table, then its options; a table that is not named is the
        // argument missing.
        if (args.size() < 2) return UsageError{std::string(first), true};
        if (args[1].empty()) return UsageError{std::string(args[1])};
        line.form = Form::batch;
        line.table = std::string(args[1]);
        return with_options(line, args, 2);
    }
    // A table of cases: any first argument that is not an option.
    if (!first.empty() && first.front() != '-') {
        line.form = Form::table;
        line.table = std::string(first);
        return with_options(line, args, 1);
    }
    if (first.empty()) return UsageError{std::string(first)};
    return with_options(line, args, 0);
}

}  // namespace tbeam::app
