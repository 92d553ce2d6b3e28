#include "report/report_page.h"

#include "format/windows_1252.h"
#include "report/page_layout.h"
#include "report/page_tables.h"
#include "report/page_text.h"
#include "report/pdf_writer.h"
#include "report/section_drawing.h"
#include "report/verification_block.h"
#include "version.h"

#include <string>
#include <utility>
#include <vector>

namespace tbeam {

namespace {

using page_text::cut_to;
using page_text::fitted;

constexpr const PageLayout& L = page_layout;

// What viewers and queues call the document.
std::string document_title(const CaseRecord& r)
{
    if (!r.print_title().empty()) return r.print_title();
    return r.identifier().empty() ? "tbeam" : "tbeam " + r.identifier();
}

// The job's heading, in small type in the top margin: one line, made
// smaller down to its least size, then cut.
void heading_line(PdfPage& page, float left, float width, std::string_view heading)
{
    if (heading.empty()) return;
    const std::string text = utf8_to_windows_1252(heading);
    const float size = fitted(Font::helvetica, L.page_heading.size, L.page_heading.min_size, width, text);
    page.text(left, L.margin - L.page_heading.rise, Font::helvetica, size, cut_to(Font::helvetica, size, width, text));
}

// The print title and the beam's name on one band, the name at the right;
// the name alone without a title. A title too long for its room is made
// smaller down to its least size, then broken at its last blank that fits
// onto a second line, which is cut if it still does not fit. Returns the
// height it used from `top` and the gap after it; 0 when there is no band.
float draw_title_band(PdfPage& page, float left, float width, float top, const CaseRecord& r)
{
    const std::string title = utf8_to_windows_1252(r.print_title());
    const std::string beam = r.identifier().empty() ? std::string() : "Trave " + r.identifier();
    if (title.empty() && beam.empty()) return 0.0f;
    float y = top + L.title.drop;
    if (title.empty()) {
        page.text(left, y, Font::helvetica_bold, L.beam_size, beam);
        return y - top + L.after_title;
    }
    float room = width;
    if (!beam.empty()) {
        const float beam_width = PdfPage::text_width(Font::helvetica_bold, L.beam_size, beam);
        page.text(left + width - beam_width, y, Font::helvetica_bold, L.beam_size, beam);
        room -= beam_width + L.beam_gap;
    }
    const float size = fitted(Font::helvetica_bold, L.title.size, L.title_min_size, room, title);
    std::string first = title;
    std::string second;
    if (PdfPage::text_width(Font::helvetica_bold, size, title) > room) {
        std::size_t blank = title.rfind(' ');
        while (blank != std::string::npos && blank > 0
               && PdfPage::text_width(Font::helvetica_bold, size, title.substr(0, blank)) > room) {
            blank = title.rfind(' ', blank - 1);
        }
        if (blank == std::string::npos || blank == 0) {
            first = cut_to(Font::helvetica_bold, size, room, title);
        } else {
            first = title.substr(0, blank);
            second = cut_to(Font::helvetica_bold, size, width, title.substr(title.find_first_not_of(' ', blank)));
        }
    }
    page.text(left, y, Font::helvetica_bold, size, first);
    if (!second.empty()) {
        y += L.title_second_line;
        page.text(left, y, Font::helvetica_bold, size, second);
    }
    return y - top + L.after_title;
}

// The page's own heading; on the page that carries on a case's, said so.
// Returns the height it used, down to the tables' headings.
float draw_check_heading(PdfPage& page, float left, float top, bool continued = false)
{
    page.begin_shared(left, top);
    page.text(left, top + L.heading.drop, Font::helvetica_bold, L.heading.size,
              continued ? "VERIFICA A FLESSIONE RETTA: TRAVE A 'T' (segue)" : "VERIFICA A FLESSIONE RETTA: TRAVE A 'T'");
    page.end_shared();
    return L.heading.drop + L.after_heading;
}

// A page of the case's, with the job's heading, the case's title band and
// the page's heading. Returns it and where its next block stands.
std::pair<PdfPage, float> case_page(const CaseRecord& record, std::string_view heading, Paper paper, bool continued)
{
    const PaperSize size = paper_size(paper);
    std::pair<PdfPage, float> laid{PdfPage(size.width, size.height), L.margin};
    auto& [page, y] = laid;
    page.set_title(document_title(record));
    const float width = size.width - 2.0f * L.margin;
    heading_line(page, L.margin, width, heading);
    y += draw_title_band(page, L.margin, width, y, record);
    y += draw_check_heading(page, L.margin, y, continued);
    return laid;
}

}  // namespace

void draw_page_heading(PdfPage& page, float left, float width, std::string_view heading)
{
    heading_line(page, left, width, heading);
}

std::string PageFoot::text(std::size_t number, std::size_t total) const
{
    std::string t = std::string("tbeam ") + version;
    if (total > 0) t += " - pagina " + std::to_string(number) + " di " + std::to_string(total);
    if (!date.empty()) t += " - " + date;
    if (!revision.empty()) t += " - Rev. " + revision;
    return t;
}

std::string build_page(const CaseRecord& record, const StressResults& results, std::string_view heading, Paper paper,
                       const Assessment* assessment, UnitSystem units, const PageFoot& foot)
{
    return PdfPage::document(lay_out_pages(record, results, heading, paper, assessment, units, foot));
}

std::vector<PdfPage> lay_out_pages(const CaseRecord& record, const StressResults& results, std::string_view heading,
                                   Paper paper, const Assessment* assessment, UnitSystem units, const PageFoot& foot)
{
    auto [page, y] = case_page(record, heading, paper, false);
    const float left = L.margin;
    const float width = page.width() - 2.0f * L.margin;
    const float bottom = page.height() - L.margin;

    // Where a page of the case's own would have its drawing.
    const float own_top = y;
    // Each block below the one before, by the height it says it used.
    y += draw_tables(page, left, width, y, record, results, units);
    if (assessment != nullptr && assessment->asked) y += draw_verification_block(page, left, y, results, *assessment, units);
    std::vector<PdfPage> pages;
    pages.push_back(std::move(page));
    // A drawing the first page has no room left for goes on a page of its
    // own, under the case's title again, as does one the first page would
    // draw at less than half the scale of its own page (a beam of 28 cm
    // at 1:100 under every NTC check); only one too large for that too
    // says so, where it would have stood.
    const int own_scale = section_scale(record, results, left, width, own_top, bottom);
    if (draw_section_block(pages[0], left, width, y, bottom, record, results, units, false, 2 * own_scale).fit
        == SectionFit::too_large) {
        auto [next, top] = case_page(record, heading, paper, true);
        if (draw_section_block(next, left, width, top, bottom, record, results, units, false).fit == SectionFit::drawn) {
            pages.push_back(std::move(next));
            // Said where it would have stood, where there is a line's room.
            if (y + L.drawing.after_heading <= bottom) {
                pages[0].text(left, y, Font::helvetica_bold, L.drawing.heading_size, "SEZIONE");
                pages[0].text(left, y + L.drawing.after_heading, Font::helvetica, L.tables.text_size, "disegno nella pagina seguente");
            }
        } else {
            draw_section_block(pages[0], left, width, y, bottom, record, results, units, true);
        }
    }
    if (!foot.in_book) {
        for (PdfPage& each : pages) each.text(left, bottom + L.foot.drop, Font::helvetica, L.foot.size, foot.text());
    }
    return pages;
}

}  // namespace tbeam
