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

// The summary's grid, in Courier: the identifier, eleven columns of data,
// six of results, and where a verification is asked UTILIZZO, ESITO and
// METODO; each column as wide as its widest figure or heading on the page,
// one blank between columns, so that no figure is ever cut; the text made
// smaller where the paper's long side would not hold the grid.
namespace summary {
constexpr float text_size = 7.0f;
constexpr float leading = 8.5f;
constexpr std::size_t identifier_room = 24;  // an identifier longer than this (refused) is cut
// A figure is at most 13 characters ("-1.234567E+30"): a refused row's
// cell longer than this is a text, and is cut.
constexpr std::size_t cell_room = 14;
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

// The columns by place: the identifier, the data, the results, then the
// verification's.
constexpr std::size_t first_result = data_names.size();
constexpr std::size_t utilisation = first_result + result_table.size();
constexpr std::size_t verdict = utilisation + 1;
constexpr std::size_t method = verdict + 1;
constexpr std::size_t all_columns = method + 1;
constexpr std::array<std::string_view, 3> verification_names{"UTILIZZO", "ESITO", "METODO"};

// A column's heading in its three lines: a name of two words on two, then
// the unit.
std::array<std::string_view, 3> heading_lines(std::size_t c, UnitSystem system)
{
    if (c >= utilisation) return {verification_names[c - utilisation], {}, {}};
    const std::string_view name = names[c];
    const std::size_t blank = name.find(' ');
    const bool split = c > 0 && blank != std::string_view::npos;
    const std::string_view unit = (system == UnitSystem::si ? si_units : units)[c];
    if (!split) return {name, {}, unit};
    return {name.substr(0, blank), name.substr(blank + 1), unit};
}
}  // namespace summary

float char_width(float size) { return PdfPage::courier_width(size, 1); }

// A text in `room` characters, cut with "..." past that.
std::string cut_to_room(std::string text, std::size_t room)
{
    if (text.size() > room) text = text.substr(0, room > 3 ? room - 3 : 0) + "...";
    return text;
}

// An entry's text in column `c`; the identifier with its mark, cut only
// past its room.
std::string cell_of(const SummaryEntry& e, std::size_t c)
{
    if (c == 0) {
        std::string identifier = e.data[0] + e.mark;
        constexpr std::size_t room = summary::identifier_room;
        if (identifier.size() > room) identifier = e.data[0].substr(0, room - 3 - e.mark.size()) + "..." + e.mark;
        return identifier;
    }
    if (c < summary::first_result) return cut_to_room(e.data[c], summary::cell_room);
    if (!e.note.empty() && c < summary::utilisation) return {};  // the note stands there
    if (c < summary::utilisation) return e.results[c - summary::first_result];
    if (c == summary::utilisation) return e.utilisation;
    if (c == summary::verdict) return e.verdict;
    return e.method;
}

// Whether column `c` is written from its left (text) or to its right
// (figures).
bool left_aligned(std::size_t c) { return c == 0 || c >= summary::verdict; }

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

namespace {

// Where the first line of entries stands on a summary page.
constexpr float first_entry_y()
{
    return L.margin + summary::heading_drop + summary::name_drop + summary::grid_drop + 3.0f * summary::leading
           + summary::after_names;
}

}  // namespace

void Booklet::add_to_summary(const SummaryEntry& e)
{
    // A line, and one more for several methods' figures.
    const float needed = summary::leading * (e.methods.empty() ? 1.0f : 2.0f);
    const float bottom = paper_size(paper_).width - L.margin - summary::bottom_room;
    if (!summary_started_) {
        summary_started_ = true;
        line_y_ = first_entry_y();
    }
    if (line_y_ + needed > bottom && !pending_.empty()) {
        lay_out_summary_page();
        book_.add(summary_, 0);
        line_y_ = first_entry_y();
    }
    pending_.push_back(e);
    line_y_ += needed;
}

void Booklet::lay_out_summary_page()
{
    const PaperSize portrait = paper_size(paper_);
    // Landscape: the grid needs the long side.
    summary_ = PdfPage(portrait.height, portrait.width);
    const float left = L.margin;
    const float width = portrait.height - 2.0f * L.margin;
    draw_page_heading(summary_, left, width, heading_);
    float y = L.margin + summary::heading_drop;
    summary_.text(left, y, Font::helvetica_bold, summary::heading_size, "RIEPILOGO");
    y += summary::name_drop;
    summary_.text(left, y, Font::helvetica, 8.0f, utf8_to_windows_1252(table_name_));
    y += summary::grid_drop;

    // Each column as wide as its widest heading line or entry on this page.
    const std::size_t columns = verifying_ ? summary::all_columns : summary::utilisation;
    std::array<std::size_t, summary::all_columns> wide{};
    for (std::size_t c = 0; c < columns; ++c) {
        for (const std::string_view line : summary::heading_lines(c, units_)) wide[c] = std::max(wide[c], line.size());
        for (const SummaryEntry& e : pending_) wide[c] = std::max(wide[c], cell_of(e, c).size());
    }
    std::array<std::size_t, summary::all_columns + 1> at{};  // each column's first character
    for (std::size_t c = 0; c < columns; ++c) at[c + 1] = at[c] + wide[c] + 1;
    const std::size_t characters = at[columns] - 1;
    // Made smaller, to the hundredth of a point, where the long side would not hold it.
    const float fits = width / PdfPage::courier_width(1.0f, characters);
    const float size = std::min(summary::text_size, static_cast<float>(static_cast<int>(fits * 100.0f)) / 100.0f);
    text_size_ = size;
    auto write = [&](std::size_t c, float line_y, const std::string& text) {
        if (text.empty()) return;
        const float x = left + char_width(size) * static_cast<float>(left_aligned(c) ? at[c] : at[c] + wide[c] - text.size());
        summary_.text(x, line_y, Font::courier, size, text);
    };
    for (std::size_t line = 0; line < 3; ++line) {
        for (std::size_t c = 0; c < columns; ++c) write(c, y, std::string(summary::heading_lines(c, units_)[line]));
        y += summary::leading;
    }
    const float rule = y - summary::leading + summary::after_names;
    summary_.line(left, rule, left + char_width(size) * static_cast<float>(characters), rule, summary::rule_width);
    y += summary::after_names;

    for (const SummaryEntry& e : pending_) {
        for (std::size_t c = 0; c < columns; ++c) write(c, y, cell_of(e, c));
        if (!e.note.empty()) {
            // Across the results' columns, cut where it would not fit.
            const std::size_t room = at[summary::utilisation] - at[summary::first_result] - 1;
            summary_.text(left + char_width(size) * static_cast<float>(at[summary::first_result]), y, Font::courier, size,
                          cut_to_room(e.note, room));
        }
        if (!e.methods.empty()) {
            y += summary::leading;
            summary_.text(left + char_width(size) * static_cast<float>(at[1]), y, Font::courier, size, e.methods);
        }
        y += summary::leading;
    }
    pending_.clear();
    line_y_ = y;
}

void Booklet::set_verification(bool verifying) { verifying_ = verifying; }

void Booklet::add_checked(const CaseRecord& record, const StressResults& results, const Assessment& assessment)
{
    any_hogging_ = any_hogging_ || hogging(record);
    SummaryEntry entry = summary_entry(record, results, units_);
    if (verifying_) {
        ++judged_;
        if (assessment.judgement) {
            const Judgement& j = *assessment.judgement;
            entry.verdict = short_verdict(j);
            entry.method = assessment.applied;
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
    if (!verifying_) return add_to_summary(entry);
    ++refused_;
    SummaryEntry refused = entry;
    refused.verdict = "RIFIUTATA";
    add_to_summary(refused);
}

bool Booklet::finish()
{
    // The last page of entries (a table of no rows still has its page).
    lay_out_summary_page();
    const float bottom = paper_size(paper_).width - L.margin - summary::bottom_room;
    // The lines after the entries, each on the page while it has room.
    auto room_for = [&](float height) {
        if (line_y_ + height <= bottom) return;
        book_.add(summary_, 0);
        lay_out_summary_page();
    };
    if (any_hogging_) {
        room_for(summary::leading);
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
            room_for(summary::leading);
            line_y_ += summary::leading;
            summary_.text(L.margin, line_y_, Font::courier, text_size_, text);
        }
    }
    // The line the designer signs, under the counts.
    room_for(3.0f * summary::leading);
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
