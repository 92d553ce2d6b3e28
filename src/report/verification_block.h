// The page's VERIFICA block: what was applied, each judged figure with its
// limit (in kg/cm2 and N/mm2) and their ratio, and the verdict in bold; for
// several methods, each on its own moment and then the whole verdict; or
// why no verification could be applied.
#pragma once

#include "analysis/stress_check.h"
#include "analysis/verification.h"
#include "format/units.h"
#include "report/pdf_writer.h"

namespace tbeam {

// The block, its heading's baseline at `top`, from `left`. `results` are
// Mf's, the stresses a single method judges but for a row's own moment of
// its combination. Returns the height it used, down to where the next
// block stands: its last line and the gap after it.
float draw_verification_block(PdfPage& page, float left, float top, const StressResults& results,
                              const Assessment& assessment, UnitSystem units);

}  // namespace tbeam
