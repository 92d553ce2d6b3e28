// The five results beside the data, and the menu line below them.
#include "console/dialogue.h"

#include "format/print_format.h"

#include <array>

namespace tbeam {

namespace {

struct ResultRow {
    int row;
    std::string_view pic;
    float StressResults::*value;
};

// These rows line up with items 1, 2, 3, 6 and 7, as change_quantity writes item n on row 2n + 5:
// item 6 falls on 17.
constexpr std::array<ResultRow, 5> result_rows{{
    {7, result_picture::x, &StressResults::x},
    {9, result_picture::sigma_cls, &StressResults::sigma_cls},
    {11, result_picture::tau_cls, &StressResults::tau_cls},
    {17, result_picture::sigma_af_prime, &StressResults::sigma_af_prime},
    {19, result_picture::sigma_af, &StressResults::sigma_af},
}};

}  // namespace

void Dialogue::recompute_and_show()
{
    // Stored before anything is drawn, because print_report and keep_case later use results_
    // without computing it again.
    results_ = check(record_);
    for (const ResultRow& r : result_rows) {
        col_ = 55;
        row_ = static_cast<float>(r.row);
        field_clear();
        screen_.write(picture(r.pic, results_.*r.value));
        screen_.new_line();
    }
    screen_.locate(24, 1);
    screen_.write("(11=STAMPA)/(12=NUOVO CASO)/(13=USCITA)");
    // Called last, so the hook finds both results_ and the screen up to date.
    if (on_results_shown) on_results_shown(*this);
}

}  // namespace tbeam
