// The start of a case: the heading, then the identifier, the moment and the
// shear on the prompt line, then the section quantities beside their labels.
#include "console/dialogue.h"

#include "console/line_input.h"

#include <array>

namespace tbeam {

namespace {

struct DataRow {
    int item;
    std::string_view label;
    std::string_view symbol;  // 8 characters, ending on column 35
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
    title_asked_ = 0.0f;

    screen_.set_colors(0, 7);
    screen_.locate(1, 54);
    screen_.write(" VERIFICA A FLESSIONE ");
    screen_.new_line();
    screen_.locate(2, 54);
    screen_.write("  RETTA: TRAVE A 'T'  ");
    screen_.new_line();
    screen_.set_colors(7, 0);

    record_.set(item::modular_ratio, default_modular_ratio);
    entry_phase_ = 0.0f;
    screen_.locate(4, 60);
    screen_.write("10. n =");
    write_number(record_.get(item::modular_ratio));
    screen_.new_line();

    ask_identifier(" IDENTIFICAZIONE -> TRAVE (max 10 car.): ");

    row_ = 23;
    clear_for_entry();
    row_ = 1;
    position();
    screen_.write("9.  TRAVE: ");
    screen_.write(record_.identifier());
    screen_.new_line();

    row_ = 23;
    clear_for_entry();
    record_.set(item::moment, read_number(" MOMENTO FLETTENTE (Kgm) "));
    record_.set(item::moment, record_.get(item::moment) * 100.0f);

    row_ = 5;
    clear_for_entry();
    screen_.write("0.  MOMENTO FLETTENTE =");
    write_number(record_.get(item::moment) / 100.0f);
    screen_.new_line();

    // The prompt and the typed shear stay on the prompt line until the
    // change menu takes it over.
    row_ = 23;
    clear_for_entry();
    record_.set(item::shear, read_number(" SOLLECITAZIONE DI TAGLIO (Kg) "));

    first_entry();
}

void Dialogue::first_entry()
{
    row_ = 7;
    entry_phase_ = 1.0f;
    col_ = 1;
    position();

    for (const DataRow& data : data_rows) {
        if (data.item != item::depth) screen_.new_line();
        screen_.write(data.label);
        screen_.tab(28);
        screen_.write(data.symbol);
        const int entry_row = screen_.row();
        const int entry_col = screen_.col();
        record_.set(data.item, read_number("", true));
        // A flange narrower than the web is asked again at once, in place.
        while (data.item == item::flange && !record_.flange_fits()) {
            erase_entry(screen_, entry_row, entry_col, static_cast<std::size_t>(80 - entry_col));
            record_.set(data.item, read_number("", true));
        }
        screen_.new_line();
        row_ = static_cast<float>(2 * data.item + 5);
        clear_for_entry();
        write_number(record_.get(data.item));
        screen_.new_line();
    }

    screen_.new_line();
    screen_.write("8.  TAGLIO");
    screen_.tab(34);
    screen_.write("=");
    write_number(record_.get(item::shear));
    screen_.new_line();
}

}  // namespace tbeam
