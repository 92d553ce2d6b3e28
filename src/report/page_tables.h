// The page's two tables side by side: the data at the left, the results
// at the layout's results column, each a heading and then one row a
// quantity (what it is, "symbol = figure", its unit).
#pragma once

#include "analysis/case_record.h"
#include "analysis/stress_check.h"
#include "format/units.h"
#include "report/pdf_writer.h"

namespace tbeam {

// Both tables, their headings' baseline at `top`, in a text `width` wide
// from `left`. Returns the height it used, down to where the next block
// stands: the longer table and the gap after it.
float draw_tables(PdfPage& page, float left, float width, float top, const CaseRecord& record,
                  const StressResults& results, UnitSystem units);

}  // namespace tbeam
