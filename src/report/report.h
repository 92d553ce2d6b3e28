// The printed report of one case, as the bytes a dot-matrix printer takes
// (Epson and IBM Proprinter control codes).
#pragma once

#include "analysis/case_record.h"
#include "analysis/stress_check.h"
#include "analysis/verification.h"
#include "format/units.h"

#include <array>
#include <string>

namespace tbeam {

// The printer set-up, the title line in double width when `with_title`, and
// the data and stress lines in condensed print, and under a negative
// moment a line saying the bottom edge is compressed. Every line ends in
// CR LF.
// With an `assessment` asked, one more line: the verification applied,
// the utilisation and the verdict.
// In SI the figures' labels say their units (Mf(kNm)=, TENSIONI N/mm2:).
std::string build_report(const CaseRecord& record, const StressResults& results, bool with_title,
                         const Assessment* assessment = nullptr, UnitSystem units = UnitSystem::kg);

// The data line ("TRAVE: ...") and the stress line ("TENSIONI: ..."), as
// printed in condensed type, without their line ends.
std::array<std::string, 2> report_lines(const CaseRecord& record, const StressResults& results, UnitSystem units = UnitSystem::kg);

}  // namespace tbeam
