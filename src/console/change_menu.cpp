// The change menu: an item number on the prompt line, then a new value for
// that quantity, the identifier, the report, a new case or the end.
#include "console/dialogue.h"

#include "format/print_format.h"

namespace tbeam {

Dialogue::MenuExit Dialogue::change_menu()
{
    for (;;) {
        entry_phase_ = 0.0f;
        row_ = 23;
        clear_for_entry();
        screen_.set_colors(0, 7);
        screen_.write(" NUMERO DELLA GRANDEZZA DA MODIFICARE  ");
        screen_.set_colors(7, 0);
        // The number is compared as typed: only the exact whole numbers take
        // their own paths; any other selects the quantity it rounds to.
        const float number = read_number("  ", true);

        if (number < 0.0f || number > 11.0f) {
            if (number == 12.0f) return MenuExit::new_case;
            if (number == 13.0f) return MenuExit::end;
            continue;
        }
        if (number == 11.0f) {
            print_report();
        } else if (number == 9.0f) {
            change_identifier();
        } else {
            change_quantity(number);
        }
    }
}

void Dialogue::change_identifier()
{
    ask_identifier(" NUOVO IDENTIFICATORE -> TRAVE (max 10 car.):");

    row_ = 1;
    col_ = 12;
    // What a longer old identifier left behind goes; the heading stays.
    for (int c = 12; c < 12 + static_cast<int>(max_identifier_length); ++c) screen_.put(1, c, Cell{});
    position();
    screen_.write(record_.identifier());
}

void Dialogue::change_quantity(float number)
{
    const int item = static_cast<int>(round_half_away(number));
    for (;;) {
        row_ = 23;
        clear_for_entry();
        screen_.write("N.");
        write_number(number);
        const float value = read_number(":  NUOVO VALORE ");
        // Numbers from 10.5 round to 11, which names no quantity: the value
        // typed for it is dropped.
        if (!record_.set(item, value)) return;
        // Only the exact numbers 3 and 4 are held to the width rule.
        const bool width_typed = number == 3.0f || number == 4.0f;
        if (!width_typed || record_.flange_fits()) break;
        show_notice(" *** DIMENSIONE INCOMPATIBILE  ");
    }

    row_ = 23;
    clear_for_entry();
    if (number == 0.0f) {
        row_ = 5;
        col_ = 24;
        field_clear();
        write_number(record_.get(item::moment));
        record_.set(item::moment, record_.get(item::moment) * 100.0f);
    } else if (number == 10.0f) {
        row_ = 4;
        col_ = 67;
        field_clear();
        write_number(record_.get(item::modular_ratio));
        screen_.new_line();
    } else {
        row_ = 2.0f * number + 5.0f;
        col_ = 35;
        field_clear();
        write_number(record_.get(item));
        screen_.new_line();
    }
    recompute_and_show();
}

void Dialogue::show_notice(std::string_view notice)
{
    row_ = 23;
    entry_phase_ = 0.0f;
    clear_for_entry();
    screen_.write(notice);
    terminal_.pause(screen_, pause_);
}

}  // namespace tbeam
