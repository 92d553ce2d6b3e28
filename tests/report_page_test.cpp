// The report as a page: the PDF file's own structure, what goes on the
// page, and when the section is drawn.
#include "report/pdf_writer.h"
#include "report/report_page.h"

#include <gtest/gtest.h>

#include <string>

namespace tbeam {
namespace {

CaseRecord typical_record()
{
    CaseRecord r;
    r.set_identifier("T1");
    r.set_print_title("Solaio 2");
    const float values[] = {30000, 18, 2, 10, 40, 4, 1, 3, 900};
    for (int i = 0; i <= item::shear; ++i) r.set(i, values[i]);
    return r;
}

std::size_t number_after(const std::string& s, const std::string& key)
{
    const std::size_t at = s.rfind(key);
    EXPECT_NE(at, std::string::npos) << key;
    return std::stoul(s.substr(at + key.size()));
}

// Every offset the cross-reference table gives points at its object, and
// startxref at the table; the stream's length is its length.
TEST(PdfPage, CrossReferenceOffsetsAndStreamLengthAreExact)
{
    PdfPage page(595.28f, 841.89f);
    page.text(10, 20, Font::helvetica_bold, 16, "Solaio (2) \\ prova");
    page.dashed_line(0, 100, 200, 100, 0.8f, 6, 4);
    page.dot(50, 50, 3);
    const std::string pdf = page.document();

    ASSERT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
    ASSERT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
    const std::size_t xref = number_after(pdf, "startxref\n");
    ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    const std::size_t count = number_after(pdf, "/Size ");
    ASSERT_EQ(count, 9u);
    const std::size_t table = pdf.find('\n', pdf.find('\n', xref) + 1) + 1;  // after "xref" and "0 9"
    EXPECT_EQ(pdf.substr(table, 20), "0000000000 65535 f \n");
    for (std::size_t i = 1; i < count; ++i) {
        const std::string entry = pdf.substr(table + 20 * i, 20);
        ASSERT_EQ(entry.substr(10), " 00000 n \n") << i;
        const std::size_t offset = std::stoul(entry.substr(0, 10));
        const std::string object = std::to_string(i) + " 0 obj\n";
        EXPECT_EQ(pdf.compare(offset, object.size(), object), 0) << i;
    }
    const std::size_t start = pdf.find("stream\n") + 7;
    const std::size_t end = pdf.find("\nendstream");
    EXPECT_EQ(number_after(pdf.substr(0, start), "/Length "), end - start);
}

TEST(PdfPage, StringsAreEscaped)
{
    PdfPage page(100, 100);
    page.text(0, 0, Font::courier, 9, "a(b)c\\d kg\xb7m\n");
    EXPECT_NE(page.document().find("(a\\(b\\)c\\\\d kg\\267m\\012) Tj"), std::string::npos);
}

TEST(ReportPage, SameCaseGivesTheSameBytesAndTheTitleOnlyWhenAsked)
{
    const CaseRecord r = typical_record();
    const StressResults s = check(r);
    const std::string first = build_page(r, s, true, Paper::a4);
    EXPECT_EQ(first, build_page(r, s, true, Paper::a4));
    EXPECT_NE(first.find("(Solaio 2) Tj"), std::string::npos);
    const std::string later = build_page(r, s, false, Paper::a4);
    EXPECT_EQ(later.find("(Solaio 2) Tj"), std::string::npos);
    // The figures as the screen shows them, and never also cut as a
    // dot-matrix sheet cuts them.
    EXPECT_NE(later.find("(SIGMA cls = 16.7) Tj"), std::string::npos);
    EXPECT_NE(later.find("(Tau cls   = 5.1) Tj"), std::string::npos);
    // The textbook lever arm's shear stress beside it, under Tau cls.
    EXPECT_NE(later.find("(Tau \\(z = I/Sn\\)) Tj"), std::string::npos);
    EXPECT_NE(later.find("(Tau z     = 5.5) Tj"), std::string::npos);
    EXPECT_LT(later.find("(Tau cls   = 5.1) Tj"), later.find("(Tau z     = 5.5) Tj"));
    EXPECT_EQ(later.find("TRAVE:"), std::string::npos);
    EXPECT_EQ(later.find("TENSIONI:"), std::string::npos);
    EXPECT_EQ(later.find("CLS="), std::string::npos);
}

struct DocumentTitleCase {
    std::string name;
    std::string identifier;
    std::string print_title;
    std::string title;
    friend void PrintTo(const DocumentTitleCase& c, std::ostream* os) { *os << c.name; }
};

class DocumentTitle : public ::testing::TestWithParam<DocumentTitleCase> {};

TEST_P(DocumentTitle, NamesThePageForViewersAndQueues)
{
    CaseRecord r = typical_record();
    r.set_identifier(GetParam().identifier);
    r.set_print_title(GetParam().print_title);
    const std::string pdf = build_page(r, check(r), false, Paper::a4);
    EXPECT_NE(pdf.find("/Title (" + GetParam().title + ")"), std::string::npos) << pdf.substr(pdf.find("/Title"), 40);
}

INSTANTIATE_TEST_SUITE_P(ReportPage, DocumentTitle,
                         ::testing::Values(DocumentTitleCase{"ThePrintTitle", "T1", "Solaio 2", "Solaio 2"},
                                           DocumentTitleCase{"TheIdentifierWithoutOne", "T1", "", "tbeam T1"},
                                           DocumentTitleCase{"TheProgramWithNeither", "", "", "tbeam"},
                                           DocumentTitleCase{"EscapedAsAString", "", "Solaio (2)", "Solaio \\(2\\)"}),
                         [](const auto& info) { return info.param.name; });

// The font size the page gives the text drawn just before `text`.
float size_of(const std::string& pdf, const std::string& text)
{
    const std::size_t at = pdf.find("(" + text + ") Tj");
    const std::size_t tf = pdf.rfind(" Tf ", at);
    const std::size_t start = pdf.rfind(' ', tf - 1) + 1;
    return std::stof(pdf.substr(start, tf - start));
}

TEST(ReportPage, ALongTitleIsMadeSmallerToFitTheLine)
{
    CaseRecord r = typical_record();
    const StressResults s = check(r);
    EXPECT_FLOAT_EQ(size_of(build_page(r, s, true, Paper::a4), "Solaio 2"), 16.0f);
    // As long as the title prompt lets one be typed: 62 characters.
    const std::string title(62, 'W');
    r.set_print_title(title);
    const std::string pdf = build_page(r, s, true, Paper::a4);
    const float text_width = 595.28f - 4 * 72 / 2.54f;
    EXPECT_LT(size_of(pdf, title), 16.0f);
    EXPECT_LE(size_of(pdf, title) * 0.6f * 62.0f, text_width);
}

TEST(ReportPage, IsLaidOutForItsPaper)
{
    const CaseRecord r = typical_record();
    const StressResults s = check(r);
    EXPECT_NE(build_page(r, s, false, Paper::a4).find("/MediaBox [0 0 595.28 841.89]"), std::string::npos);
    EXPECT_NE(build_page(r, s, false, Paper::letter).find("/MediaBox [0 0 612.00 792.00]"), std::string::npos);
}

struct DrawableCase {
    std::string name;
    int item;
    float value;
    bool drawn;
    friend void PrintTo(const DrawableCase& c, std::ostream* os) { *os << c.name; }
};

class Drawing : public ::testing::TestWithParam<DrawableCase> {};

TEST_P(Drawing, NeedsFiniteResultsAndPositiveDimensions)
{
    CaseRecord r = typical_record();
    r.set(GetParam().item, GetParam().value);
    const StressResults s = check(r);
    EXPECT_EQ(drawable(r, s), GetParam().drawn);
    // The drawing is the only thing on the page dashed.
    EXPECT_EQ(build_page(r, s, false, Paper::a4).find("] 0 d") != std::string::npos, GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(
    ReportPage, Drawing,
    ::testing::Values(DrawableCase{"TypicalCase", item::shear, 900, true},
                      DrawableCase{"NoCompressionSteel", item::steel_compr, 0, true},
                      DrawableCase{"ZeroWeb", item::web, 0, false},
                      DrawableCase{"NegativeDepth", item::depth, -18, false},
                      DrawableCase{"ZeroCover", item::cover, 0, false},
                      DrawableCase{"ZeroSlab", item::slab, 0, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tbeam
