// The report of a case as one printed page: the title, the two report
// lines as a dot-matrix sheet has them, the data and the results with their
// units, and the section with its stress diagram drawn to scale.
#pragma once

#include "analysis/case_record.h"
#include "analysis/stress_check.h"
#include "analysis/verification.h"
#include "format/units.h"
#include "report/paper.h"
#include "report/pdf_writer.h"
#include "report/section_drawing.h"

#include <string>
#include <string_view>
#include <vector>

namespace tbeam {

// What every page's foot says after the program and its version: the page's
// number in a book, the date of the calculation, its revision ("tbeam 1.0.0
// - pagina 3 di 203 - 02/01/2027 - Rev. B"). `in_book`: the book writes
// the foot, with the numbers, once it has every page.
struct PageFoot {
    std::string date;      // DD/MM/YYYY; none when empty
    std::string revision;  // none when empty
    bool in_book = false;
    // The foot's text, with "pagina N di M" where `total` is not 0.
    std::string text(std::size_t number = 0, std::size_t total = 0) const;
};

// A PDF document of the case's page (two where its drawing needs one of its own): the job's `heading` at its top (none when
// empty), the case's print title and the beam's name, the data, the
// results and the drawing. Texts are UTF-8; the page shows what its
// fonts have of them.
// With an `assessment` asked, its VERIFICA block under the results.
// Every figure in `units`, with its unit; the limits in both, always.
std::string build_page(const CaseRecord& record, const StressResults& results, std::string_view heading, Paper paper,
                       const Assessment* assessment = nullptr, UnitSystem units = UnitSystem::kg, const PageFoot& foot = {});
// The same, as the pages of a book: one, or two where the drawing has no
// room left on the first (it then stands on the second, under the case's
// title band again and "(segue)").
std::vector<PdfPage> lay_out_pages(const CaseRecord& record, const StressResults& results, std::string_view heading,
                                   Paper paper, const Assessment* assessment = nullptr, UnitSystem units = UnitSystem::kg,
                                   const PageFoot& foot = {});

// The job's heading in the top margin of a page `width` wide between its
// margins, from `left`: one line, made smaller, then cut.
void draw_page_heading(PdfPage& page, float left, float width, std::string_view heading);

}  // namespace tbeam
