// The section drawn to scale with its dimensions, its steel and its stress
// diagram, under the headings "SEZIONE" and "DIAGRAMMA DELLE TENSIONI",
// and the notes under it; or, where it cannot be drawn, what the page says
// in its place.
#pragma once

#include "analysis/case_record.h"
#include "analysis/stress_check.h"
#include "format/units.h"
#include "report/pdf_writer.h"

namespace tbeam {

// Whether the section can be drawn: every result finite, h, b and B
// positive, h' and d not negative (a rectangle, a section without top
// steel), the neutral axis within the section.
bool drawable(const CaseRecord& record, const StressResults& results);

// How the drawing's block came out.
enum class SectionFit {
    drawn,
    nothing_to_draw,  // not drawable; a negative moment's note said why
    too_large,        // no scale fits the room given
};

struct SectionBlock {
    SectionFit fit;
    float height;  // from its top to its lowest line
};

// The drawing's block, its headings' baseline at `top`, in a text `width`
// wide from `left`, nothing below `bottom`, at the largest scale that fits.
// Where none does: with `say_too_large`, "sezione troppo grande per il
// disegno" under its heading (and a negative moment's note under that);
// without, nothing is drawn, for the caller to give it more room.
// With `largest_denominator`, a scale smaller than 1:largest_denominator
// does not fit either.
SectionBlock draw_section_block(PdfPage& page, float left, float width, float top, float bottom, const CaseRecord& record,
                                const StressResults& results, UnitSystem units, bool say_too_large,
                                int largest_denominator = 0);

// The scale, 1:N, the drawing's block would draw at from `top` to
// `bottom`; 0 where it would draw nothing.
int section_scale(const CaseRecord& record, const StressResults& results, float left, float width, float top, float bottom);

}  // namespace tbeam
