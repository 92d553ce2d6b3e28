// The command line in memory: every form, its options in any order, and
// every argument it does not take, named as the message names it.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tbeam::app {
namespace {

struct Parse {
    std::vector<std::string_view> args;
    std::variant<CommandLine, UsageError> expected;
};

CommandLine form(Form f, std::string table = {}, std::string output = "-", std::string booklet = {}, std::string heading = {})
{
    CommandLine line;
    line.form = f;
    line.table = std::move(table);
    line.output = std::move(output);
    line.booklet = std::move(booklet);
    line.heading = std::move(heading);
    return line;
}

TEST(CommandLine, EveryFormAndEveryArgumentItDoesNotTake)
{
    const Parse cases[] = {
        {{}, form(Form::screen)},
        {{"--help"}, form(Form::help)},
        {{"--version"}, form(Form::version)},
        {{"travi.csv"}, form(Form::table, "travi.csv")},
        {{"--batch", "travi.csv"}, form(Form::batch, "travi.csv")},
        {{"--batch", "-"}, form(Form::batch, "-")},
        {{"--batch", "t.csv", "-o", "r.csv", "--pdf", "f.pdf"}, form(Form::batch, "t.csv", "r.csv", "f.pdf")},
        {{"--batch", "t.csv", "--pdf", "f.pdf", "-o", "r.csv"}, form(Form::batch, "t.csv", "r.csv", "f.pdf")},
        {{"--batch", "t.csv", "-o", "-"}, form(Form::batch, "t.csv", "-")},
        // The job's heading, with every form that prints pages.
        {{"--intestazione", "Scuola Verdi"}, form(Form::screen, {}, "-", {}, "Scuola Verdi")},
        {{"travi.csv", "--intestazione", "Scuola Verdi"}, form(Form::table, "travi.csv", "-", {}, "Scuola Verdi")},
        {{"--batch", "t.csv", "--intestazione", "S", "--pdf", "f.pdf"}, form(Form::batch, "t.csv", "-", "f.pdf", "S")},
        // What it does not take: the argument the message names.
        {{"--batch"}, UsageError{"--batch", true}},
        {{"--batch", ""}, UsageError{""}},
        {{"--batch", "t.csv", "-o"}, UsageError{"-o"}},
        {{"--batch", "t.csv", "-o", ""}, UsageError{"-o"}},
        {{"--batch", "t.csv", "-o", "a", "-o", "b"}, UsageError{"-o"}},
        {{"--batch", "t.csv", "--pdf", "a", "--pdf", "b"}, UsageError{"--pdf"}},
        {{"--batch", "t.csv", "-x", "a"}, UsageError{"-x"}},
        {{"--batch", "t.csv", "extra"}, UsageError{"extra"}},
        {{"--intestazione"}, UsageError{"--intestazione"}},
        {{"--intestazione", ""}, UsageError{"--intestazione"}},
        {{"travi.csv", "--intestazione"}, UsageError{"--intestazione"}},
        {{"--batch", "t.csv", "--intestazione", "a", "--intestazione", "b"}, UsageError{"--intestazione"}},
        {{""}, UsageError{""}},
        {{"-"}, UsageError{"-"}},
        {{"-x"}, UsageError{"-x"}},
        {{"-o", "r.csv"}, UsageError{"-o"}},
        {{"travi.csv", "extra"}, UsageError{"extra"}},
        {{"travi.csv", "-o", "r.csv"}, UsageError{"-o"}},
        {{"--help", "extra"}, UsageError{"--help"}},
        {{"--version", "--help"}, UsageError{"--version"}},
        {{"--help", "--batch", "t.csv"}, UsageError{"--help"}},
    };
    for (const Parse& c : cases) {
        std::string shown;
        for (const auto a : c.args) {
            shown += '\'';
            shown += a;
            shown += "' ";
        }
        EXPECT_EQ(parse_command_line(c.args), c.expected) << shown;
    }
}

}  // namespace
}  // namespace tbeam::app
