// What every block of the page writes its words and figures with: texts
// fitted to their room, and the figures as the screen shows them.
#pragma once

#include "report/pdf_writer.h"

#include <string>
#include <string_view>

namespace tbeam::page_text {

// The largest size from `size` down to `smallest`, to the hundredth of a
// point the page is written with, at which `text` fits in `width`; the
// smallest when even it does not.
float fitted(Font font, float size, float smallest, float width, std::string_view text);

// The longest start of `text` that fits in `width` at `size` with "..."
// after it; the text itself when it fits whole.
std::string cut_to(Font font, float size, float width, std::string text);

// The figures as the screen shows them: the data in free format, the
// results through the screen's pictures; "n.d." where not computable.
std::string data_figure(float value);
// The figure alone of one of the screen's result pictures.
std::string result_figure(std::string_view pic, float value);

}  // namespace tbeam::page_text
