// The booklet's last page, what NTC 2018 §10.2 asks of a calculation made
// with software: the program, its version, its producer and licence, the
// methods and models it applies with their paragraphs, and cases computed
// by the program now beside their values worked independently.
#pragma once

#include "report/paper.h"
#include "report/pdf_writer.h"

#include <string>
#include <string_view>
#include <vector>

namespace tbeam {

struct ValidationCase {
    std::string source;    // where the independent value comes from
    std::string quantity;  // with its unit
    double expected;
    double program;        // computed by the program now
};
// Each case computed now: the stress check of the worked example's
// cantilever by hand, the DM 1992's limits for Rck 250, the ultimate
// limit state's closed form and 40-digit model, the shear by hand.
std::vector<ValidationCase> validation_cases();

// The page, `heading` at its top as on every page.
PdfPage lay_out_software_page(Paper paper, std::string_view heading);

}  // namespace tbeam
