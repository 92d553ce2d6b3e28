// The five results beside the data, a negative moment said beside
// them, and the menu line below.
#include "dialogue/dialogue.h"

#include "format/print_format.h"
#include "format/result_columns.h"

namespace tbeam {

void Dialogue::recompute_and_show()
{
    results_ = check(record_);
    // Each result the screen shows on the row of the quantity it stands beside.
    for (const ResultColumn& r : result_table) {
        if (r.beside < 0) continue;
        clear_field(layout::data_row(r.beside), layout::result_col);
        screen_.write(picture(r.picture, results_.*r.value));
        screen_.new_line();
    }
    // The figures of a negative moment are those of the section turned
    // over: said beside them, and cleared when the moment turns positive.
    clear_field(layout::bending_row, layout::bending_col);
    if (hogging(record_)) screen_.write("M<0: LEMBO INF. COMPRESSO");
    screen_.locate(layout::menu_row, 1);
    screen_.write("(11=STAMPA)/(12=NUOVO CASO)/(13=USCITA)");
    show_unsaved_mark();
    if (on_results_shown) on_results_shown(*this);
    save_pending_ = true;
}

}  // namespace tbeam
