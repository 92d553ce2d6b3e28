// The command line in memory: every form, its options in any order, and
// every argument it does not take, named as the message names it.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tbeam::app {
namespace {

// Feeds argument lists to parse_command_line(), which returns either a CommandLine or a
// UsageError, and compares the result with the one expected. The first test covers the forms and
// the arguments they refuse, using form(), missing() and repeated() to build the expected values.
// The later ones cover the units, the verification's options and the date, where a refusal carries
// a full sentence in its reason. Nothing here opens a table: the file names are only text to the
// parser.
struct Parse {
    std::vector<std::string_view> args;
    std::variant<CommandLine, UsageError> expected;
};

// The defaults are what the parser must leave when an option is absent. The output is then '-', so
// leaving out -o and typing '-o -' give the same result.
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

// An option without its value, and one given twice.
UsageError missing(std::string option) { return UsageError{std::move(option), false, UsageError::Kind::value_missing}; }
// The middle field is false here and in missing(); the one row that expects true is --batch with
// no table after it.
UsageError repeated(std::string option) { return UsageError{std::move(option), false, UsageError::Kind::repeated}; }

// The argument named is the one at fault, with some rules of its own. '-' is a table after --batch
// but refused by itself; -o outside --batch is named itself, not its value; and --help or
// --version with anything after it is named in place of the extra argument. An empty value counts
// as a missing one.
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
        {{"--batch", "t.csv", "-o"}, missing("-o")},
        {{"--batch", "t.csv", "-o", ""}, missing("-o")},
        {{"--batch", "t.csv", "-o", "a", "-o", "b"}, repeated("-o")},
        {{"--batch", "t.csv", "--pdf", "a", "--pdf", "b"}, repeated("--pdf")},
        {{"--batch", "t.csv", "-x", "a"}, UsageError{"-x"}},
        {{"--batch", "t.csv", "extra"}, UsageError{"extra"}},
        {{"--intestazione"}, missing("--intestazione")},
        {{"--intestazione", ""}, missing("--intestazione")},
        {{"travi.csv", "--intestazione"}, missing("--intestazione")},
        {{"--batch", "t.csv", "--intestazione", "a", "--intestazione", "b"}, repeated("--intestazione")},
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
        // The quotes make an empty argument visible in a failure message: {"--batch", ""} shows as
        // '--batch' ''.
        std::string shown;
        for (const auto a : c.args) {
            shown += '\'';
            shown += a;
            shown += "' ";
        }
        EXPECT_EQ(parse_command_line(c.args), c.expected) << shown;
    }
}

// The units of the results, with every form: kg or SI, whatever the case
// of their letters; anything else a usage error that lists them.
TEST(CommandLine, TheUnitsAreKgOrSi)
{
    // One list for each form: the screen, a table and a batch. In the batch list another option
    // follows the units, so their value is not the last argument.
    for (const std::vector<std::string_view>& args : {std::vector<std::string_view>{"--unita", "SI"},
                                                      std::vector<std::string_view>{"travi.csv", "--unita", "kg"},
                                                      std::vector<std::string_view>{"--batch", "t.csv", "--unita", "si", "-o", "r.csv"}}) {
        const auto parsed = parse_command_line(args);
        // This must stop the test on failure, since std::get on the other alternative throws.
        ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << args.back();
        // The units are kept as typed, so 'si' stays in small letters. Their value is at index 3
        // in the batch list, after --batch, t.csv and --unita, and last in the other two.
        EXPECT_EQ(std::get<CommandLine>(parsed).units, std::string(args[args[0] == "--batch" ? 3 : args.size() - 1]));
    }
    // Only the reason is filled in; the other fields are expected at their defaults, so the option
    // is named inside the sentence and nowhere else.
    UsageError mks;
    mks.reason = "--unita: 'MKS' non prevista (kg, SI)";
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's own arguments.
    EXPECT_EQ(parse_command_line({"--unita", "MKS"}), (std::variant<CommandLine, UsageError>(mks)));
    EXPECT_EQ(parse_command_line({"--unita"}), (std::variant<CommandLine, UsageError>(missing("--unita"))));
}

// The verification's options, with every form; a name not known, a method
// without what it needs, TA with a steel the DM of 1992 does not know:
// usage errors that say why and what is taken.
TEST(CommandLine, AVerificationIsCheckedAsTheTablesCheckIt)
{
    // The options come in an order of their own, after the table, and 'Rck 250' with its blank is
    // accepted and kept as typed.
    const auto asked = parse_command_line({"travi.csv", "--acciaio", "FeB44k", "--verifica", "TA", "--cls", "Rck 250"});
    ASSERT_TRUE(std::holds_alternative<CommandLine>(asked));
    const CommandLine& line = std::get<CommandLine>(asked);
    EXPECT_EQ(line.form, Form::table);
    EXPECT_EQ(line.method, "TA");
    EXPECT_EQ(line.concrete, "Rck 250");
    EXPECT_EQ(line.steel, "FeB44k");
    // SLE-QP needs a concrete but no steel, so this is complete without --acciaio.
    EXPECT_TRUE(std::holds_alternative<CommandLine>(parse_command_line({"--verifica", "SLE-QP", "--cls", "C25/30"})));
    // With a table, a VERIFICA column may ask the method: decided once it is read.
    EXPECT_TRUE(std::holds_alternative<CommandLine>(parse_command_line({"--batch", "t.csv", "--cls", "C25/30"})));
    // The same holds for a steel without a method, and for a table shown on the screen as well as
    // for a batch.
    EXPECT_TRUE(std::holds_alternative<CommandLine>(parse_command_line({"t.csv", "--acciaio", "B450C"})));
    // On the screen alone nothing could.
    for (const auto& [args, reason] : {std::pair{std::vector<std::string_view>{"--cls", "C25/30"}, "--cls senza --verifica"},
                                       std::pair{std::vector<std::string_view>{"--acciaio", "B450C"}, "--acciaio senza --verifica"}}) {
        const auto parsed = parse_command_line(args);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << reason;
        EXPECT_EQ(std::get<UsageError>(parsed).reason, reason);
    }

    // Names are checked before completeness: B500 alone is reported as unknown, not as --acciaio
    // without --verifica, and C26/31 is refused even though a table could still supply the method.
    // A combination needs what each of its methods needs, so SLE-QP+SLU asks for a steel where
    // SLE-QP alone does not. Dates need two digits for day and month, which rules out 2/1/2027,
    // and must exist: 2027 is no leap year, so 29/02/2027 is refused.
    const std::pair<std::vector<std::string_view>, std::string> wrong[] = {
        {{"--verifica", "SLV", "--cls", "C25/30"},
         "VERIFICA 'SLV' sconosciuta (--verifica: TA, SLE-RARA, SLE-QP, SLU, NTC o piu' metodi uniti da + (SLU+SLE-RARA))"},
        {{"--verifica", "TA+SLU", "--cls", "C25/30", "--acciaio", "B450C"}, "TA non si combina con altri metodi"},
        {{"--data", "2/1/2027"}, "--data: '2/1/2027' non e' una data GG/MM/AAAA"},
        {{"--batch", "t.csv", "--data", "29/02/2027"}, "--data: '29/02/2027' non e' una data GG/MM/AAAA"},
        {{"--verifica", "SLU+NTC", "--cls", "C25/30", "--acciaio", "B450C"},
         "SLU ripetuto (--verifica: TA, SLE-RARA, SLE-QP, SLU, NTC o piu' metodi uniti da + (SLU+SLE-RARA))"},
        {{"--verifica", "SLE-QP+SLU", "--cls", "C25/30"}, "manca l'acciaio (--acciaio: B450C, B450A, FeB44k, FeB38k, FeB32k, FeB22k)"},
        {{"--batch", "t.csv", "--cls", "C26/31"},
         "CLS 'C26/31' sconosciuta (--cls: C8/10, C12/15, C16/20, C20/25, C25/30, C28/35, C30/37, C32/40, C35/45, C40/50, "
         "C45/55, C50/60, C55/67, C60/75, C70/85, C80/95, C90/105 o Rck seguito da Rck in kg/cm2 (Rck250))"},
        {{"--acciaio", "B500"}, "ACCIAIO 'B500' sconosciuto (--acciaio: B450C, B450A, FeB44k, FeB38k, FeB32k, FeB22k)"},
        {{"--verifica", "SLE-QP"}, "manca la classe del calcestruzzo (--cls: C8/10, C12/15, C16/20, C20/25, C25/30, C28/35, "
                                    "C30/37, C32/40, C35/45, C40/50, C45/55, C50/60, C55/67, C60/75, C70/85, C80/95, C90/105 o "
                                    "Rck seguito da Rck in kg/cm2 (Rck250))"},
        {{"--verifica", "SLE-RARA", "--cls", "C25/30"},
         "manca l'acciaio (--acciaio: B450C, B450A, FeB44k, FeB38k, FeB32k, FeB22k)"},
        {{"--verifica", "TA", "--cls", "Rck250", "--acciaio", "B450C"},
         "acciaio B450C: nessuna tensione ammissibile nel DM 14/02/1992 (--acciaio con TA: FeB44k, FeB38k, FeB32k, FeB22k)"},
        {{"--verifica", "TA", "--cls", "Rck100", "--acciaio", "FeB44k"}, "Rck minore di 150 (--cls: C8/10, C12/15, C16/20, "
                                                                           "C20/25, C25/30, C28/35, C30/37, C32/40, C35/45, "
                                                                           "C40/50, C45/55, C50/60, C55/67, C60/75, C70/85, "
                                                                           "C80/95, C90/105 o Rck seguito da Rck in kg/cm2 "
                                                                           "(Rck250))"},
    };
    for (const auto& [args, reason] : wrong) {
        const auto parsed = parse_command_line(args);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << reason;
        // The whole sentence is compared, lists included, so adding a class or a steel, or
        // rewording a message, means changing the rows above too.
        EXPECT_EQ(std::get<UsageError>(parsed).reason, reason);
    }
    // Each at most once, and never without its value.
    using Parsed = std::variant<CommandLine, UsageError>;
    // The second value is a valid class and differs from the first, yet the option is refused
    // rather than the last value winning.
    EXPECT_EQ(parse_command_line({"--cls", "C25/30", "--cls", "C30/37"}), Parsed(repeated("--cls")));
    // A bare --verifica is reported as an option without its value, not as an unknown method.
    EXPECT_EQ(parse_command_line({"--verifica"}), Parsed(missing("--verifica")));
}

}  // namespace
}  // namespace tbeam::app
