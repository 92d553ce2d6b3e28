// The drawing on the page, read back from its content stream and checked
// against the layout's names: the section to one scale, the stress
// diagram's zero line, the neutral axis at X, the labels at their depths in
// order and never on top of one another; and the writer's own rules.
#include "page_content.h"
#include "report/page_layout.h"
#include "report/pdf_writer.h"
#include "report/report_page.h"
#include "format/print_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tbeam {
namespace {

using testing::PageContent;
using testing::read_page;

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

float labels_x() { return L.margin + L.drawing.labels_column * text_width; }

TEST(PageDrawing, TheNeutralAxisAndTheDiagramsZeroLineStandWhereTheLayoutAndTheScalePutThem)
{
    const CaseRecord r = case_with_cover(2);
    const StressResults s = check(r);
    const PageContent page = read_page(build_page(r, s, false, Paper::a4));
    const Frame f = frame_of(page, r);
    ASSERT_GT(f.scale, 0);

    // The web's bottom corner is at h + h' on the same scale.
    const auto& outline = page.paths[0].points;
    EXPECT_NEAR(outline[4].second, f.y_at(r.get(item::depth) + r.get(item::cover)), near);

    int dashed = 0;
    int zero_lines = 0;
    const float axis_x = L.margin + L.drawing.diagram_axis * text_width;
    for (const auto& path : page.paths) {
        if (path.dashed) {
            ++dashed;
            EXPECT_NEAR(path.points[0].second, f.y_at(s.x), near);
            EXPECT_NEAR(path.points[1].second, f.y_at(s.x), near);
            EXPECT_NEAR(path.points[1].first, labels_x() - L.drawing.axis_before_labels, near);
        }
        if (path.paint == "S" && !path.dashed && path.points.size() == 2
            && std::abs(path.points[0].first - path.points[1].first) < 0.01f) {
            ++zero_lines;
            EXPECT_NEAR(path.points[0].first, axis_x, near);
            EXPECT_NEAR(path.points[0].second, f.y_at(0), near);
            EXPECT_NEAR(path.points[1].second, f.y_at(r.get(item::depth)), near);
        }
    }
    EXPECT_EQ(dashed, 1);
    EXPECT_EQ(zero_lines, 1);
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
    const PageContent page = read_page(build_page(r, s, false, Paper::a4));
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
    const auto labels = read_page(build_page(with, s, false, Paper::a4)).texts_at(labels_x());
    bool found = false;
    for (const auto& t : labels) found = found || t.text == picture(result_picture::sigma_af_prime, s.sigma_af_prime);
    EXPECT_TRUE(found) << "SIGMA Af' as the screen writes it";

    const CaseRecord without = case_with_cover(2, 0);
    const auto bare = read_page(build_page(without, check(without), false, Paper::a4)).texts_at(labels_x());
    ASSERT_EQ(bare.size(), 3u);
    for (const auto& t : bare) EXPECT_EQ(t.text.find("SIGMA Af'"), std::string::npos);
}

TEST(PageDrawing, AHopelesslyLongTitleStopsShrinkingAtTheSmallestSize)
{
    CaseRecord r = case_with_cover(2);
    r.set_print_title(std::string(400, 'W'));
    const PageContent page = read_page(build_page(r, check(r), true, Paper::a4));
    ASSERT_NE(page.text_starting("WWWW"), nullptr);
    EXPECT_FLOAT_EQ(page.text_starting("WWWW")->size, L.min_font_size);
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

TEST(PdfPage, MinusZeroIsWrittenAsZero)
{
    PdfPage page(100, 100);
    page.line(-0.001f, 100.001f, 10, 10, 1);
    const std::string pdf = page.document();
    EXPECT_NE(pdf.find("0.00 0.00 m"), std::string::npos);
    EXPECT_EQ(pdf.find("-0.00"), std::string::npos);
}

}  // namespace
}  // namespace tbeam
