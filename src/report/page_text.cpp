/*
 * Shrinks or cuts text to a given width by its measured width, and formats figures without
 * surrounding blanks.
 */
#include "report/page_text.h"

#include "format/blanks.h"
#include "format/print_format.h"

#include <algorithm>

namespace tbeam::page_text {

float fitted(Font font, float size, float smallest, float width, std::string_view text)
{
    // Width grows in proportion to size, so one division gives the fit: 100 / 11 = 9.0909, kept as
    // 9.09.
    const float wanted = PdfPage::text_width(font, 1.0f, text);
    if (wanted * size <= width) return size;
    // Down to the hundredth: a size is positive, and truncation is its floor.
    const float fits = static_cast<float>(static_cast<int>(width / wanted * 100.0f)) / 100.0f;
    return std::max(fits, smallest);
}

std::string cut_to(Font font, float size, float width, std::string text)
{
    if (PdfPage::text_width(font, size, text) <= width) return text;
    while (!text.empty() && PdfPage::text_width(font, size, text + "...") > width) text.pop_back();
    // Where not even the dots fit, they come back alone, wider than `width`.
    return text + "...";
}

std::string data_figure(float value) { return std::string(trimmed(free_format(value))); }
std::string result_figure(std::string_view pic, float value)
{
    // The picture must hold a '#': without one, substr throws.
    return std::string(trimmed(picture(pic.substr(pic.find('#')), value)));
}

}  // namespace tbeam::page_text
