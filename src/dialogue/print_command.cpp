// Item 11: the report of the case on the printer.
#include "dialogue/dialogue.h"

#include "report/report.h"
#include "report/report_page.h"

namespace tbeam {

void Dialogue::print_report()
{
    if (!title_asked_) {
        title_asked_ = true;
        clear_prompt();
        record_.set_print_title(read_text("TITOLO DI STAMPA "));
        title_pending_ = true;
        // The title is part of the case kept.
        keep_case();
    }
    PrintJob job;
    // The queue names the job, and a file queue its file, by the title.
    if (!record_.print_title().empty()) {
        job.name = record_.print_title();
    } else {
        job.name = record_.identifier().empty() ? "tbeam" : "tbeam " + record_.identifier();
    }
    // The dot-matrix report has the title on its first sheet only, where a
    // page is a sheet of its own and always has it.
    job.raw = build_report(record_, results_, title_pending_, &assessment_, units_);
    // Laid out only if the printer wants a page, for its paper.
    job.page = [record = record_, results = results_, heading = page_heading_, assessment = assessment_, units = units_,
                foot = page_foot_](Paper paper) { return build_page(record, results, heading, paper, &assessment, units, foot); };
    // A print may wait on its server for seconds: said while it does.
    clear_prompt();
    screen_.write("STAMPA IN CORSO...");
    terminal_.show(screen_);
    if (printer_.print(job)) {
        title_pending_ = false;
        if (const std::string notice = printer_.notice(); !notice.empty()) show_notice(std::string_view(notice).substr(0, 79));
    } else {
        // The case stays as it is: the user can mend the printer and ask
        // again. A job left behind on the server is named.
        const std::string notice = printer_.notice();
        show_notice(notice.empty() ? std::string_view(" *** STAMPANTE NON DISPONIBILE  ") : std::string_view(notice).substr(0, 79));
    }
}

}  // namespace tbeam
