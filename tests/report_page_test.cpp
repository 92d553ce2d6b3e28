// The report as a page: the PDF file's own structure, what goes on the
// page, and when the section is drawn.
#include "report/pdf_writer.h"
#include "report/report.h"
#include "report/report_page.h"
#include "report/software_page.h"
#include "page_content.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tbeam {
namespace {

// The page as build_page makes it, its streams inflated to be searched.
std::string plain_page(const CaseRecord& record, const StressResults& results, std::string_view heading, Paper paper,
                       const Assessment* assessment = nullptr, UnitSystem units = UnitSystem::kg)
{
    return testing::inflated(build_page(record, results, heading, paper, assessment, units));
}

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
    EXPECT_NE(testing::inflated(page.document()).find("(a\\(b\\)c\\\\d kg\\267m\\012) Tj"), std::string::npos);
}

TEST(ReportPage, SameCaseGivesTheSameBytesAndItsTitle)
{
    const CaseRecord r = typical_record();
    const StressResults s = check(r);
    const std::string first = plain_page(r, s, {}, Paper::a4);
    EXPECT_EQ(first, plain_page(r, s, {}, Paper::a4));
    EXPECT_NE(first.find("(Solaio 2) Tj"), std::string::npos);
    const std::string later = first;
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
    const std::string pdf = plain_page(r, check(r), {}, Paper::a4);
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

// In SI: the moment and the shear in kN*m and kN, the stresses in N/mm2
// with one decimal more, the diagram's note and the verification's figures
// too; the limits in both units, as always.
TEST(ReportPage, InSiEveryFigureHasItsSiUnit)
{
    const CaseRecord r = typical_record();
    const StressResults s = check(r);
    const Assessment a = assess({"TA", "Rck250", "FeB44k"}, s);
    const std::string page = plain_page(r, s, {}, Paper::a4, &a, UnitSystem::si);
    for (const char* text : {"(Mf        = 2.941995) Tj", "(kN\\267m) Tj", "(T         = 8.825985) Tj", "(kN) Tj", "(SIGMA cls = 1.64) Tj",
                             "(Tau cls   = 0.50) Tj", "(SIGMA Af  = 60.0) Tj", "(N/mm2) Tj", "(X         = 5.2) Tj",
                             "(Tensioni in N/mm2 nella sezione omogeneizzata; una tensione negativa nell'acciaio e' di compressione.) Tj",
                             "N/mm2   limite 85.0 kg/cm2 = 8.34 N/mm2"}) {
        EXPECT_NE(page.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(page.find("kg/cm2) Tj"), std::string::npos) << "no figure in kg/cm2";
    // In kg, as it always was.
    EXPECT_EQ(plain_page(r, s, {}, Paper::a4, &a, UnitSystem::kg), plain_page(r, s, {}, Paper::a4, &a));
}

// TA's block gives the shear against each band's limit with its own
// ratio: 5.508197 / 5.3333335 = 1.03 against tau c0, 5.508197 / 16.857143
// = 0.33 (UTILIZZO's) against tau c1, on the next line.
TEST(ReportPage, TheShearIsJudgedAgainstEachBandOnALineOfItsOwn)
{
    const CaseRecord r = typical_record();
    const StressResults s = check(r);
    const Assessment a = assess({"TA", "Rck250", "FeB44k"}, r, s);
    const std::string page = plain_page(r, s, {}, Paper::a4, &a);
    const std::size_t c0 = page.find("tau c0 5.3 kg/cm2 = 0.52 N/mm2   rapporto 1.03) Tj");
    const std::size_t c1 = page.find("tau c1 16.9 kg/cm2 = 1.65 N/mm2   rapporto 0.33) Tj");
    EXPECT_NE(c0, std::string::npos) << page;
    EXPECT_NE(c1, std::string::npos);
    EXPECT_LT(c0, c1);
}

// A negative moment's note names where H comes from: the column, or the
// covers taken equal; the dot-matrix report likewise.
TEST(ReportPage, TheNegativeMomentsNoteSaysWhereHComesFrom)
{
    CaseRecord r = typical_record();
    r.set(item::moment, -30000.0f);
    const std::string equal = plain_page(r, check(r), {}, Paper::a4);
    EXPECT_NE(equal.find("H = h + h' = 20 cm \\(copriferri uguali\\).) Tj"), std::string::npos);
    r.set_total_height(24.0f);
    const std::string given = plain_page(r, check(r), {}, Paper::a4);
    EXPECT_NE(given.find("H = 24 cm \\(colonna H\\).) Tj"), std::string::npos);
    EXPECT_NE(build_report(r, check(r), false).find("MOMENTO NEGATIVO: LEMBO INFERIORE COMPRESSO, H (COLONNA H) = 24 \r\n"),
              std::string::npos);
}

// A service check's block says what it leaves unjudged; TA's does not.
TEST(ReportPage, AServiceChecksBlockSaysItJudgesStressesAlone)
{
    const CaseRecord r = typical_record();
    const StressResults s = check(r);
    const std::string said = "(solo tensioni di esercizio: taglio e SLU non verificati) Tj";
    for (const VerificationRequest& request : {VerificationRequest{"SLE-RARA", "C25/30", "B450C"}, VerificationRequest{"SLE-QP", "C25/30", ""}}) {
        const Assessment a = assess(request, r, s);
        EXPECT_NE(plain_page(r, s, {}, Paper::a4, &a).find(said), std::string::npos) << request.method;
    }
    const Assessment ta = assess({"TA", "Rck250", "FeB44k"}, r, s);
    EXPECT_EQ(plain_page(r, s, {}, Paper::a4, &ta).find(said), std::string::npos);
}

TEST(ReportPage, ALongTitleIsMadeSmallerToFitTheLine)
{
    CaseRecord r = typical_record();
    const StressResults s = check(r);
    EXPECT_FLOAT_EQ(size_of(plain_page(r, s, {}, Paper::a4), "Solaio 2"), 16.0f);
    // As long as the title prompt lets one be typed: 62 characters.
    const std::string title(62, 'W');
    r.set_print_title(title);
    const std::string pdf = plain_page(r, s, {}, Paper::a4);
    const float text_width = 595.28f - 4 * 72 / 2.54f;
    EXPECT_LT(size_of(pdf, title), 16.0f);
    EXPECT_LE(size_of(pdf, title) * 0.6f * 62.0f, text_width);
}

// The page as its writer placed it: the band's texts and their boxes.
struct Band {
    std::vector<TextBox> texts;
    const TextBox* starting(std::string_view start) const
    {
        for (const TextBox& t : texts) {
            if (t.text.starts_with(start)) return &t;
        }
        return nullptr;
    }
};

Band band_of(const CaseRecord& r, std::string_view heading = {})
{
    return {lay_out_pages(r, check(r), heading, Paper::a4).front().text_boxes()};
}

constexpr float left_margin = 2 * 72 / 2.54f;
constexpr float right_margin = 595.28f - left_margin;

// Every case page names its beam: beside the title, at the right margin,
// or alone in its place; and above the data.
TEST(ReportPage, NamesItsBeamBesideTheTitleOrAlone)
{
    CaseRecord r = typical_record();
    const Band with = band_of(r);
    const TextBox* beam = with.starting("Trave T1");
    const TextBox* title = with.starting("Solaio 2");
    ASSERT_NE(beam, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_FLOAT_EQ(beam->bottom, title->bottom - (0.207f * 16 - 0.207f * 12)) << "on the title's baseline";
    EXPECT_NEAR(beam->right, right_margin, 0.01f);
    EXPECT_NEAR(title->left, left_margin, 0.01f);
    ASSERT_NE(with.starting("DATI"), nullptr);
    EXPECT_LT(beam->bottom, with.starting("DATI")->top);

    r.set_print_title("");
    const Band alone = band_of(r);
    ASSERT_NE(alone.starting("Trave T1"), nullptr);
    EXPECT_NEAR(alone.starting("Trave T1")->left, left_margin, 0.01f);
}

// A long title: smaller down to 12 pt, then on two lines broken at a
// blank, the second cut when it still does not fit; never past the
// margin nor under the beam's name.
TEST(ReportPage, ALongTitleIsBrokenOntoTwoLinesAtABlank)
{
    CaseRecord r = typical_record();
    r.set_print_title("Solaio del secondo piano, campata tra i pilastri P12 e P13, trave di bordo lato strada "
                      "con sbalzo");
    const Band band = band_of(r);
    const TextBox* first = band.starting("Solaio del");
    ASSERT_NE(first, nullptr);
    const TextBox* beam = band.starting("Trave T1");
    ASSERT_NE(beam, nullptr);
    EXPECT_LT(first->right, beam->left);
    const TextBox* second = nullptr;
    for (const TextBox& t : band.texts) {
        if (t.top > first->bottom && t.bottom < band.starting("VERIFICA A FLESSIONE")->top) second = &t;
    }
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->text + " " + second->text, r.print_title());
    EXPECT_LE(second->right, right_margin);

    r.set_print_title(std::string(60, 'W') + " " + std::string(80, 'W'));
    const Band cut = band_of(r);
    const TextBox* last = nullptr;
    for (const TextBox& t : cut.texts) {
        if (t.text.starts_with("WWW")) last = &t;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->text.ends_with("...")) << last->text;
    EXPECT_LE(last->right, right_margin + 0.01f);
}

// Every character the fonts have, as it was read; only others as '?'.
TEST(ReportPage, ShowsTheTextsOwnCharacters)
{
    CaseRecord r = typical_record();
    for (const auto& [utf8, page] : {std::pair<std::string, std::string>{"Vano scala \u00e0 la fa\u00e7ade", "Vano scala \xe0 la fa\xe7" "ade"},
                                     {"Solaio \u2013 n\u00b03 \u00abA\u00bb \u20ac", "Solaio \x96 n\xb0" "3 \xab" "A\xbb \x80"},
                                     {"Trave \u03b1\u2192\U0001F600 \xff", "Trave ??? ?"}}) {
        r.set_print_title(utf8);
        EXPECT_NE(band_of(r).starting(page), nullptr) << utf8;
    }
}

// The job's heading in the top margin, small, on one line: made smaller
// down to 7 pt, then cut. Nothing else of the page moves.
TEST(ReportPage, TheHeadingStandsInTheTopMarginAndMovesNothing)
{
    const CaseRecord r = typical_record();
    const Band plain = band_of(r);
    const Band headed = band_of(r, "Edificio scolastico \u00ab Verdi \u00bb \u2013 ing. Rossi");
    ASSERT_EQ(headed.texts.size(), plain.texts.size() + 1);
    const TextBox& heading = headed.texts.front();
    EXPECT_EQ(heading.text, "Edificio scolastico \xab Verdi \xbb \x96 ing. Rossi");
    EXPECT_LT(heading.bottom, left_margin) << "within the top margin";
    for (std::size_t i = 0; i < plain.texts.size(); ++i) {
        EXPECT_EQ(headed.texts[i + 1].text, plain.texts[i].text);
        EXPECT_EQ(headed.texts[i + 1].top, plain.texts[i].top);
    }
    const std::string long_heading(300, 'x');
    const Band long_band = band_of(r, long_heading);
    const TextBox& cut = long_band.texts.front();
    EXPECT_TRUE(cut.text.ends_with("...")) << cut.text;
    EXPECT_LE(cut.right, right_margin);
    EXPECT_NEAR(cut.bottom - cut.top, (0.718f + 0.207f) * 7, 1e-4f) << "at 7 pt";
}

TEST(ReportPage, IsLaidOutForItsPaper)
{
    const CaseRecord r = typical_record();
    const StressResults s = check(r);
    EXPECT_NE(plain_page(r, s, {}, Paper::a4).find("/MediaBox [0 0 595.28 841.89]"), std::string::npos);
    EXPECT_NE(plain_page(r, s, {}, Paper::letter).find("/MediaBox [0 0 612.00 792.00]"), std::string::npos);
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
    EXPECT_EQ(plain_page(r, s, {}, Paper::a4).find("] 0 d") != std::string::npos, GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(
    ReportPage, Drawing,
    ::testing::Values(DrawableCase{"TypicalCase", item::shear, 900, true},
                      DrawableCase{"NoCompressionSteel", item::steel_compr, 0, true},
                      DrawableCase{"ZeroWeb", item::web, 0, false},
                      DrawableCase{"NegativeDepth", item::depth, -18, false},
                      // A section with no cover, and a rectangle with no slab,
                      // are drawn with what they have.
                      DrawableCase{"ZeroCover", item::cover, 0, true},
                      DrawableCase{"ZeroSlab", item::slab, 0, true},
                      DrawableCase{"NegativeSlab", item::slab, -1, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tbeam

namespace tbeam {
namespace {

// The cases the software page shows: the program's figures now, each
// within a millionth (relative) of its value worked independently.
TEST(SoftwarePage, EveryValidationCaseAgreesWithItsIndependentValue)
{
    const std::vector<ValidationCase> cases = validation_cases();
    ASSERT_GE(cases.size(), 10u);
    for (const ValidationCase& c : cases) {
        EXPECT_NEAR(c.program, c.expected, 1e-6 * std::fabs(c.expected) + 1e-6) << c.source << " " << c.quantity;
    }
    const std::string page = testing::inflated(lay_out_software_page(Paper::a4, "Scuola Verdi").document());
    for (const char* text : {"(AFFIDABILITA' DEI CODICI DI CALCOLO) Tj", "(Scuola Verdi) Tj", "licenza MIT"}) {
        EXPECT_NE(page.find(text), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace tbeam

namespace tbeam {
namespace {

// Where the neutral axis lies above the top steel (X < h'), the results
// call that steel what it is: in tension. The data keep its role.
TEST(ReportPage, TheResultsNameEachSteelByItsState)
{
    CaseRecord r = typical_record();
    r.set(item::cover, 8);
    const StressResults s = check(r);
    ASSERT_LT(s.x, 8.0f);
    ASSERT_GT(s.sigma_af_prime, 0.0f);
    const std::string page = plain_page(r, s, {}, Paper::a4);
    auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = page.find(text, at)) != std::string::npos; ++at) ++n;
        return n;
    };
    EXPECT_EQ(count("(Acciaio teso) Tj"), 3u) << "Af in the data, both steels in the results";
    EXPECT_EQ(count("(Acciaio compresso) Tj"), 1u) << "Af' in the data";
}

// The typical beam's top steel is compressed: in the data and the results.
TEST(ReportPage, ACompressedTopSteelIsCalledSo)
{
    const CaseRecord r = typical_record();
    const std::string page = plain_page(r, check(r), {}, Paper::a4);
    auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = page.find(text, at)) != std::string::npos; ++at) ++n;
        return n;
    };
    EXPECT_EQ(count("(Acciaio teso) Tj"), 2u);
    EXPECT_EQ(count("(Acciaio compresso) Tj"), 2u);
}

}  // namespace
}  // namespace tbeam
