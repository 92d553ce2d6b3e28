// The drawing on the page, read back from its content stream and checked
// against the layout's names: the section to one scale, the stress
// diagram's zero line, the neutral axis at X, the labels at their depths in
// order and never on top of one another; and the writer's own rules.
#include "page_content.h"
#include "cantilever_case.h"
#include "report/page_layout.h"
#include "report/pdf_writer.h"
#include "format/print_format.h"
#include "report/report_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tbeam {
namespace {

using testing::PageContent;
using testing::read_page;
using testing::inflated;

constexpr const PageLayout& L = page_layout;
constexpr float a4_width = 595.28f;
constexpr float text_width = a4_width - 2 * L.margin;
// The page is written to the hundredth of a point, and the scale read back
// from it: positions agree to a few hundredths.
constexpr float near = 0.05f;

CaseRecord case_with_cover(float cover, float compression_steel = 1)
{
    CaseRecord r;
    r.set_identifier("T1");
    const float values[] = {30000, 18, cover, 10, 40, 4, compression_steel, 3, 900};
    for (int i = 0; i <= item::shear; ++i) r.set(i, values[i]);
    return r;
}

// The section's top fibre and scale, from the outline as drawn: its first
// corner is on the top fibre, its third at the slab's depth.
struct Frame {
    float top;
    float scale;
    float y_at(float depth) const { return top + depth * scale; }
};

Frame frame_of(const PageContent& page, const CaseRecord& r)
{
    for (const auto& path : page.paths) {
        if (path.paint == "b" && path.points.size() >= 3) {
            const float top = path.points[0].second;
            return {top, (path.points[2].second - top) / r.get(item::slab)};
        }
    }
    ADD_FAILURE() << "no outline";
    return {0, 0};
}

float labels_x() { return L.margin + L.labels_column(text_width); }

// The stress diagram's zero line: the one straight stroke on its axis,
// from its upper end to its lower.
std::vector<std::pair<std::pair<float, float>, std::pair<float, float>>> zero_lines(const PageContent& page)
{
    const float axis_x = L.margin + L.diagram_axis(text_width);
    std::vector<std::pair<std::pair<float, float>, std::pair<float, float>>> found;
    for (const auto& path : page.paths) {
        if (path.paint == "S" && !path.dashed && path.points.size() == 2 && std::abs(path.points[0].first - axis_x) < near
            && std::abs(path.points[1].first - axis_x) < near) {
            found.emplace_back(path.points[0], path.points[1]);
        }
    }
    return found;
}

TEST(PageDrawing, TheNeutralAxisAndTheDiagramsZeroLineStandWhereTheLayoutAndTheScalePutThem)
{
    const CaseRecord r = case_with_cover(2);
    const StressResults s = check(r);
    const PageContent page = read_page(build_page(r, s, {}, Paper::a4));
    const Frame f = frame_of(page, r);
    ASSERT_GT(f.scale, 0);

    // The web's bottom corner is at h + h' on the same scale.
    const auto& outline = page.paths[0].points;
    EXPECT_NEAR(outline[4].second, f.y_at(r.get(item::depth) + r.get(item::cover)), near);

    // Dashed at X across the section and the diagram, in two pieces that
    // leave the steel's labels free, up to the figures' column.
    std::vector<testing::PagePath> dashes;
    for (const auto& path : page.paths) {
        if (path.dashed) dashes.push_back(path);
    }
    ASSERT_EQ(dashes.size(), 2u);
    for (const auto& dash : dashes) {
        EXPECT_NEAR(dash.points[0].second, f.y_at(s.x), near);
        EXPECT_NEAR(dash.points[1].second, f.y_at(s.x), near);
    }
    EXPECT_NEAR(dashes[1].points[1].first, labels_x() - L.drawing.axis_before_labels, near);

    // The diagram's zero line, from the top fibre down to the tension steel.
    const auto zero = zero_lines(page);
    ASSERT_EQ(zero.size(), 1u);
    EXPECT_NEAR(zero[0].first.second, f.y_at(0), near);
    EXPECT_NEAR(zero[0].second.second, f.y_at(r.get(item::depth)), near);
}

// The worked cantilever: drawn as it stands, flange on top, but bent the
// other way: the neutral axis X above the bottom edge, the diagram from
// the bottom edge up to the top steel, the figures in that order, the
// total height dimensioned and the rule said under the drawing.
TEST(PageDrawing, ANegativeMomentIsDrawnWithTheBottomEdgeCompressed)
{
    const CaseRecord r = testing::cantilever();
    const StressResults s = check(r);
    const PageContent page = read_page(build_page(r, s, {}, Paper::a4));
    const Frame f = frame_of(page, r);
    ASSERT_GT(f.scale, 0);
    const float bottom = f.y_at(31);  // H = h + h'
    EXPECT_NEAR(page.paths[0].points[4].second, bottom, near) << "the web's bottom corner";

    // X = 8.915 cm above the bottom edge, as worked by hand.
    int dashes = 0;
    for (const auto& path : page.paths) {
        if (!path.dashed) continue;
        ++dashes;
        EXPECT_NEAR(path.points[0].second, bottom - 8.915f * f.scale, 0.1f);
    }
    EXPECT_EQ(dashes, 2);

    // The zero line from the top steel down to the bottom edge; the
    // compression (left of it) at the bottom, the tension at the top steel.
    const float axis_x = L.margin + L.diagram_axis(text_width);
    const auto zero = zero_lines(page);
    ASSERT_EQ(zero.size(), 1u);
    EXPECT_NEAR(zero[0].first.second, f.y_at(3), near);
    EXPECT_NEAR(zero[0].second.second, bottom, near);
    const testing::PagePath* diagram = nullptr;
    for (const auto& path : page.paths) {
        if (path.paint == "b" && std::abs(path.points[0].first - axis_x) < near) diagram = &path;
    }
    ASSERT_NE(diagram, nullptr);
    EXPECT_NEAR(diagram->points[1].second, bottom, near);
    EXPECT_LT(diagram->points[1].first, axis_x) << "compression at the bottom edge";
    EXPECT_NEAR(diagram->points[2].second, f.y_at(3), near);
    EXPECT_GT(diagram->points[2].first, axis_x) << "tension at the top steel";

    std::vector<std::string> labels;
    for (const auto& t : page.texts_at(labels_x())) labels.push_back(t.text.substr(0, 10));
    EXPECT_EQ(labels, (std::vector<std::string>{"SIGMA Af' ", "X =  8.9 c", "SIGMA Af  ", "SIGMA cls "}));
    EXPECT_NE(page.text_starting("H = 31"), nullptr);
    // Af' (the first steel of each table) is named the steel in tension.
    std::vector<std::string> steels;
    for (const auto& t : page.texts) {
        if (t.text.starts_with("Acciaio")) steels.push_back(t.text);
    }
    EXPECT_EQ(steels, (std::vector<std::string>{"Acciaio teso", "Acciaio compresso", "Acciaio teso", "Acciaio compresso"}));
    EXPECT_NE(page.text_starting("Momento negativo: lembo inferiore compresso \\(anima di larghezza b\\), Af' tesa, Af "
                                 "compressa; H = h + h' = 31 cm \\(copriferri uguali\\)."),
              nullptr);
}

// With no top steel nothing is drawn, and the page says why.
TEST(PageDrawing, ANegativeMomentWithoutTopSteelSaysSoInPlaceOfTheDrawing)
{
    CaseRecord r = case_with_cover(2, 0);
    r.set(item::moment, -30000);
    const PageContent page = read_page(build_page(r, check(r), {}, Paper::a4));
    EXPECT_EQ(page.text_starting("SEZIONE"), nullptr);
    EXPECT_NE(page.text_starting("Momento negativo senza armatura superiore"), nullptr);
}

// No text of the page overlaps another, nor does a line of the drawing
// cross a text, over sections that crowd the page each in its own way: by
// the boxes and segments the writer placed.
struct CrowdedCase {
    std::string name;
    std::vector<float> section;  // Mf (kg*cm), h, h', b, B, d, Af', Af, T
    int denominator;             // the scale it is drawn at
    friend void PrintTo(const CrowdedCase& c, std::ostream* os) { *os << c.name; }
};

class CrowdedPage : public ::testing::TestWithParam<CrowdedCase> {};

bool overlap(const TextBox& a, const TextBox& b)
{
    constexpr float touch = 0.01f;  // the page's own rounding
    return a.left < b.right - touch && b.left < a.right - touch && a.top < b.bottom - touch && b.top < a.bottom - touch;
}

// Whether a segment passes through a box's inside (Liang-Barsky).
bool crosses(const Segment& s, const TextBox& box)
{
    constexpr float touch = 0.01f;
    const float left = box.left + touch, right = box.right - touch, top = box.top + touch, bottom = box.bottom - touch;
    float t0 = 0, t1 = 1;
    const float dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    for (const auto& [p, q] : {std::pair{-dx, s.x1 - left}, std::pair{dx, right - s.x1}, std::pair{-dy, s.y1 - top},
                               std::pair{dy, bottom - s.y1}}) {
        if (p == 0) {
            if (q < 0) return false;
            continue;
        }
        const float t = q / p;
        if (p < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

void check_page(const std::vector<PdfPage>& pages, int denominator);

TEST_P(CrowdedPage, NoTextOverlapsATextOrALine)
{
    CaseRecord r;
    r.set_identifier("T12");
    r.set_print_title("Trave di bordo del solaio di copertura, lato nord, campata P12-P13");
    for (int i = 0; i <= item::shear; ++i) r.set(i, GetParam().section[static_cast<std::size_t>(i)]);
    // With a verification's block too, which moves the drawing down: one
    // method's, and the longest, every NTC check (the ultimate limit
    // state's lines among them) on the design loads of a real beam.
    DesignActions loads;
    loads.moment = 1.5e6f;
    loads.shear = 12000;
    loads.stirrup_area = 1.005f;
    loads.stirrup_spacing = 20;
    r.set_design_actions(loads);
    const StressResults results = check(r);
    const Assessment verification = assess({"TA", "Rck250", "FeB44k"}, results);
    const Assessment every_check = assess({"NTC", "C25/30", "B450C"}, r, results);
    ASSERT_TRUE(every_check.judgement) << every_check.reason;
    for (const Assessment* assessment : {static_cast<const Assessment*>(nullptr), &verification, &every_check}) {
        SCOPED_TRACE(assessment == nullptr ? "no verification" : assessment->applied);
        // The block takes room from the drawing, which may then be smaller.
        check_page(lay_out_pages(r, results, "Edificio scolastico - ing. Rossi", Paper::a4, assessment),
                   assessment == nullptr ? GetParam().denominator : 0);
    }
}

void check_no_overlap(const PdfPage& page);

// Every vertical dimension's figure (h', d, h, H, each from the top fibre
// down to its depth, which the figure says) beside its own line: along it
// within its ends, or across the page level with some of it; never past
// an end, where it would seem to measure something else, but at the last
// scale, 1:500, where no room may be left for figures across.
void check_figures_beside_their_lines(const PdfPage& page)
{
    const PageContent content = read_page(page.document());
    const auto* scale = content.text_starting("scala 1:");
    if (scale == nullptr) return;  // not drawn on this page
    const float points_a_cm = points_per_cm / std::stof(scale->text.substr(8));
    float top = std::numeric_limits<float>::infinity();
    for (const auto& path : content.paths) {
        if (path.paint != "b") continue;
        for (const auto& point : path.points) top = std::min(top, point.second);
        break;  // the outline, the first filled one
    }
    int figures = 0;
    for (const testing::PageText& t : content.texts) {
        const std::size_t equals = t.text.find(" = ");
        if (t.font != "/F1" || t.size != L.drawing.dimension_size || equals == std::string::npos) continue;
        const std::string symbol = t.text.substr(0, equals);
        if (symbol != "h'" && symbol != "d" && symbol != "h" && symbol != "H") continue;
        ++figures;
        const float end = top + std::stof(t.text.substr(equals + 3)) * points_a_cm;
        const float length = PdfPage::courier_width(t.size, t.text.size());
        if (t.upwards) {
            EXPECT_GE(t.y - length, top - 0.5f) << t.text << " along its line, from its top";
            if (scale->text != "scala 1:500") {
                EXPECT_LE(t.y, end + 0.5f) << t.text << " along its line, to its end";
            }
        } else {
            EXPECT_LE(t.y - t.size, end) << t.text << " across, level with its line";
            EXPECT_GE(t.y, top + t.size / 3 - 0.01f) << t.text << " across, level with its line";
        }
    }
    EXPECT_GE(figures, 1);
}

// Drawn on one of the pages (at the scale given, unless 0), each page
// free of overlaps and with its dimensions' figures beside their lines.
void check_page(const std::vector<PdfPage>& pages, int denominator)
{
    const TextBox* scale = nullptr;
    for (const PdfPage& page : pages) {
        for (const TextBox& t : page.text_boxes()) {
            if (t.text.starts_with("scala")) scale = &t;
        }
        check_no_overlap(page);
        check_figures_beside_their_lines(page);
    }
    ASSERT_NE(scale, nullptr) << "drawn";
    if (denominator != 0) {
        EXPECT_EQ(scale->text, "scala 1:" + std::to_string(denominator));
    }
}

void check_no_overlap(const PdfPage& page)
{
    const auto& texts = page.text_boxes();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            EXPECT_FALSE(overlap(texts[i], texts[j])) << "'" << texts[i].text << "' and '" << texts[j].text << "'";
        }
        for (const Segment& s : page.segments()) {
            EXPECT_FALSE(crosses(s, texts[i])) << "'" << texts[i].text << "' crossed by " << s.x1 << "," << s.y1 << " - "
                                                << s.x2 << "," << s.y2;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    PageDrawing, CrowdedPage,
    ::testing::Values(
        // A thin cover and a thick slab at 1:20: the cover's figure once
        // stood over the heading.
        CrowdedCase{"ThinCoverThickSlab", {200000, 46, 3.5f, 30, 100, 12, 4, 10, 5000}, 20},
        // At 1:5 its d and h' figures, across, would leave it no room.
        CrowdedCase{"TheTypicalBeam", {30000, 18, 2, 10, 40, 4, 1, 3, 900}, 10},
        CrowdedCase{"TheLargestScale", {500, 8, 1, 4, 12, 2, 0.5f, 1, 100}, 2},
        CrowdedCase{"TheSmallestScale", {4.5e8f, 400, 8, 60, 3000, 25, 200, 900, 1.5e6f}, 500},
        CrowdedCase{"AWideThinFlange", {2.5e6f, 60, 3, 8, 250, 5, 4, 30, 12000}, 50},
        CrowdedCase{"NarrowFlangeAtASmallScale", {5e6f, 300, 4, 10, 10, 0.5f, 2, 40, 50000}, 25},
        CrowdedCase{"ANegativeMoment", {-42000, 28, 3, 25, 25, 4, 6.16f, 3.08f, 1500}, 5},
        // Rectangles (no slab), with and without top steel, and turned over.
        CrowdedCase{"ARectangleWithoutTopSteel", {125000, 36, 0, 30, 30, 0, 0, 12.06f, 3200}, 5},
        CrowdedCase{"ARectangleWithTopSteel", {125000, 36, 3, 30, 30, 0, 4.62f, 12.06f, 3200}, 5},
        CrowdedCase{"ARectangleTurnedOver", {-42000, 28, 3, 25, 25, 0, 6.16f, 3.08f, 1500}, 5},
        // Narrow: the short dimensions' figures stand across, at the left.
        CrowdedCase{"ANarrowDeepTee", {30000, 60, 2, 20, 60, 4, 1, 3, 900}, 10}),
    [](const auto& info) { return info.param.name; });

// A section no scale fits says so under the heading where its drawing
// would be, and a negative moment's note comes under that: the note once
// stood on the heading itself.
TEST(PageDrawing, ASectionTooLargeForEveryScaleSaysSoUnderItsHeading)
{
    for (const float moment : {30000.0f, -30000.0f}) {
        SCOPED_TRACE(moment);
        CaseRecord r = case_with_cover(2);
        r.set(item::flange, 20000);
        r.set(item::moment, moment);
        const std::vector<PdfPage> pages = lay_out_pages(r, check(r), {}, Paper::a4);
        ASSERT_EQ(pages.size(), 1u) << "no page of its own for a drawing that fits none";
        const PdfPage& laid_out = pages.front();
        check_no_overlap(laid_out);
        const PageContent page = read_page(laid_out.document());
        EXPECT_EQ(page.text_starting("scala"), nullptr);
        const auto* heading = page.text_starting("SEZIONE");
        const auto* note = page.text_starting("sezione troppo grande per il disegno");
        ASSERT_NE(heading, nullptr);
        ASSERT_NE(note, nullptr);
        EXPECT_NEAR(note->x, heading->x, near);
        EXPECT_NEAR(note->y, heading->y + L.drawing.after_heading, near);
        const auto* hogging = page.text_starting("Momento negativo:");
        if (moment > 0) {
            EXPECT_EQ(hogging, nullptr);
        } else {
            ASSERT_NE(hogging, nullptr);
            EXPECT_NEAR(hogging->y, note->y + L.drawing.note_leading, near);
        }
    }
}

// Under each steel's label at the section, its state by its stress: the
// top steel is in tension where the neutral axis lies above it (X = 5.49
// above a cover of 6 cm) and under a negative moment.
struct SteelStateCase {
    std::string name;
    CaseRecord record;
    std::vector<std::string> labels;  // top to bottom, each label then its state
    friend void PrintTo(const SteelStateCase& c, std::ostream* os) { *os << c.name; }
};

class SteelState : public ::testing::TestWithParam<SteelStateCase> {};

TEST_P(SteelState, StandsUnderEachSteelsLabel)
{
    const CaseRecord& r = GetParam().record;
    for (const PdfPage& each : lay_out_pages(r, check(r), {}, Paper::a4)) check_no_overlap(each);
    const PageContent page = read_page(build_page(r, check(r), {}, Paper::a4));
    const auto* first = page.text_starting("Af' = ");
    ASSERT_NE(first, nullptr);
    std::vector<std::string> labels;
    for (const auto& t : page.texts_at(first->x)) labels.push_back(t.text);
    EXPECT_EQ(labels, GetParam().labels);
    const auto column = page.texts_at(first->x);
    for (std::size_t i = 1; i < column.size(); i += 2) {
        EXPECT_NEAR(column[i].y, column[i - 1].y + L.drawing.steel_label_size + L.drawing.steel_state_gap, near) << column[i].text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    PageDrawing, SteelState,
    ::testing::Values(SteelStateCase{"TopSteelCompressed", case_with_cover(2), {"Af' = 1 cm2", "compressa", "Af = 3 cm2", "tesa"}},
                      SteelStateCase{"TopSteelBelowTheAxisInTension", case_with_cover(6), {"Af' = 1 cm2", "tesa", "Af = 3 cm2", "tesa"}},
                      SteelStateCase{"ANegativeMoment",
                                     testing::cantilever(),
                                     {"Af' = 6.16 cm2", "tesa", "Af = 3.08 cm2", "compressa"}}),
    [](const auto& info) { return info.param.name; });

// The diagram names the edge's stress beyond the compressed edge, over
// the compression's side of its zero line (above the top fibre; under a
// negative moment, below the bottom edge), and its note says what it plots.
TEST(PageDrawing, TheDiagramNamesWhatItPlots)
{
    const float axis_x = L.margin + L.diagram_axis(text_width);
    for (const bool negative : {false, true}) {
        SCOPED_TRACE(negative);
        const CaseRecord r = negative ? testing::cantilever() : case_with_cover(2);
        const PageContent page = read_page(build_page(r, check(r), {}, Paper::a4));
        const Frame f = frame_of(page, r);
        const auto* name = page.text_starting("sigma c");
        ASSERT_NE(name, nullptr);
        EXPECT_NEAR(name->x + PdfPage::courier_width(L.drawing.label_size, 7), axis_x, near) << "ending at the zero line";
        const float edge = f.y_at(negative ? total_height(r) : 0.0f);
        if (negative) {
            EXPECT_NEAR(name->y, edge + L.drawing.label_gap + L.drawing.label_size, near);
        } else {
            EXPECT_NEAR(name->y, edge - L.drawing.label_gap, near);
        }
        const std::string n = negative ? "10" : "15";
        EXPECT_NE(page.text_starting("Diagramma: sigma c al lembo compresso, sigma s / n alle armature \\(n = " + n + "\\)."), nullptr);
    }
}

// A figure too long for its short line stands across, left of every
// column, level with its line: d and h' of a narrow tee at 1:10, h' at the
// middle of its line and d just under it, where its own middle would have
// met h'; h, long enough, along its line.
TEST(PageDrawing, AShortDimensionsFigureStandsAcrossBesideItsLine)
{
    CaseRecord r = case_with_cover(2);
    r.set(item::depth, 60);
    r.set(item::web, 20);
    r.set(item::flange, 60);
    const PageContent page = read_page(build_page(r, check(r), {}, Paper::a4));
    ASSERT_NE(page.text_starting("scala 1:10"), nullptr);
    const Frame f = frame_of(page, r);
    const auto* d = page.text_starting("d = 4");
    const auto* cover = page.text_starting("h' = 2");
    const auto* h = page.text_starting("h = 60");
    ASSERT_NE(d, nullptr);
    ASSERT_NE(cover, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->upwards) << "a figure that fits stands along its line";
    EXPECT_FALSE(cover->upwards);
    EXPECT_FALSE(d->upwards);
    const float size = L.drawing.dimension_size;
    EXPECT_NEAR(cover->y, f.y_at(1) + size / 3, near) << "at the middle of its line";
    EXPECT_NEAR(d->y, cover->y + size + L.drawing.label_clearance, near) << "just under h'";
    for (const auto* t : {cover, d}) {
        EXPECT_GE(t->y, f.y_at(0)) << t->text << ": level with its line";
        EXPECT_LE(t->y - size, f.y_at(t == d ? 4 : 2)) << t->text << ": level with its line";
        // The outermost column two spacings out from h's, and the ends of
        // its extension lines beyond it.
        EXPECT_LE(t->x + PdfPage::courier_width(size, t->text.size()),
                  h->x - 2 * L.drawing.dimension_spacing - L.drawing.extension_overrun + near)
            << t->text << ": left of every column";
    }
}

struct LabelCase {
    std::string name;
    float cover;
    std::vector<std::string> order;  // the labels' pictures, top to bottom
    friend void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }
};

class PageLabels : public ::testing::TestWithParam<LabelCase> {};

// With the compression steel close to the neutral axis the labels crowd:
// each stands on its depth unless that would touch the one above, and then
// exactly its size and the gap below it.
TEST_P(PageLabels, StandOnTheirDepthsTopToBottomNeverCloserThanTheirSizeAndGap)
{
    const CaseRecord r = case_with_cover(GetParam().cover);
    const StressResults s = check(r);
    for (const PdfPage& each : lay_out_pages(r, s, {}, Paper::a4)) check_no_overlap(each);
    const PageContent page = read_page(build_page(r, s, {}, Paper::a4));
    const Frame f = frame_of(page, r);
    const auto labels = page.texts_at(labels_x());
    ASSERT_EQ(labels.size(), GetParam().order.size());

    float previous = -1e9f;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i].text.substr(0, GetParam().order[i].size()), GetParam().order[i]) << i;
        EXPECT_FLOAT_EQ(labels[i].size, L.drawing.label_size);
        float depth = 0;  // SIGMA cls, at the top fibre
        if (labels[i].text.rfind("X =", 0) == 0) depth = s.x;
        if (labels[i].text.rfind("SIGMA Af' ", 0) == 0) depth = r.get(item::cover);
        if (labels[i].text.rfind("SIGMA Af  ", 0) == 0) depth = r.get(item::depth);
        const float own = f.y_at(depth) + L.drawing.label_size / 3;
        const float below_previous = previous + L.drawing.label_size + L.drawing.label_gap;
        EXPECT_NEAR(labels[i].y, std::max(own, below_previous), 0.02f) << labels[i].text;
        previous = labels[i].y;
    }
    // The crowded pair: the lower one was pushed down to the gap.
    bool pushed = false;
    for (std::size_t i = 1; i < labels.size(); ++i) {
        pushed = pushed || std::abs(labels[i].y - labels[i - 1].y - L.drawing.label_size - L.drawing.label_gap) < near;
    }
    EXPECT_TRUE(pushed);
}

INSTANTIATE_TEST_SUITE_P(
    ReportPage, PageLabels,
    ::testing::Values(
        // X = 5.43, just below the steel at 5 cm.
        LabelCase{"SteelJustAboveTheAxis", 5, {"SIGMA cls =", "SIGMA Af' =", "X =", "SIGMA Af  ="}},
        // X = 5.49, just above the steel at 6 cm: the steel is in tension.
        LabelCase{"SteelJustBelowTheAxis", 6, {"SIGMA cls =", "X =", "SIGMA Af' =", "SIGMA Af  ="}}),
    [](const auto& info) { return info.param.name; });

TEST(PageDrawing, TheCompressionSteelIsLabelledOnlyWhenThereIsSome)
{
    const CaseRecord with = case_with_cover(2, 1);
    const StressResults s = check(with);
    const auto labels = read_page(build_page(with, s, {}, Paper::a4)).texts_at(labels_x());
    bool found = false;
    for (const auto& t : labels) found = found || t.text == picture(result_picture::sigma_af_prime, s.sigma_af_prime);
    EXPECT_TRUE(found) << "SIGMA Af' as the screen writes it";

    const CaseRecord without = case_with_cover(2, 0);
    const auto bare = read_page(build_page(without, check(without), {}, Paper::a4)).texts_at(labels_x());
    ASSERT_EQ(bare.size(), 3u);
    for (const auto& t : bare) EXPECT_EQ(t.text.find("SIGMA Af'"), std::string::npos);
}

TEST(PageDrawing, AHopelesslyLongTitleStopsShrinkingAtTheSmallestSize)
{
    CaseRecord r = case_with_cover(2);
    r.set_print_title(std::string(400, 'W'));
    const PageContent page = read_page(build_page(r, check(r), {}, Paper::a4));
    // No blank to break it at: one line, cut.
    ASSERT_NE(page.text_starting("WWWW"), nullptr);
    EXPECT_FLOAT_EQ(page.text_starting("WWWW")->size, L.title_min_size);
    EXPECT_TRUE(page.text_starting("WWWW")->text.ends_with("...")) << page.text_starting("WWWW")->text;
}

struct ScaleCase {
    std::string name;
    float flange;       // B, cm; the web is 10 cm and the depth 18 cm
    float depth;
    int denominator;    // 0: no scale fits, no drawing
    friend void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }
};

class DrawingScale : public ::testing::TestWithParam<ScaleCase> {};

// The section at the largest round scale that fits its box, the scale
// written under it; a section no scale fits is not drawn, and the page
// says so.
TEST_P(DrawingScale, IsTheLargestRoundOneThatFits)
{
    CaseRecord r = case_with_cover(2);
    r.set(item::flange, GetParam().flange);
    r.set(item::depth, GetParam().depth);
    const StressResults s = check(r);
    for (const PdfPage& each : lay_out_pages(r, s, {}, Paper::a4)) check_no_overlap(each);
    const std::string pdf = build_page(r, s, {}, Paper::a4);
    const PageContent page = read_page(pdf);
    const int n = GetParam().denominator;
    if (n == 0) {
        EXPECT_EQ(page.text_starting("scala"), nullptr);
        EXPECT_NE(page.text_starting("sezione troppo grande per il disegno"), nullptr);
        EXPECT_TRUE(page.paths.empty());
        EXPECT_NE(page.text_starting("SIGMA cls = "), nullptr) << "the results table";
        return;
    }
    ASSERT_NE(page.text_starting("scala"), nullptr);
    EXPECT_EQ(page.text_starting("scala")->text, "scala 1:" + std::to_string(n));
    // The outline drawn at that scale: the flange's width on the page.
    const auto& outline = page.paths[0].points;
    EXPECT_NEAR(outline[1].first - outline[0].first, GetParam().flange * points_per_cm / static_cast<float>(n), near);
}

INSTANTIATE_TEST_SUITE_P(ReportPage, DrawingScale,
                         ::testing::Values(ScaleCase{"TypicalBeamAtOneToTen", 40, 18, 10},
                                           ScaleCase{"NarrowDeepBeamByItsDepth", 10, 120, 10},
                                           ScaleCase{"SmallBeamAtOneToTwo", 12, 18, 2},
                                           ScaleCase{"WideSlabStrip", 400, 18, 100},
                                           ScaleCase{"TooWideForAnyScale", 20000, 18, 0}),
                         [](const auto& info) { return info.param.name; });

// A rectangle without top steel: drawn to scale, b wide and h deep, with
// only the dimensions it has (no slab's d, no cover's h').
TEST(PageDrawing, ARectangleIsDrawnWithTheDimensionsItHas)
{
    CaseRecord r;
    const float values[] = {125000, 36, 0, 30, 30, 0, 0, 12.06f, 3200};
    for (int i = 0; i <= item::shear; ++i) r.set(i, values[i]);
    const PageContent page = read_page(build_page(r, check(r), {}, Paper::a4));
    ASSERT_NE(page.text_starting("scala 1:5"), nullptr);
    EXPECT_NE(page.text_starting("h = 36"), nullptr);
    EXPECT_NE(page.text_starting("b = 30"), nullptr);
    EXPECT_EQ(page.text_starting("d = "), nullptr);
    EXPECT_EQ(page.text_starting("h' = "), nullptr);
    // The outline, 30 by 36 cm at 1:5.
    const testing::PagePath& outline = page.paths[0];
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const auto& [x, y] : outline.points) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    const float per_cm = 72.0f / 2.54f / 5.0f;
    EXPECT_NEAR(right - left, 30 * per_cm, 0.02f);
    EXPECT_NEAR(bottom - top, 36 * per_cm, 0.02f);
}

TEST(PageDrawing, EachDimensionHasItsLineTicksAndFigure)
{
    const CaseRecord r = case_with_cover(2);
    const PageContent page = read_page(build_page(r, check(r), {}, Paper::a4));
    const Frame f = frame_of(page, r);
    for (const char* figure : {"B = 40", "b = 10"}) {
        const auto* t = page.text_starting(figure);
        ASSERT_NE(t, nullptr) << figure;
        EXPECT_FALSE(t->upwards) << figure;
    }
    // Outside the outline: B above the top fibre, b below the web.
    EXPECT_LT(page.text_starting("B = 40")->y, f.y_at(0));
    EXPECT_GT(page.text_starting("b = 10")->y, f.y_at(r.get(item::depth) + r.get(item::cover)));
    // Left of the outline: h along its line, read upwards; d and h', whose
    // lines are too short for them at 1:10, across, left of every column,
    // h' (the higher line) above d.
    const auto* h = page.text_starting("h = 18");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->upwards);
    EXPECT_LT(h->x, page.paths[0].points[0].first);
    for (const char* figure : {"d = 4", "h' = 2"}) {
        const auto* t = page.text_starting(figure);
        ASSERT_NE(t, nullptr) << figure;
        EXPECT_FALSE(t->upwards) << figure;
        EXPECT_LT(t->x + PdfPage::courier_width(L.drawing.dimension_size, t->text.size()), h->x - 2 * L.drawing.dimension_spacing)
            << figure;
    }
    EXPECT_LT(page.text_starting("h' = 2")->y, page.text_starting("d = 4")->y);
    // Every dimension line ends in two ticks at 45 degrees.
    int ticks = 0;
    for (const auto& p : page.paths) {
        if (p.paint != "S" || p.points.size() != 2) continue;
        const float dx = p.points[1].first - p.points[0].first;
        const float dy = p.points[1].second - p.points[0].second;
        if (std::abs(dx - L.drawing.tick) < near && std::abs(dy + L.drawing.tick) < near) ++ticks;
    }
    EXPECT_EQ(ticks, 10);
}

struct SteelCase {
    std::string name;
    float compression;  // Af', cm2; Af is 3
    std::vector<std::string> labels;
    float smaller_ratio;  // the compression dots' radius over the tension dots' (the larger); 0 when none
    friend void PrintTo(const SteelCase& c, std::ostream* os) { *os << c.name; }
};

class SteelLayers : public ::testing::TestWithParam<SteelCase> {};

TEST_P(SteelLayers, HaveDotsByTheirAreaAndALabel)
{
    const CaseRecord r = case_with_cover(2, GetParam().compression);
    for (const PdfPage& each : lay_out_pages(r, check(r), {}, Paper::a4)) check_no_overlap(each);
    const PageContent page = read_page(build_page(r, check(r), {}, Paper::a4));
    for (const auto& label : GetParam().labels) EXPECT_NE(page.text_starting(label), nullptr) << label;
    if (GetParam().labels.size() == 1) {
        EXPECT_EQ(page.text_starting("Af' ="), nullptr);
    }

    const auto dots = page.dots();
    const float larger = L.drawing.steel_dot_diameter / 2;
    const std::size_t layers = GetParam().smaller_ratio > 0 ? 2 : 1;
    ASSERT_EQ(dots.size(), 2 * layers);
    const Frame f = frame_of(page, r);
    for (const auto& dot : dots) {
        const bool tension = std::abs(dot.centre().second - f.y_at(r.get(item::depth))) < near;
        const float expected = tension || GetParam().smaller_ratio == 0 ? larger : larger * GetParam().smaller_ratio;
        EXPECT_NEAR(dot.radius(), expected, near);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ReportPage, SteelLayers,
    ::testing::Values(SteelCase{"LessCompressionSteel", 1, {"Af' = 1 cm2", "Af = 3 cm2"}, 0.57735f},
                      SteelCase{"EqualLayers", 3, {"Af' = 3 cm2", "Af = 3 cm2"}, 1.0f},
                      SteelCase{"NoCompressionSteel", 0, {"Af = 3 cm2"}, 0}),
    [](const auto& info) { return info.param.name; });

TEST(PdfPage, RefusesAPageWithANumberThatIsNotFinite)
{
    PdfPage good(100, 100);
    good.line(0, 0, 10, 10, 1);
    EXPECT_TRUE(good.sound());
    EXPECT_FALSE(good.document().empty());
    for (const float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()}) {
        PdfPage page(100, 100);
        page.line(0, 0, bad, 10, 1);
        EXPECT_FALSE(page.sound());
        EXPECT_EQ(page.document(), "");
    }
    PdfPage text(100, 100);
    text.text(10, 10, Font::courier, std::numeric_limits<float>::quiet_NaN(), "x");
    EXPECT_EQ(text.document(), "");
}

// Each quantity in turn over twenty-three decades either way, the rest as
// in the typical case: every page is written, with no number that is not
// finite, and whatever is drawn stays on the sheet.
TEST(PageDrawing, NoValueMakesAnImpossibleNumberOnThePage)
{
    int pages = 0;
    int drawn = 0;
    for (const int quantity : {item::moment, item::depth, item::cover, item::web, item::flange, item::slab,
                               item::steel_compr, item::steel_tension, item::shear, item::modular_ratio}) {
        for (int k = -38; k <= 38; ++k) {
            for (const float sign : {1.0f, -1.0f}) {
                CaseRecord r = case_with_cover(2);
                const float value = sign * std::pow(10.0f, static_cast<float>(k));
                if (!std::isfinite(value)) continue;
                r.set(quantity, value);
                const std::string pdf = inflated(build_page(r, check(r), {}, Paper::a4));
                ASSERT_FALSE(pdf.empty()) << quantity << " = " << value;
                ++pages;
                const std::size_t start = pdf.find("stream\n");
                // The operators and their numbers: the texts' own words
                // ("inferiore") left out.
                std::string content;
                bool in_text = false;
                char previous = 0;
                for (const char c : pdf.substr(start, pdf.find("endstream") - start)) {
                    const bool escaped = previous == '\\';
                    previous = escaped ? 0 : c;
                    if (!in_text && c == '(') in_text = true;
                    else if (in_text && c == ')' && !escaped) in_text = false;
                    else if (!in_text) content += c;
                }
                for (const char* word : {"inf", "nan", "INF", "NAN"}) {
                    ASSERT_EQ(content.find(word), std::string::npos) << quantity << " = " << value;
                }
                const PageContent page = read_page(pdf);
                if (page.text_starting("scala") != nullptr) ++drawn;
                for (const auto& path : page.paths) {
                    for (const auto& [x, y] : path.points) {
                        ASSERT_TRUE(x >= 0 && x <= a4_width && y >= 0 && y <= page.height)
                            << quantity << " = " << value << ": " << x << "," << y;
                    }
                }
            }
        }
    }
    EXPECT_GT(pages, 1400);
    EXPECT_GT(drawn, 400);
}

TEST(PdfPage, ADotIsACircleOfFourBezierQuarters)
{
    PdfPage page(2000, 2000);
    const float radius = 1000;
    page.dot(1000, 1000, radius);
    const PageContent content = read_page(page.document());
    ASSERT_EQ(content.paths.size(), 1u);
    const auto& p = content.paths[0].points;
    ASSERT_EQ(p.size(), 13u);  // the start, then three points a quarter
    EXPECT_EQ(content.paths[0].paint, "f");
    EXPECT_EQ(p.front(), p.back());
    // The control points a tangent's 4/3 (sqrt 2 - 1) of the radius away:
    // the curve then meets the circle at 45 degrees.
    const float k = 4.0f / 3.0f * (std::sqrt(2.0f) - 1.0f) * radius;
    EXPECT_NEAR(p[0].first, 2000, 0.01f);
    EXPECT_NEAR(p[1].first, 2000, 0.01f);
    EXPECT_NEAR(p[1].second, 1000 - k, 0.01f);
    EXPECT_NEAR(p[2].first, 1000 + k, 0.01f);
    EXPECT_NEAR(p[2].second, 0, 0.01f);
    EXPECT_NEAR(p[3].first, 1000, 0.01f);
    EXPECT_NEAR(p[3].second, 0, 0.01f);
}

// A state (grey, width, dash) is written only where it changes, and a
// shared part starts from the defaults: yet each thing is drawn in the
// state it was asked in, as a reader that carries the operators out
// finds it, after a grey outline, a shared part or a page appended alike.
TEST(PdfPage, EachThingIsDrawnInTheStateItWasAskedIn)
{
    PdfPage page(200, 200);
    page.polygon({{10, 10}, {50, 10}, {50, 50}}, 0.5f, 0.9f);
    page.text(10, 60, Font::helvetica, 9, "dopo il grigio");
    page.dashed_line(0, 70, 100, 70, 0.8f, 6, 4);
    page.line(0, 80, 100, 80, 0.8f);
    page.line(0, 90, 100, 90, 1);
    page.polygon({{60, 10}, {90, 10}, {90, 50}}, 0.8f, 0.8f);
    page.begin_shared(10, 120);
    page.text(10, 120, Font::courier, 7, "in comune");
    page.line(10, 125, 60, 125, 0.4f);
    page.end_shared();
    page.line(0, 130, 100, 130, 0.8f);
    page.polygon({{100, 10}, {190, 10}, {190, 50}}, 2, 0.5f);
    page.dashed_line(0, 135, 100, 135, 0.4f, 2, 2);
    PdfPage other(200, 200);
    other.text(10, 150, Font::helvetica, 9, "aggiunto");
    other.line(0, 160, 100, 160, 1);
    other.dot(20, 170, 3);
    page.append(other);
    const PageContent content = read_page(page.document());

    struct Drawn {
        std::string paint;
        float width, grey;
        bool dashed;
        float y;  // of its first point
    };
    const Drawn expected[] = {{"b", 0.5f, 0.9f, false, 10},  {"S", 0.8f, 0.9f, true, 70},  {"S", 0.8f, 0.9f, false, 80},
                              {"S", 1, 0.9f, false, 90},     {"b", 0.8f, 0.8f, false, 10}, {"S", 0.4f, 0, false, 125},
                              {"S", 0.8f, 0.8f, false, 130}, {"b", 2, 0.5f, false, 10},    {"S", 0.4f, 0.5f, true, 135},
                              {"S", 1, 0, false, 160},       {"f", 1, 0, false, 170}};
    ASSERT_EQ(content.paths.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const testing::PagePath& p = content.paths[i];
        EXPECT_EQ(p.paint, expected[i].paint) << i;
        if (p.paint != "f") {
            EXPECT_NEAR(p.width, expected[i].width, 1e-4f) << i;
        }
        if (p.paint != "S") {
            EXPECT_NEAR(p.grey, expected[i].grey, 1e-4f) << i;  // a line's grey fills nothing
        }
        EXPECT_EQ(p.dashed, expected[i].dashed) << i;
        if (p.paint != "f") {
            EXPECT_NEAR(p.points.front().second, expected[i].y, 1e-3f) << i;
        }
    }
    EXPECT_NEAR(content.paths.back().radius(), 3, 1e-3f);
    EXPECT_NEAR(content.paths.back().centre().first, 20, 1e-3f);
    EXPECT_NEAR(content.paths.back().centre().second, 170, 1e-3f);
    ASSERT_EQ(content.texts.size(), 3u);
    for (const testing::PageText& t : content.texts) EXPECT_EQ(t.grey, 0) << t.text << " in black";
    EXPECT_EQ(content.texts[1].text, "in comune");
    EXPECT_NEAR(content.texts[1].x, 10, 1e-3f);
    EXPECT_NEAR(content.texts[1].y, 120, 1e-3f);
    EXPECT_EQ(content.texts[1].font, "/F1");
    EXPECT_EQ(content.texts[1].size, 7);
}

// A shared part begun or ended out of turn is a fault of the layout: the
// page is refused, never written wrong.
struct SharedMisuse {
    const char* name;
    void (*calls)(PdfPage&);
};

class SharedPartOutOfTurn : public ::testing::TestWithParam<SharedMisuse> {};

TEST_P(SharedPartOutOfTurn, RefusesThePage)
{
    PdfPage page(100, 100);
    page.text(10, 10, Font::helvetica, 9, "prima");
    GetParam().calls(page);
    EXPECT_FALSE(page.sound());
    EXPECT_EQ(page.document(), "");
}

INSTANTIATE_TEST_SUITE_P(PdfPage, SharedPartOutOfTurn,
                         ::testing::Values(SharedMisuse{"BegunInAPart",
                                                        [](PdfPage& p) {
                                                            p.begin_shared(0, 0);
                                                            p.begin_shared(0, 0);
                                                            p.end_shared();
                                                            p.end_shared();
                                                        }},
                                           SharedMisuse{"EndedOutsideOne", [](PdfPage& p) { p.end_shared(); }},
                                           SharedMisuse{"LeftOpen",
                                                        [](PdfPage& p) {
                                                            p.begin_shared(0, 0);
                                                            p.text(10, 20, Font::helvetica, 9, "aperta");
                                                        }},
                                           SharedMisuse{"AppendedToWhileOpen",
                                                        [](PdfPage& p) {
                                                            p.begin_shared(0, 0);
                                                            p.append(PdfPage(100, 100));
                                                            p.end_shared();
                                                        }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PdfPage, MinusZeroIsWrittenAsZero)
{
    PdfPage page(100, 100);
    page.line(-0.001f, 100.001f, 10, 10, 1);
    const std::string pdf = inflated(page.document());
    EXPECT_NE(pdf.find("stream\n0 0 m"), std::string::npos);
    EXPECT_EQ(pdf.find("-0 "), std::string::npos);
}

}  // namespace
}  // namespace tbeam

namespace tbeam {
namespace {

// Every coordinate to the hundredth, correctly rounded, a tie to the even
// hundredth (0.125 is exact in binary), large and negative alike, and no
// decimal that says nothing.
struct NumberCase {
    float value;
    const char* written;
};

class PdfNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(PdfNumber, IsTheNearestHundredth)
{
    PdfPage page(100000, 100000);
    page.line(GetParam().value, 100000, 0, 0, 1);
    const std::string pdf = testing::inflated(page.document());
    EXPECT_NE(pdf.find(std::string("stream\n") + GetParam().written + " 0 m"), std::string::npos) << pdf;
}

INSTANTIATE_TEST_SUITE_P(PdfPage, PdfNumber,
                         ::testing::Values(NumberCase{0.125f, "0.12"}, NumberCase{0.375f, "0.38"}, NumberCase{-0.125f, "-0.12"},
                                           NumberCase{56.6929f, "56.69"}, NumberCase{841.89f, "841.89"},
                                           NumberCase{-0.005f, "0"}, NumberCase{-0.006f, "-0.01"}, NumberCase{12.0f, "12"},
                                           NumberCase{12.5f, "12.5"}, NumberCase{0.05f, "0.05"}, NumberCase{-0.5f, "-0.5"},
                                           NumberCase{99999.99f, "99999.99"}, NumberCase{16777216.0f, "16777216"},
                                           NumberCase{140737488355328.0f, "140737488355328"}));

}  // namespace
}  // namespace tbeam
