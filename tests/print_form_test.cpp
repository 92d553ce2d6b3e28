// The paper a media name stands for, as queues, drivers and users write it.
#include "report/cups/print_form.h"

#include <gtest/gtest.h>

#include <string>

namespace tbeam {
namespace {

// gtest builds each test's name from `name`, so it must be unique in the table and hold just
// letters, digits and underscores.
struct PaperCase {
    std::string name;
    std::string media;
    Paper paper;
    friend void PrintTo(const PaperCase& c, std::ostream* os) { *os << c.name; }
};

class PaperNamed : public ::testing::TestWithParam<PaperCase> {};

// Letter has to be recognised; the other rows, legal and the empty name included, fall back to A4.
TEST_P(PaperNamed, IsLetterOnlyForLetter) { EXPECT_EQ(cups::paper_named(GetParam().media), GetParam().paper); }

// Suffixes after `_`, `.` or `,` still leave a letter name, but a bare prefix test would not do:
// `na_letterhead` begins with `na_letter` and must give A4.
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
