// The five results beside the data, and the menu line below them.
#include "dialogue/dialogue.h"

#include "format/print_format.h"

#include <array>

namespace tbeam {

namespace {

// Each result on the row of the quantity it stands beside.
struct ResultRow {
    int beside;
    std::string_view pic;
    float StressResults::*value;
};

constexpr std::array<ResultRow, 5> result_rows{{
    {item::depth, result_picture::x, &StressResults::x},
    {item::cover, result_picture::sigma_cls, &StressResults::sigma_cls},
    {item::web, result_picture::tau_cls, &StressResults::tau_cls},
    {item::steel_compr, result_picture::sigma_af_prime, &StressResults::sigma_af_prime},
    {item::steel_tension, result_picture::sigma_af, &StressResults::sigma_af},
}};

}  // namespace

void Dialogue::recompute_and_show()
{
    results_ = check(record_);
    for (const ResultRow& r : result_rows) {
        clear_field(layout::data_row(r.beside), layout::result_col);
        screen_.write(picture(r.pic, results_.*r.value));
        screen_.new_line();
    }
    screen_.locate(layout::menu_row, 1);
    screen_.write("(11=STAMPA)/(12=NUOVO CASO)/(13=USCITA)");
    show_unsaved_mark();
    if (on_results_shown) on_results_shown(*this);
    save_pending_ = true;
}

}  // namespace tbeam
