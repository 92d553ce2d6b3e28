// The start of a case: the heading, then the identifier, the moment and the
// shear on the prompt line, then the section quantities beside their labels.
#include "dialogue/dialogue.h"

#include "dialogue/line_input.h"
#include "format/units.h"

#include <array>

namespace tbeam {

namespace {

struct DataRow {
    int item;
    std::string_view label;
    std::string_view symbol;  // 8 characters, its last blank on the data column
};

constexpr std::array<DataRow, 7> data_rows{{
    {item::depth, "1.  ALTEZZA UTILE", "(h)   = "},
    {item::cover, "2.  COPRIFERRO SUP.", "(h')  = "},
    {item::web, "3.  LARGH. ANIMA", "(b)   = "},
    {item::flange, "4.  LARGHEZZA ALA", "(B)   = "},
    {item::slab, "5.  SPESSORE SUOLA", "(d)   = "},
    {item::steel_compr, "6.  ACCIAIO COMPR.", "(Af') = "},
    {item::steel_tension, "7.  ACCIAIO TESO", "(Af)  = "},
}};

}  // namespace

void Dialogue::start_up()
{
    screen_.clear();

    screen_.set_reverse(true);
    screen_.locate(layout::heading_row, layout::heading_col);
    screen_.write(" VERIFICA A FLESSIONE ");
    screen_.new_line();
    screen_.locate(layout::heading_row + 1, layout::heading_col);
    screen_.write("  RETTA: TRAVE A 'T'  ");
    screen_.new_line();
    screen_.set_reverse(false);

    screen_.locate(layout::n_row, layout::n_label_col);
    screen_.write("10. n =");
    write_number(record_.get(item::modular_ratio));
    screen_.new_line();
    // The cases an earlier one left unsaved stay named.
    if (!unsaved_.empty()) show_unsaved_mark();

    // A case the store has opens as it was left; any other is typed in. No
    // case starts under an identifier that could not be looked up: its
    // first save would overwrite the stored one.
    for (;;) {
        ask_identifier(" IDENTIFICAZIONE -> TRAVE (max 10 car.): ");
        if (store_ == nullptr || record_.identifier().empty()) break;
        CaseRecord stored;
        const CaseStore::Lookup found = store_->load(record_.identifier(), stored);
        if (found == CaseStore::Lookup::found) {
            open_stored_case(stored);
            return;
        }
        if (found == CaseStore::Lookup::absent) break;
        show_notice(found == CaseStore::Lookup::unreadable ? " *** RIGA NON LEGGIBILE" : " *** ARCHIVIO NON LEGGIBILE");
    }

    clear_prompt();
    screen_.locate(layout::identifier_row, 1);
    screen_.write("9.  TRAVE: ");
    screen_.write(record_.identifier());
    screen_.new_line();

    clear_prompt();
    const bool si = units_ == UnitSystem::si;
    record_.set(item::moment, moment_held(read_number(si ? " MOMENTO FLETTENTE (kNm) " : " MOMENTO FLETTENTE (Kgm) "), units_));

    clear_field(layout::moment_row, 1);
    screen_.write("0.  MOMENTO FLETTENTE =");
    write_number(moment_shown(record_.get(item::moment), units_));
    screen_.new_line();

    // The prompt and the typed shear stay on the prompt line until the
    // change menu takes it over.
    clear_prompt();
    record_.set(item::shear, force_held(read_number(si ? " SOLLECITAZIONE DI TAGLIO (kN) " : " SOLLECITAZIONE DI TAGLIO (Kg) "), units_));

    first_entry();
}

void Dialogue::open_stored_case(const CaseRecord& stored)
{
    record_ = stored;
    // A case with its print title prints it on its first report unasked.
    if (!record_.print_title().empty()) {
        title_asked_ = true;
        title_pending_ = true;
    }
    show_data();
}

// Every quantity where the first entry leaves it: the identifier, the
// moment, items 1 to 7 beside their labels, the shear, and n.
void Dialogue::show_data()
{
    clear_prompt();
    screen_.locate(layout::identifier_row, 1);
    screen_.write("9.  TRAVE: ");
    screen_.write(record_.identifier());
    screen_.new_line();
    clear_field(layout::n_row, layout::n_col);
    write_number(record_.get(item::modular_ratio));
    screen_.new_line();
    clear_field(layout::moment_row, 1);
    screen_.write("0.  MOMENTO FLETTENTE =");
    write_number(moment_shown(record_.get(item::moment), units_));
    screen_.new_line();
    for (const DataRow& data : data_rows) {
        const int row = layout::data_row(data.item);
        screen_.locate(row, 1);
        screen_.write(data.label);
        screen_.tab(layout::symbol_col);
        screen_.write(data.symbol);
        clear_field(row, layout::data_col);
        write_number(record_.get(data.item));
        screen_.new_line();
    }
    screen_.locate(layout::data_row(item::shear), 1);
    screen_.write("8.  TAGLIO");
    screen_.tab(layout::shear_equals_col);
    screen_.write("=");
    write_number(force_shown(record_.get(item::shear), units_));
    screen_.new_line();
    clear_prompt();
}

void Dialogue::first_entry()
{
    screen_.locate(layout::first_data_row, 1);

    for (const DataRow& data : data_rows) {
        // An empty line between two quantities.
        if (data.item != item::depth) screen_.new_line();
        screen_.write(data.label);
        screen_.tab(layout::symbol_col);
        screen_.write(data.symbol);
        const int entry_row = screen_.row();
        const int entry_col = screen_.col();
        record_.set(data.item, read_number("", true));
        // A flange narrower than the web is asked again at once, in place.
        while (data.item == item::flange && !record_.flange_fits()) {
            erase_entry(screen_, entry_row, entry_col, static_cast<std::size_t>(Screen::cols - entry_col));
            record_.set(data.item, read_number("", true));
        }
        screen_.new_line();
        // The typed entry gives way to the figure as the program holds it.
        clear_field(layout::data_row(data.item), layout::data_col);
        write_number(record_.get(data.item));
        screen_.new_line();
    }

    screen_.new_line();
    screen_.write("8.  TAGLIO");
    screen_.tab(layout::shear_equals_col);
    screen_.write("=");
    write_number(force_shown(record_.get(item::shear), units_));
    screen_.new_line();
}

}  // namespace tbeam
