#include "report/report.h"

#include "console/print_format.h"

#include <cmath>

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
        text(std::string(static_cast<std::size_t>(target - col_), ' '));
    }
    void end_line()
    {
        bytes_ += "\r\n";
        col_ = 1;
    }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
    int col_ = 1;
};

}  // namespace

float whole(float value) { return std::trunc(value); }

std::string build_report(const CaseRecord& record, const StressResults& results, bool with_title)
{
    ReportWriter out;
    out.code({esc, '@'});              // initialise
    out.code({esc, 'C', 0, 11});       // page length 11 inches
    out.code({esc, 'X', 8, 72});       // margins at columns 8 and 72
    out.code({esc, 'N', 12});          // skip 12 lines over the perforation
    if (with_title) {
        out.code({esc, 'W', '1'});     // double width
        out.text(record.print_title());
        out.code({esc, 'W', '0'});
        out.end_line();
    }
    out.code({condensed_on});
    out.end_line();

    out.text("TRAVE: ");
    out.text(record.identifier());
    out.text("  ");
    out.number(record.get(item::web));
    out.text("X");
    out.number(record.get(item::depth));
    out.text("   Mf=");
    out.number(whole(record.get(item::moment)) / 100.0f);  // kg*cm to kg*m
    out.text("  T=");
    out.number(whole(record.get(item::shear)));
    out.text("  Af'=");
    out.number(record.get(item::steel_compr));
    out.text("  Af=");
    out.number(record.get(item::steel_tension));
    out.end_line();

    out.text("TENSIONI:");
    out.next_zone();
    out.text("CLS=");
    out.number(whole(results.sigma_cls * 10.0f) / 10.0f);
    out.next_zone();
    out.text("ACC.=");
    out.number(whole(results.sigma_af));
    out.next_zone();
    out.text("Tau cls =");
    out.number(whole(results.tau_cls * 10.0f) / 10.0f);
    out.end_line();

    out.code({condensed_off});
    out.end_line();
    return out.take();
}

}  // namespace tbeam
