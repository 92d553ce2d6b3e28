// The spooler without libcups: the library loaded on the first report may
// be missing, or lack a function; the report then gives the printer's
// notice and the case stays as it was.
#include "dialogue/dialogue.h"
#include "report/cups/cups_library.h"
#include "report/cups/cups_printer.h"
#include "scripted_terminal.h"
#include "typical_case.h"

#include <gtest/gtest.h>

namespace tbeam {
namespace {

constexpr const char* no_such_library = "libtbeam-no-such-library.so.0";

TEST(CupsLibrary, NamesALibraryThatCannotBeOpened)
{
    const cups::Loaded loaded = cups::load(no_such_library);
    EXPECT_EQ(loaded.library, nullptr);
    EXPECT_EQ(loaded.missing, no_such_library);
}

TEST(CupsLibrary, NamesTheFirstFunctionALibraryLacks)
{
    // A real library, but not libcups: its first function is missing.
    const cups::Loaded loaded = cups::load("libc.so.6");
    EXPECT_EQ(loaded.library, nullptr);
    EXPECT_EQ(loaded.missing, "cupsServer");
}

TEST(CupsLibrary, BindsEveryFunctionOfTheRealOne)
{
    const cups::Loaded loaded = cups::load(CupsPrinter::default_library);
    ASSERT_NE(loaded.library, nullptr) << loaded.missing;
    EXPECT_TRUE(loaded.missing.empty());
    EXPECT_NE(loaded.library->cupsCancelJob2, nullptr);
    // Loaded once: the same functions again.
    EXPECT_EQ(cups::load(CupsPrinter::default_library).library, loaded.library);
}

TEST(CupsLibrary, AMissingLibraryGivesThePrinterNoticeAndKeepsTheCase)
{
    testing::ScriptedTerminal keys;
    keys.lines({TBEAM_TYPICAL_KEYS, "11", "Solaio 2", "13"});
    CupsPrinter printer(nullptr, no_such_library);
    Screen screen;
    Dialogue dialogue(screen, keys, printer, std::chrono::milliseconds(0));
    CaseRecord before;
    dialogue.on_results_shown = [&](const Dialogue& d) { before = d.record(); };
    dialogue.run();

    ASSERT_EQ(keys.pauses().size(), 1u);
    EXPECT_EQ(keys.pauses()[0].first.substr(0, 31), " *** STAMPANTE NON DISPONIBILE ");
    EXPECT_EQ(printer.missing(), no_such_library);
    // Nothing of the case was lost: the record is the one the results were
    // shown for, with the title typed, and the screen still shows them.
    CaseRecord expected = before;
    expected.set_print_title("Solaio 2");
    EXPECT_EQ(dialogue.record(), expected);
    EXPECT_EQ(keys.last_seen().row_text(19).substr(54, 16), "SIGMA Af  =  612");
}

}  // namespace
}  // namespace tbeam
