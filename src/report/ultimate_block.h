// What a page says of a case judged at the ultimate limit state: each
// figure with the paragraph of the NTC 2018 it comes from, then the
// verdict. Text alone, so that what the page says is tested by its words.
#pragma once

#include "analysis/verification.h"
#include "format/units.h"

#include <string>
#include <vector>

namespace tbeam {

struct BlockLine {
    std::string text;
    bool bold = false;  // the verdict
};

// The block's lines under its heading, Windows-1252 as the page writes them (\xa7 the
// section sign), in `units` (the strengths in
// N/mm2 always, as the code gives them): the materials, the bending, the
// shear, the minimum stirrups, the verdict. `a` holds an SLU judgement.
std::vector<BlockLine> ultimate_lines(const Assessment& a, UnitSystem units);

}  // namespace tbeam
