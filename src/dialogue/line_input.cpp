/*
 * Collects typed keys into a string and echoes them in step, so string and cells agree. Nothing is
 * kept between calls: erasing an entry needs its start and length from the caller.
 */
#include "dialogue/line_input.h"

namespace tbeam {

std::string read_line(Screen& screen, Terminal& terminal)
{
    std::string typed;
    for (;;) {
        const Key key = terminal.read_key(screen);
        switch (key.kind) {
        case KeyKind::character:
            // The last column stays free, so an entry never reaches it.
            if (screen.at_end_of_row() || screen.col() >= Screen::cols) {
                terminal.bell();
                break;
            }
            typed += key.ch;
            screen.write(std::string_view(&key.ch, 1));
            break;
        case KeyKind::backspace:
            if (typed.empty()) break;
            typed.pop_back();
            // The cursor moves back first because put blanks a cell without moving it: after "12"
            // typed from column 35 it goes from 37 to 36, where the 2 stands.
            screen.locate(screen.row(), screen.col() - 1);
            screen.put(screen.row(), screen.col(), Cell{});
            break;
        case KeyKind::enter:
            return typed;
        case KeyKind::end_of_file:
            // Once something is typed this key is ignored; closed throws even then, and the text
            // is lost.
            if (typed.empty()) throw InputClosed{};
            break;
        case KeyKind::closed:
            throw InputClosed{};
        case KeyKind::refused:
            terminal.bell();
            break;
        case KeyKind::redraw:
        case KeyKind::other:
        case KeyKind::interrupt:
        case KeyKind::quit:
        case KeyKind::suspend:
            break;
        }
    }
}

void erase_entry(Screen& screen, int row, int col, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) screen.put(row, col + static_cast<int>(i), Cell{});
    screen.locate(row, col);
}

}  // namespace tbeam
