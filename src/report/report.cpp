#include "report/report.h"

#include "format/italian_text.h"
#include "format/print_format.h"
#include "format/units.h"


namespace tbeam {

namespace {

constexpr char esc = 27;
constexpr char condensed_on = 15;   // SI
constexpr char condensed_off = 18;  // DC2

// One printed line at a time, tracking the column for the print zones.
class ReportWriter {
public:
    void text(std::string_view s)
    {
        bytes_ += s;
        // Counts bytes as columns, so the text must hold one byte per printed character and no
        // control codes; those go through `code`.
        col_ += static_cast<int>(s.size());
    }
    void number(float value) { text(free_format(value)); }
    void code(std::initializer_list<char> codes)
    {
        for (char c : codes) bytes_.push_back(c);
    }
    void next_zone()
    {
        const int target = next_zone_column(col_);
        // The target must not lie left of `col_`: a negative difference cast to size_t would ask
        // for an enormous string.
        text(std::string(static_cast<std::size_t>(target - col_), ' '));
    }
    void end_line()
    {
        bytes_ += "\r\n";
        col_ = 1;
    }
    // Moves the bytes out without resetting the column, so it is the writer's last call.
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
    int col_ = 1;
};

// "VERIFICA TA Rck250 FeB44k: U=0.33 ARMATURA A TAGLIO TAU=5.5": what was
// applied, U, the verdict, then the resistances (SLU) or the shear stress
// judged (TA), in the report's units.
void verification_line(ReportWriter& out, const std::string& applied, const Judgement& j, const std::string& verdict, UnitSystem units,
                       std::string_view lead = "VERIFICA ")
{
    out.text(std::string(lead) + applied + ": U=" + (is_valid(j.utilisation) ? two_decimals(j.utilisation) : "n.d.") + " " + verdict);
    const bool si = units == UnitSystem::si;
    if (j.ultimate) {
        auto figure = [&](float value, Quantity q) {
            return is_valid(value) ? fixed_decimals(in_system(value, q, units), si ? 2 : 1) : std::string("n.d.");
        };
        out.text(std::string(si ? " MRd(kNm)=" : " MRd=") + figure(j.ultimate->resistance, Quantity::moment)
                 + (si ? " VRd(kN)=" : " VRd=") + figure(j.ultimate->shear_resistance, Quantity::force));
    }
    if (is_valid(j.tau_c1)) {
        out.text(std::string(si ? " TAU(N/mm2)=" : " TAU=")
                 + (is_valid(j.tau) ? fixed_decimals(in_system(j.tau, Quantity::stress, units), si ? 2 : 1) : "n.d."));
    }
    out.end_line();
}

}  // namespace

std::array<std::string, 2> report_lines(const CaseRecord& record, const StressResults& results, UnitSystem units)
{
    // In SI each figure's label says its unit, and the stresses have one
    // decimal more, as the screen shows them; in kg as always.
    const bool si = units == UnitSystem::si;
    ReportWriter data;
    data.text("TRAVE: ");
    data.text(record.identifier());
    data.text("  ");
    data.number(record.get(item::web));
    data.text("X");
    data.number(record.get(item::depth));
    data.text(si ? " cm  Mf(kNm)=" : "   Mf=");
    data.number(si ? moment_shown(record.get(item::moment), units) : whole(record.get(item::moment)) / kgcm_per_kgm);
    data.text(si ? "  T(kN)=" : "  T=");
    data.number(si ? force_shown(record.get(item::shear), units) : whole(record.get(item::shear)));
    data.text("  Af'=");
    data.number(record.get(item::steel_compr));
    data.text("  Af=");
    data.number(record.get(item::steel_tension));
    if (si) data.text("cm2");

    // Cut as the sheet cuts them: toward zero, to the decimals shown.
    auto stress = [&](float value, float scale) { return whole(in_system(value, Quantity::stress, units) * scale) / scale; };
    const float fine = si ? 100.0f : 10.0f;
    ReportWriter stresses;
    stresses.text(si ? "TENSIONI N/mm2:" : "TENSIONI:");
    stresses.next_zone();
    stresses.text("CLS=");
    stresses.number(stress(results.sigma_cls, fine));
    stresses.next_zone();
    // The steel in tension: the top layer under a negative moment.
    stresses.text("ACC.=");
    stresses.number(stress(hogging(record) ? results.sigma_af_prime : results.sigma_af, fine / 10.0f));
    stresses.next_zone();
    stresses.text("Tau cls =");
    stresses.number(stress(results.tau_cls, fine));
    return {data.take(), stresses.take()};
}

std::string build_report(const CaseRecord& record, const StressResults& results, bool with_title, const Assessment* assessment,
                         UnitSystem units)
{
    ReportWriter out;
    out.code({esc, '@'});              // initialise
    out.code({esc, 'C', 0, 11});       // page length 11 inches
    out.code({esc, 'X', 8, 72});       // margins at columns 8 and 72
    out.code({esc, 'N', 12});          // skip 12 lines over the perforation
    if (with_title) {
        out.code({esc, 'W', '1'});     // double width
        // Written as a printer without accents writes it.
        out.text(as_typed(record.print_title()));
        out.code({esc, 'W', '0'});
        out.end_line();
    }
    out.code({condensed_on});
    out.end_line();
    for (const std::string& line : report_lines(record, results, units)) {
        out.text(line);
        out.end_line();
    }
    if (hogging(record)) {
        out.text(record.given_total_height() > 0.0f ? "MOMENTO NEGATIVO: LEMBO INFERIORE COMPRESSO, H (COLONNA H) ="
                                                    : "MOMENTO NEGATIVO: LEMBO INFERIORE COMPRESSO, H = h + h' =");
        out.number(total_height(record));
        out.end_line();
    }
    if (assessment != nullptr && assessment->asked) {
        if (!assessment->judgement) {
            out.text("VERIFICA NON APPLICATA: " + assessment->reason);
            out.end_line();
        } else if (!assessment->combined()) {
            verification_line(out, assessment->applied, *assessment->judgement, assessment->judgement->verdict_text(), units);
        } else {
            // One line a method, then the whole verdict.
            for (const MethodPart& part : assessment->parts) {
                if (part.judgement) {
                    verification_line(out, part_applied(*assessment, part), *part.judgement, part.judgement->verdict_text(), units);
                } else {
                    out.text("VERIFICA " + part_applied(*assessment, part) + ": " + part.missing);
                    out.end_line();
                }
            }
            verification_line(out, assessment->applied, *assessment->judgement, assessment->verdict_text(), units, "ESITO ");
        }
    }
    out.code({condensed_off});
    out.end_line();
    return out.take();
}

}  // namespace tbeam
