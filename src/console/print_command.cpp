// Item 11: the report of the case on the printer.
#include "console/dialogue.h"

#include "report/report.h"

namespace tbeam {

void Dialogue::print_report()
{
    if (title_asked_ == 0.0f) {
        title_asked_ = 1.0f;
        row_ = 23;
        col_ = 1;
        field_clear();
        record_.set_print_title(read_text("TITOLO DI STAMPA "));
        title_pending_ = true;
    }
    const std::string bytes = build_report(record_, results_, title_pending_);
    const std::string job = record_.identifier().empty() ? "tbeam" : "tbeam " + record_.identifier();
    if (printer_.print(job, bytes)) {
        title_pending_ = false;
    } else {
        // The case stays as it is: the user can mend the printer and ask again.
        show_notice(" *** STAMPANTE NON DISPONIBILE  ");
    }
}

}  // namespace tbeam
