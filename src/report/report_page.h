// The report of a case as one printed page: the title, the two report
// lines as a dot-matrix sheet has them, the data and the results with their
// units, and the section with its stress diagram drawn to scale.
#pragma once

#include "analysis/case_record.h"
#include "analysis/stress_check.h"
#include "report/paper.h"
#include "report/pdf_writer.h"

#include <string>

namespace tbeam {

// A PDF document of one page. The title goes on it when `with_title`.
std::string build_page(const CaseRecord& record, const StressResults& results, bool with_title, Paper paper);
// The same page, to be a page of a book.
PdfPage lay_out_page(const CaseRecord& record, const StressResults& results, bool with_title, Paper paper);

// Whether the section can be drawn: every result finite, every dimension
// (h, h', b, B, d) positive.
bool drawable(const CaseRecord& record, const StressResults& results);

}  // namespace tbeam
