// The paper a media name stands for, as queues, drivers and users write it.
#include "report/cups/print_form.h"

#include <gtest/gtest.h>

#include <string>

namespace tbeam {
namespace {

struct PaperCase {
    std::string name;
    std::string media;
    Paper paper;
    friend void PrintTo(const PaperCase& c, std::ostream* os) { *os << c.name; }
};

class PaperNamed : public ::testing::TestWithParam<PaperCase> {};

TEST_P(PaperNamed, IsLetterOnlyForLetter) { EXPECT_EQ(cups::paper_named(GetParam().media), GetParam().paper); }

INSTANTIATE_TEST_SUITE_P(
    Spooler, PaperNamed,
    ::testing::Values(PaperCase{"PwgLetter", "na_letter_8.5x11in", Paper::letter},
                      PaperCase{"PwgLetterBorderless", "na_letter_8.5x11in_borderless", Paper::letter},
                      PaperCase{"PpdLetter", "Letter", Paper::letter},
                      PaperCase{"PpdLetterFullBleed", "Letter.Fullbleed", Paper::letter},
                      PaperCase{"UserOptionWithATray", "letter,tray-1", Paper::letter},
                      PaperCase{"PwgA4", "iso_a4_210x297mm", Paper::a4},
                      PaperCase{"PpdA4", "A4", Paper::a4},
                      PaperCase{"LegalOnA4", "na_legal_8.5x14in", Paper::a4},
                      PaperCase{"LetterSizedNameThatIsNot", "na_letterhead", Paper::a4},
                      PaperCase{"Nothing", "", Paper::a4}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tbeam

namespace tbeam {
namespace {

// A title of 300 bytes is cut to 255, never inside a character.
TEST(JobName, IsCutToWhatAServerKeepsOnACharacterBoundary)
{
    EXPECT_EQ(cups::job_name("Solaio 2"), "Solaio 2");
    const std::string ascii(300, 'a');
    EXPECT_EQ(cups::job_name(ascii), std::string(255, 'a'));
    // 254 bytes, then a two-byte letter across the 255th: cut before it.
    const std::string accented = std::string(254, 'a') + "\xc3\xa0" + std::string(40, 'b');
    EXPECT_EQ(cups::job_name(accented), std::string(254, 'a'));
    const std::string euro = std::string(252, 'a') + "\xe2\x82\xac" + "bbb";  // the euro sign ends at 255
    EXPECT_EQ(cups::job_name(euro), std::string(252, 'a') + "\xe2\x82\xac");
}

// The user's and the queue's options go with a page, but for those that
// would draw it off its scale and those that describe the printer.
TEST(JobOptions, PassAllButWhatChangesTheScale)
{
    for (const char* kept : {"copies", "media", "sides", "print-quality", "job-hold-until", "ColorModel"}) {
        EXPECT_TRUE(cups::passes_to_the_job(kept)) << kept;
    }
    for (const char* dropped : {"number-up", "page-ranges", "fit-to-page", "print-scaling", "scaling", "natural-scaling", "ppi",
                                "printer-state", "printer-uri-supported", "device-uri", "marker-levels"}) {
        EXPECT_FALSE(cups::passes_to_the_job(dropped)) << dropped;
    }
}

}  // namespace
}  // namespace tbeam
