/*
 * Lays out a one-page statement of how far the calculations can be relied on: program details,
 * methods with the clauses they follow, and a table of validation cases. The table is worked out
 * each time the page is laid out, by running the program's own stress, verification, bending and
 * shear routines on fixed inputs. Each result is paired with an expected figure obtained another
 * way, and the page prints both with their difference. No pass or fail is decided here; a
 * disagreement shows only as a large number in the last column.
 */
#include "report/software_page.h"

#include "analysis/stress_check.h"
#include "analysis/ultimate_limit.h"
#include "analysis/verification.h"
#include "format/print_format.h"
#include "report/page_layout.h"
#include "report/report_page.h"
#include "version.h"

#include <cmath>
#include <cstdio>

namespace tbeam {

namespace {

constexpr const PageLayout& L = page_layout;

// The worked example's cantilever, T5, as the tests have it by hand.
CaseRecord cantilever()
{
    CaseRecord r;
    // The order must follow the item indices from 0 up to shear, which the loop includes, so there
    // must be a value for each index. The modular ratio is set by name after it.
    const float values[] = {-42000, 28, 3, 25, 25, 4, 6.16f, 3.08f, 1500};
    for (int i = 0; i <= item::shear; ++i) r.set(i, values[i]);
    r.set(item::modular_ratio, 10);
    return r;
}

}  // namespace

// The cases come back in the order the page prints them, each as source, quantity with its unit,
// expected figure and program's figure.
std::vector<ValidationCase> validation_cases()
{
    std::vector<ValidationCase> cases;
    const StressResults t5 = check(cantilever());
    const char* by_hand = "T5, momento negativo, a mano";
    cases.push_back({by_hand, "X [cm]", 8.914964, t5.x});
    cases.push_back({by_hand, "SIGMA cls [kg/cm2]", 12.727388, t5.sigma_cls});
    cases.push_back({by_hand, "SIGMA Af' [kg/cm2]", 272.466219, t5.sigma_af_prime});

    // DM 14/02/1992: 60 + (250 - 150)/4, 4 + 100/75, 14 + 100/35.
    const Resolved ta = resolve({"TA", "Rck250", "FeB44k"});
    // The three names given to resolve() must yield a verification, since it is dereferenced here.
    const Judgement limits = judge(*ta.verification, t5);
    cases.push_back({"DM 1992, Rck 250", "SIGMA c,amm [kg/cm2]", 85.0, limits.concrete_limit});
    cases.push_back({"DM 1992, Rck 250", "tau c0 [kg/cm2]", 4.0 + 100.0 / 75.0, limits.tau_c0});
    cases.push_back({"DM 1992, Rck 250", "tau c1 [kg/cm2]", 14.0 + 100.0 / 35.0, limits.tau_c1});

    // A rectangle 1000 wide, x in it: 17/21 fcd B x = As fyd, MRd = As fyd
    // (h - 99/238 x), the parabola-rectangle's closed form.
    const UltimateMaterials m = ultimate_materials(25, 450);
    // Equilibrium gives x, then the lever arm gives the moment. Both take fcd and fyd from the
    // same m as the program's call, so this case tests the bending calculation and not the
    // material strengths.
    const double x = 1206.0 * m.fyd / (17.0 / 21.0 * m.fcd * 1000.0);
    const double closed = 1206.0 * m.fyd * (360.0 - 99.0 / 238.0 * x);
    const auto rectangle = bending_resistance({360, 30, 300, 1000, 50, 1206, 0}, m, m.fcd);
    // Newton millimetres divided by 1e6 give kNm. With no resistance returned, the row stays in
    // the table and shows a NaN instead of vanishing.
    cases.push_back({"SLU forma chiusa 17/21 99/238", "MRd [kNm]", closed / 1e6, rectangle ? rectangle->moment / 1e6 : NAN});
    // The same section with 462 of top steel, which the closed form above leaves out, so the
    // expected figure is a stored number.
    const auto t3 = bending_resistance({360, 30, 300, 1000, 50, 1206, 462}, m, m.fcd);
    cases.push_back({"SLU T3, modello a 40 cifre", "MRd [kNm]", 161.934372, t3 ? t3->moment / 1e6 : NAN});

    // k = 1.7454, rho1 = 0.01117; two legs of 8 mm every 200 mm, cot 2.5.
    const ShearResistance v = shear_resistance({360, 300, 1206, 100.5, 200}, m);
    // Zero stirrup area and spacing give the section without stirrups; only without_stirrups is
    // read from this result, and only steel and concrete from the one before. By hand, the steel
    // part is 0.9 x 360 x 100.5/200 x 391.304 x 2.5 = 159270 N, or 159.27 kN.
    const ShearResistance vc = shear_resistance({360, 300, 1206, 0, 0}, m);
    cases.push_back({"SLU T3, taglio a mano", "VRd,c [kN]", 68.618867, vc.without_stirrups / 1e3});
    cases.push_back({"SLU T3, taglio a mano", "VRsd [kN]", 159.270652, v.steel / 1e3});
    cases.push_back({"SLU T3, taglio a mano", "VRcd [kN]", 237.413793, v.concrete / 1e3});
    return cases;
}

PdfPage lay_out_software_page(Paper paper, std::string_view heading)
{
    const PaperSize size = paper_size(paper);
    PdfPage page(size.width, size.height);
    const float left = L.margin;
    const float width = size.width - 2.0f * L.margin;
    draw_page_heading(page, left, width, heading);
    const PageLayout::Table& t = L.tables;
    float y = L.margin + L.heading.drop;
    page.text(left, y, Font::helvetica_bold, L.heading.size, "AFFIDABILITA' DEI CODICI DI CALCOLO");
    y += L.after_heading;
    // Writes at the current y and then moves it down one leading, so a bare y += t.leading between
    // calls leaves a blank line. Everything goes on the one page, so added lines must fit in its
    // height.
    auto line = [&](Font font, const std::string& text) {
        // The table of cases in a smaller Courier, so that its columns fit.
        page.text(left, y, font, font == Font::courier ? t.text_size - 1.0f : t.text_size, text);
        y += t.leading;
    };
    // The literal is split after \xa7 because a hex escape takes in all the hex digits that
    // follow, and would swallow the 10.
    line(Font::helvetica, "Come chiedono le NTC 2018 al \xa7" "10.2 per un calcolo svolto con un programma.");
    y += t.leading;
    line(Font::helvetica_bold, "Programma");
    line(Font::helvetica, std::string("tbeam ") + version + "; produttore: " + producer + "; licenza " + licence + ".");
    y += t.leading;
    line(Font::helvetica_bold, "Metodi e modelli");
    for (const char* text : {
             "Sezione fessurata, calcestruzzo non reagente a trazione, acciaio contato n volte (n = 15 salvo diverso).",
             "TA: tensioni ammissibili del DM 14/02/1992 (Parte I, \xa7" "3.1.3; tau c0 e tau c1).",
             "SLE-RARA e SLE-QP: NTC 2018 \xa7" "4.1.2.2.5 (0.60 fck, 0.80 fyk; 0.45 fck), \xa7" "4.1.2.2.5.1 per le solette sottili.",
             "SLU flessione: NTC 2018 \xa7" "4.1.2.3.4.2, parabola-rettangolo \xa7" "4.1.2.1.2.1, acciaio elastico perfettamente plastico.",
             "SLU taglio: NTC 2018 \xa7" "4.1.2.3.5.1 senza staffe, \xa7" "4.1.2.3.5.2 con staffe verticali; staffe minime \xa7" "4.1.6.1.1.",
         }) {
        line(Font::helvetica, text);
    }
    y += t.leading;
    line(Font::helvetica_bold, "Casi di validazione, calcolati dal programma ora");
    char row[200];
    // These widths must match those of the rows below for the headings to stand over their
    // columns. They are minimums: a source longer than 30 characters is not cut but pushes the
    // rest of its row right.
    std::snprintf(row, sizeof row, "%-30s %-20s %12s %12s %10s", "caso", "grandezza", "atteso", "programma", "differenza");
    line(Font::courier, row);
    for (const ValidationCase& c : validation_cases()) {
        // The difference is program minus expected, so a positive one means the program is higher;
        // 0.00002 prints as 2.0e-05, which six decimals would barely show.
        std::snprintf(row, sizeof row, "%-30s %-20s %12.6f %12.6f %10.1e", c.source.c_str(), c.quantity.c_str(), c.expected,
                      c.program, c.program - c.expected);
        line(Font::courier, row);
    }
    y += t.leading;
    line(Font::helvetica, "Gli attesi sono calcolati a mano, in forma chiusa o con un modello indipendente a 40 cifre.");
    line(Font::helvetica, "Ogni figura va compresa prima di firmarla.");
    return page;
}

}  // namespace tbeam
