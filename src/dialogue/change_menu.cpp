// The change menu: an item number on the prompt line, then a new value for
// that quantity, the identifier, the report, a new case or the end.
#include "dialogue/dialogue.h"

#include "format/print_format.h"
#include "format/units.h"

namespace tbeam {

namespace {

// The menu's own numbers: 9 stands for the identifier (its slot in the
// record is spare), and those past the quantities' 0 to 10.
constexpr float identifier_item = 9.0f;
constexpr float print_item = 11.0f;
constexpr float new_case_item = 12.0f;
constexpr float end_item = 13.0f;

// The row a value typed for item number `typed` is written on: 2N+5 from
// the number as typed, rounded once with the rule that rounds the number
// to its item, and kept on the screen, so that 2.4 writes on row 10.
int typed_item_row(float typed)
{
    const float row = round_half_away(2.0f * typed + 5.0f);
    if (!(row >= 1.0f)) return 1;
    return row > static_cast<float>(Screen::rows) ? Screen::rows : static_cast<int>(row);
}

}  // namespace

Dialogue::MenuExit Dialogue::change_menu()
{
    for (;;) {
        draw_menu_prompt();
        // The whole response is on the screen before the case is written:
        // a slow disk never holds back the next prompt.
        if (save_pending_) {
            save_pending_ = false;
            if (const CaseStore::Saving saving = keep_case(); !saving.saved()) {
                say_not_saved(saving);
                draw_menu_prompt();
            }
        }
        // The number is compared as typed: only the exact whole numbers take
        // their own paths; any other selects the quantity it rounds to.
        const float number = read_number("", true);
        // A warning holds for the very next item only.
        const int warned = leaving_item_;
        leaving_item_ = 0;

        if (number < 0.0f || number > print_item) {
            if (number == new_case_item) {
                leaving_item_ = warned;
                if (may_leave_case(static_cast<int>(new_case_item))) return MenuExit::new_case;
                continue;
            }
            if (number == end_item) return MenuExit::end;
            continue;
        }
        if (number == print_item) {
            print_report();
        } else if (number == identifier_item) {
            leaving_item_ = warned;
            change_identifier();
        } else {
            change_quantity(number);
        }
    }
}

void Dialogue::draw_menu_prompt()
{
    clear_prompt();
    // A case not saved stands in the way of the item just typed: said in
    // place of the prompt until the next item is typed.
    if (leaving_item_ != 0) {
        screen_.write(" *** " + record_.identifier() + " NON SALVATA: " + std::to_string(leaving_item_) + " DI NUOVO PER PROCEDERE  ");
        return;
    }
    screen_.set_reverse(true);
    screen_.write(" NUMERO DELLA GRANDEZZA DA MODIFICARE  ");
    screen_.set_reverse(false);
    screen_.write("  ");
}

void Dialogue::change_identifier()
{
    // The case goes on under the new identifier, as a copy: the store's
    // case of the old one stays as it was last kept. An identifier another
    // case already has is refused, and so is one that could not be looked
    // up: the copy's first save would overwrite that case.
    const std::string old = record_.identifier();
    for (;;) {
        ask_identifier(" NUOVO IDENTIFICATORE -> TRAVE (max 10 car.):");
        const std::string& typed = record_.identifier();
        if (store_ == nullptr || typed.empty() || typed == old) break;
        const CaseStore::Lookup found = store_->look_up(typed);
        if (found == CaseStore::Lookup::absent) break;
        show_notice(found == CaseStore::Lookup::failed ? " *** ARCHIVIO NON LEGGIBILE" : " *** TRAVE GIA' IN ARCHIVIO");
    }
    // The case on the screen unsaved: tried once more before it goes on
    // under another name, and kept as it is if the user has not been told.
    if (record_.identifier() != old) {
        std::string typed = record_.identifier();
        record_.set_identifier(old);
        if (!may_leave_case(static_cast<int>(identifier_item))) return;
        record_.set_identifier(std::move(typed));
    } else {
        leaving_item_ = 0;
    }

    // What a longer old identifier left behind goes; the heading stays.
    constexpr int end = layout::identifier_col + static_cast<int>(max_identifier_length);
    for (int c = layout::identifier_col; c < end; ++c) screen_.put(layout::identifier_row, c, Cell{});
    screen_.locate(layout::identifier_row, layout::identifier_col);
    screen_.write(record_.identifier());
    save_pending_ = true;
}

void Dialogue::change_quantity(float number)
{
    const int item = static_cast<int>(round_half_away(number));
    for (;;) {
        clear_prompt();
        screen_.write("N.");
        write_number(number);
        const float value = read_number(":  NUOVO VALORE ");
        // Numbers from 10.5 round to 11, which names no quantity: the value
        // typed for it is dropped.
        if (!record_.set(item, value)) return;
        // Only the exact numbers 3 and 4 are held to the width rule.
        const bool width_typed = number == static_cast<float>(item::web) || number == static_cast<float>(item::flange);
        if (!width_typed || record_.flange_fits()) break;
        show_notice(" *** DIMENSIONE INCOMPATIBILE  ");
    }

    clear_prompt();
    if (number == static_cast<float>(item::moment)) {
        // Shown as typed, in kg*m (or kN*m), and held in kg*cm.
        clear_field(layout::moment_row, layout::moment_col);
        write_number(record_.get(item::moment));
        record_.set(item::moment, moment_held(record_.get(item::moment), units_));
    } else if (item == item::shear && units_ == UnitSystem::si) {
        // Shown as typed, in kN, and held in kg.
        clear_field(typed_item_row(number), layout::data_col);
        write_number(record_.get(item));
        screen_.new_line();
        record_.set(item, force_held(record_.get(item), units_));
    } else if (number == static_cast<float>(item::modular_ratio)) {
        clear_field(layout::n_row, layout::n_col);
        write_number(record_.get(item::modular_ratio));
        screen_.new_line();
    } else {
        clear_field(typed_item_row(number), layout::data_col);
        write_number(record_.get(item));
        screen_.new_line();
    }
    recompute_and_show();
}

void Dialogue::show_notice(std::string_view notice)
{
    clear_prompt();
    screen_.write(notice);
    terminal_.pause(screen_, pause_);
}

}  // namespace tbeam
