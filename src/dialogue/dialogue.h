// The program's one screen and its dialogue: the first entry of a case, the
// results beside the data, and the change menu that follows.
#pragma once

#include "report/report_page.h"

#include "analysis/case_record.h"
#include "analysis/stress_check.h"
#include "analysis/verification.h"
#include "dialogue/layout.h"
#include "format/units.h"
#include "dialogue/screen.h"
#include "dialogue/interfaces/terminal.h"
#include "dialogue/interfaces/printer.h"
#include "dialogue/interfaces/case_store.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tbeam {

class Dialogue {
public:
    // `pause` is how long a notice stays alone on the prompt line. With a
    // `store`, a case is found again by its identifier and kept there after
    // every change.
    Dialogue(Screen& screen, Terminal& terminal, Printer& printer,
             std::chrono::milliseconds pause = std::chrono::milliseconds(1000), CaseStore* store = nullptr);

    // Runs case after case until item 13 or the end of the keyboard.
    void run();

    const CaseRecord& record() const { return record_; }
    // The cases the store could not take when they were last changed, with
    // the reason of the last refusal: lost unless the user acts.
    struct Unsaved {
        std::string identifier;
        std::string reason;
        friend bool operator==(const Unsaved&, const Unsaved&) = default;
    };
    const std::vector<Unsaved>& unsaved() const { return unsaved_; }
    const StressResults& results() const { return results_; }

    // The job's heading, at the top of every printed page (UTF-8).
    void set_page_heading(std::string heading) { page_heading_ = std::move(heading); }
    // The date and revision in the printed page's foot.
    void set_page_foot(PageFoot foot) { page_foot_ = std::move(foot); }
    // The verification the program was started with: a stored case's own
    // method and materials win over it.
    void set_verification(VerificationRequest run) { run_verification_ = std::move(run); }
    const Assessment& assessment() const { return assessment_; }
    // The units the moment and the shear are typed and shown in, and the
    // stresses shown and printed in.
    void set_units(UnitSystem units) { units_ = units; }

    // Called after every recomputation has been shown (tests watch it).
    std::function<void(const Dialogue&)> on_results_shown;

private:
    enum class MenuExit { new_case, end };

    // start_up.cpp
    void start_up();
    void first_entry();
    // A case found in the store, shown as its first entry leaves it.
    void open_stored_case(const CaseRecord& stored);
    void show_data();
    // case_keeping.cpp: the case written after the next prompt is drawn;
    // what the store said of it.
    CaseStore::Saving keep_case();
    // The notice of a save that failed, on the prompt line, for a while.
    void say_not_saved(const CaseStore::Saving& saving);
    void forget_unsaved(const std::string& identifier);
    // Row 3 names every case not saved, while any is not.
    void show_unsaved_mark();
    // Whether the case on the screen may give way to another (item 12, or
    // item 9 to another identifier): saved, or saved now, or the user has
    // typed the same item again after being told it is not.
    bool may_leave_case(int menu_item);
    // results_panel.cpp
    void recompute_and_show();
    void show_verification();
    // change_menu.cpp
    MenuExit change_menu();
    void draw_menu_prompt();
    void change_quantity(float number);
    void change_identifier();
    void show_notice(std::string_view notice);
    // print_command.cpp
    void print_report();

    // Screen helpers shared by every state. A field is blanked from its
    // start to the last field column, and the cursor left at its start.
    void clear_field(int row, int col);
    void clear_prompt() { clear_field(layout::prompt_row, 1); }
    void write_number(float value);

    // Entries at the cursor. Each is echoed; a refused number rings the bell
    // and is read again at the same place.
    float read_number(std::string_view prompt, bool stay_on_line = false);
    std::string read_text(std::string_view prompt);
    void ask_identifier(std::string_view prompt);

    // Every variable back to where a run starts.
    void reset();

    Screen& screen_;
    Terminal& terminal_;
    Printer& printer_;
    std::chrono::milliseconds pause_;
    CaseStore* store_;
    std::vector<Unsaved> unsaved_;

    CaseRecord record_;
    StressResults results_;
    VerificationRequest run_verification_;
    UnitSystem units_ = UnitSystem::kg;
    Assessment assessment_;
    bool verification_shown_ = false;

    // The print title is asked once a case; its line goes with the first
    // report that reaches the printer.
    bool title_asked_ = false;
    bool title_pending_ = false;
    std::string page_heading_;
    PageFoot page_foot_;

    // A change not yet written to the store: written once the screen has
    // the whole response, the next prompt included.
    bool save_pending_ = false;
    // The store refused the case on the screen at its last write.
    bool case_unsaved_ = false;
    // The item (12, or 9) the user was told would leave an unsaved case:
    // typed again next, it goes on. 0 when none.
    int leaving_item_ = 0;
};

}  // namespace tbeam
