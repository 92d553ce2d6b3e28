#include "report/booklet.h"
#include "report/software_page.h"

#include <limits>

#include "format/blanks.h"
#include "format/result_columns.h"
#include "format/print_format.h"
#include "report/page_layout.h"
#include "report/report_page.h"
#include "format/windows_1252.h"
#include "version.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tbeam {

namespace {

constexpr const PageLayout& L = page_layout;

// The summary's grid, in Courier: the identifier, then sixteen columns of
// figures, each right-aligned in its slot; a figure too long for its slot
// goes on in the same slot on a second line.
namespace summary {
constexpr float text_size = 7.0f;
constexpr float leading = 8.5f;
constexpr int identifier_width = 11;    // 10 characters and a blank
constexpr int slot_width = 9;           // 8 characters and a blank
constexpr int figure_width = slot_width - 1;
constexpr int columns = 16;
constexpr int verdict_width = 14;        // ESITO, after UTILIZZO, where a verification is asked
constexpr float heading_size = 12.0f;
constexpr float heading_drop = 12.0f;
constexpr float name_drop = 12.0f;       // the table's name, under the heading
constexpr float grid_drop = 16.0f;       // to the first line of the column names
constexpr float after_names = 4.0f;      // the rule under them, then the first entry
constexpr float bottom_room = 10.0f;     // kept free above the foot
constexpr float rule_width = 0.5f;

// The data's columns, then the results' from their table.
constexpr std::array<std::string_view, 11> data_names{"TRAVE", "Mf", "T", "h", "h'", "b", "B", "d", "Af'", "Af", "n"};
constexpr std::array<std::string_view, 11> data_units{"", "kgm", "kg", "cm", "cm", "cm", "cm", "cm", "cm2", "cm2", ""};
template <std::string_view ResultColumn::*Field>
constexpr std::array<std::string_view, data_names.size() + result_table.size()> headings(const std::array<std::string_view, 11>& data)
{
    std::array<std::string_view, data_names.size() + result_table.size()> all{};
    for (std::size_t i = 0; i < data.size(); ++i) all[i] = data[i];
    for (std::size_t i = 0; i < result_table.size(); ++i) all[data.size() + i] = result_table[i].*Field;
    return all;
}
constexpr auto names = headings<&ResultColumn::name>(data_names);
constexpr auto units = headings<&ResultColumn::unit>(data_units);
// The same in SI: the moment and the shear, and the stresses.
constexpr std::array<std::string_view, 11> si_data_units{"", "kNm", "kN", "cm", "cm", "cm", "cm", "cm", "cm2", "cm2", ""};
constexpr auto si_units = [] {
    auto all = headings<&ResultColumn::unit>(si_data_units);
    for (std::size_t i = 0; i < result_table.size(); ++i) {
        if (result_table[i].quantity == Quantity::stress) all[si_data_units.size() + i] = "N/mm2";
    }
    return all;
}();
}  // namespace summary

float char_width(float size) { return PdfPage::courier_width(size, 1); }

// Where the slot of column `c` begins (0 the identifier).
float slot_x(float left, int c, float size)
{
    const int chars = c == 0 ? 0 : summary::identifier_width + (c - 1) * summary::slot_width;
    return left + char_width(size) * static_cast<float>(chars);
}

// A text in at most two lines of `width`, cut with "..." past that.
std::pair<std::string, std::string> in_two_lines(std::string text, std::size_t width)
{
    if (text.size() <= width) return {text, {}};
    if (text.size() > 2 * width) text = text.substr(0, 2 * width - 3) + "...";
    return {text.substr(0, width), text.substr(width)};
}

// Right-aligned in a slot of the grid.
void figure_at(PdfPage& page, float left, int c, float y, const std::string& text, float size)
{
    const float right = slot_x(left, c, size) + char_width(size) * summary::figure_width;
    page.text(right - PdfPage::courier_width(size, text.size()), y, Font::courier, size, text);
}

// A verdict as the summary's column has room for it.
std::string short_verdict(const Judgement& j)
{
    switch (j.verdict) {
    case Judgement::Verdict::verified: return "VERIFICATA";
    case Judgement::Verdict::shear_reinforcement: return "ARM. A TAGLIO";
    case Judgement::Verdict::not_verified: return "NON VERIFICATA";
    case Judgement::Verdict::incomplete: return "INCOMPLETA";
    case Judgement::Verdict::not_assessable: break;
    }
    return "NON VALUTABILE";
}

// "3 travi non verificate su 200": a count and its noun, one or many.
std::string counted(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

SummaryEntry summary_entry(const CaseRecord& r, const StressResults& s, UnitSystem units)
{
    SummaryEntry e;
    // A negative moment is marked, and the mark explained under the summary.
    e.data[0] = r.identifier();
    if (hogging(r)) e.mark.push_back('*');
    const int items[] = {item::moment, item::shear, item::depth, item::cover, item::web, item::flange, item::slab,
                         item::steel_compr, item::steel_tension, item::modular_ratio};
    for (std::size_t i = 0; i < std::size(items); ++i) {
        const float v = r.get(items[i]);
        const float shown = items[i] == item::moment ? moment_shown(v, units) : items[i] == item::shear ? force_shown(v, units) : v;
        e.data[i + 1] = trimmed(free_format(shown));
    }
    for (std::size_t i = 0; i < result_table.size(); ++i) {
        const std::string_view pic = picture_in(result_table[i], units);
        e.results[i] = trimmed(picture(pic.substr(pic.find('#')), figure_in(result_table[i], s, units)));
    }
    return e;
}

Booklet::Booklet(std::FILE* out, Paper paper, std::string table_name, std::string heading)
    : book_(out),
      paper_(paper),
      table_name_(std::move(table_name)),
      heading_(std::move(heading)),
      summary_(paper_size(paper).height, paper_size(paper).width)
{
    book_.set_title(heading_.empty() ? table_name_ : heading_);
}

void Booklet::start_summary_page()
{
    const PaperSize portrait = paper_size(paper_);
    // Landscape: the grid's 155 columns need the long side.
    summary_ = PdfPage(portrait.height, portrait.width);
    const float left = L.margin;
    draw_page_heading(summary_, left, portrait.height - 2.0f * L.margin, heading_);
    float y = L.margin + summary::heading_drop;
    summary_.text(left, y, Font::helvetica_bold, summary::heading_size, "RIEPILOGO");
    y += summary::name_drop;
    summary_.text(left, y, Font::helvetica, 8.0f, utf8_to_windows_1252(table_name_));
    y += summary::grid_drop;
    // The column names, two words on two lines, and their units.
    for (int line = 0; line < 3; ++line) {
        for (int c = 0; c < static_cast<int>(summary::names.size()); ++c) {
            std::string text;
            const std::string_view name = summary::names[static_cast<std::size_t>(c)];
            const std::size_t blank = name.find(' ');
            const bool split = c > 0 && blank != std::string_view::npos;
            if (line == 0) text = std::string(split ? name.substr(0, blank) : name);
            if (line == 1 && split) text = std::string(name.substr(blank + 1));
            if (line == 2) text = std::string((units_ == UnitSystem::si ? summary::si_units : summary::units)[static_cast<std::size_t>(c)]);
            if (text.empty()) continue;
            if (c == 0) {
                summary_.text(left, y, Font::courier, text_size_, text);
            } else {
                figure_at(summary_, left, c, y, text, text_size_);
            }
        }
        if (verifying_ && line == 0) {
            figure_at(summary_, left, summary::columns + 1, y, "UTILIZZO", text_size_);
            summary_.text(slot_x(left, summary::columns + 2, text_size_), y, Font::courier, text_size_, "ESITO");
        }
        y += summary::leading;
    }
    const float right = verifying_ ? slot_x(left, summary::columns + 2, text_size_) + char_width(text_size_) * summary::verdict_width
                                   : slot_x(left, summary::columns + 1, text_size_);
    summary_.line(left, y - summary::leading + summary::after_names, right, y - summary::leading + summary::after_names,
                  summary::rule_width);
    line_y_ = y + summary::after_names;

    summary_started_ = true;
}

void Booklet::add_to_summary(const SummaryEntry& e)
{
    // One line, or two where a figure needs it.
    bool two = false;
    for (const std::string& d : e.data) two = two || d.size() > static_cast<std::size_t>(summary::figure_width);
    for (const std::string& r : e.results) two = two || r.size() > static_cast<std::size_t>(summary::figure_width);
    const float needed = summary::leading * ((two ? 2.0f : 1.0f) + (e.methods.empty() ? 0.0f : 1.0f));
    const float bottom = paper_size(paper_).width - L.margin - summary::bottom_room;
    if (!summary_started_ || line_y_ + needed > bottom) {
        if (summary_started_) book_.add(summary_, 0);
        start_summary_page();
    }
    const float left = L.margin;
    // The identifier and its mark within its slot, cut where they would
    // run into the moment.
    constexpr std::size_t room = summary::identifier_width - 1;
    std::string identifier = e.data[0] + e.mark;
    if (identifier.size() > room) identifier = e.data[0].substr(0, room - 3 - e.mark.size()) + "..." + e.mark;
    summary_.text(left, line_y_, Font::courier, text_size_, identifier);
    for (std::size_t i = 1; i < e.data.size(); ++i) {
        const auto [first, second] = in_two_lines(e.data[i], summary::figure_width);
        figure_at(summary_, left, static_cast<int>(i), line_y_, first, text_size_);
        if (!second.empty()) figure_at(summary_, left, static_cast<int>(i), line_y_ + summary::leading, second, text_size_);
    }
    if (!e.note.empty()) {
        // Across the results' slots, cut where it would not fit.
        const std::size_t room = static_cast<std::size_t>(summary::slot_width * 6 - 1);
        std::string note = e.note;
        if (note.size() > room) note = note.substr(0, room - 3) + "...";
        summary_.text(slot_x(left, 11, text_size_), line_y_, Font::courier, text_size_, note);
    } else {
        for (std::size_t i = 0; i < e.results.size(); ++i) {
            const auto [first, second] = in_two_lines(e.results[i], summary::figure_width);
            figure_at(summary_, left, static_cast<int>(11 + i), line_y_, first, text_size_);
            if (!second.empty()) figure_at(summary_, left, static_cast<int>(11 + i), line_y_ + summary::leading, second, text_size_);
        }
        if (verifying_) {
            figure_at(summary_, left, summary::columns + 1, line_y_, e.utilisation, text_size_);
            summary_.text(slot_x(left, summary::columns + 2, text_size_), line_y_, Font::courier, text_size_, e.verdict);
        }
    }
    if (!e.methods.empty()) {
        summary_.text(slot_x(left, 1, text_size_), line_y_ + needed - summary::leading, Font::courier, text_size_, e.methods);
    }
    line_y_ += needed;
}

void Booklet::set_verification(bool verifying)
{
    verifying_ = verifying;
    if (!verifying) return;
    // Two more columns: the grid is made smaller where the paper's long
    // side would not hold it.
    const int characters = summary::identifier_width + summary::columns * summary::slot_width + summary::slot_width
                           + summary::verdict_width;
    const float width = paper_size(paper_).height - 2.0f * L.margin;
    const float fits = width / PdfPage::courier_width(1.0f, static_cast<std::size_t>(characters));
    text_size_ = std::min(summary::text_size, static_cast<float>(static_cast<int>(fits * 100.0f)) / 100.0f);
}

void Booklet::add_checked(const CaseRecord& record, const StressResults& results, const Assessment& assessment)
{
    any_hogging_ = any_hogging_ || hogging(record);
    SummaryEntry entry = summary_entry(record, results, units_);
    if (verifying_) {
        ++judged_;
        if (assessment.judgement) {
            const Judgement& j = *assessment.judgement;
            entry.verdict = short_verdict(j);
            if (is_valid(j.utilisation)) entry.utilisation = j.utilisation > 99.0f ? ">99" : two_decimals(j.utilisation);
            // A check left incomplete is no beam verified.
            not_verified_ += j.verdict == Judgement::Verdict::not_verified || j.verdict == Judgement::Verdict::incomplete ? 1 : 0;
            shear_reinforced_ += j.verdict == Judgement::Verdict::shear_reinforcement ? 1 : 0;
            not_assessable_ += j.verdict == Judgement::Verdict::not_assessable ? 1 : 0;
            if (assessment.combined()) {
                entry.methods = assessment.applied + ":";
                for (const MethodPart& part : assessment.parts) {
                    const float u = part.judgement ? part.judgement->utilisation : std::numeric_limits<float>::quiet_NaN();
                    entry.methods += (&part == &assessment.parts.front() ? " " : ", ") + std::string(method_name(part.method)) + " U="
                                     + (is_valid(u) ? (u > 99.0f ? std::string(">99") : two_decimals(u)) : part.missing.empty() ? "n.d." : part.missing);
                }
            }
        }
        // One method and materials for every beam, or none shared.
        if (judged_ == 1) shared_applied_ = assessment.applied;
        else if (shared_applied_ != assessment.applied) shared_applied_.clear();
    }
    add_to_summary(entry);
    for (const PdfPage& page : lay_out_pages(record, results, heading_, paper_, verifying_ ? &assessment : nullptr, units_, foot_)) {
        book_.add(page, 1);
    }
}

void Booklet::add_refused(const SummaryEntry& entry)
{
    if (verifying_) ++refused_;
    add_to_summary(entry);
}

bool Booklet::finish()
{
    // A table of no rows still has its summary's page.
    if (!summary_started_) start_summary_page();
    if (any_hogging_) {
        const float bottom = paper_size(paper_).width - L.margin - summary::bottom_room;
        if (line_y_ + summary::leading > bottom) {
            book_.add(summary_, 0);
            start_summary_page();
        }
        line_y_ += summary::leading;
        summary_.text(L.margin, line_y_, Font::courier, text_size_, "* momento negativo: lembo inferiore compresso");
    }
    if (verifying_) {
        std::vector<std::string> lines;
        if (!shared_applied_.empty()) lines.push_back("Verifica per tutte le travi: " + shared_applied_);
        // Every row counted: a refused one is no beam verified either.
        const std::string refused = refused_ > 0 ? ", " + counted(refused_, "rifiutata,", "rifiutate,") : std::string();
        lines.push_back(counted(not_verified_, "trave non verificata", "travi non verificate") + refused + " su "
                        + std::to_string(judged_ + refused_));
        lines.push_back(counted(shear_reinforced_, "con armatura a taglio", "con armatura a taglio"));
        if (not_assessable_ > 0) lines.push_back(counted(not_assessable_, "non valutabile", "non valutabili"));
        line_y_ += summary::leading;
        for (const std::string& text : lines) {
            const float bottom = paper_size(paper_).width - L.margin - summary::bottom_room;
            if (line_y_ + summary::leading > bottom) {
                book_.add(summary_, 0);
                start_summary_page();
            }
            line_y_ += summary::leading;
            summary_.text(L.margin, line_y_, Font::courier, text_size_, text);
        }
    }
    // The line the designer signs, under the counts.
    const float bottom = paper_size(paper_).width - L.margin - summary::bottom_room;
    if (line_y_ + 3.0f * summary::leading > bottom) {
        book_.add(summary_, 0);
        start_summary_page();
    }
    line_y_ += 3.0f * summary::leading;
    summary_.text(L.margin, line_y_, Font::courier, text_size_, "Il progettista: ______________");
    book_.add(summary_, 0);
    // Last, what the code asks of a calculation made with software.
    book_.add(lay_out_software_page(paper_, heading_), 2);
    return book_.finish([this](PdfPage& foot, std::size_t number, std::size_t total) {
        foot.text(L.margin, foot.height() - L.margin + L.foot.drop, Font::helvetica, L.foot.size, foot_.text(number, total));
    });
}

}  // namespace tbeam
