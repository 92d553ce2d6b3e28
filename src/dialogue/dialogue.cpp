#include "dialogue/dialogue.h"

#include "dialogue/line_input.h"
#include "format/blanks.h"
#include "format/number_entry.h"
#include "format/print_format.h"

namespace tbeam {

Dialogue::Dialogue(Screen& screen, Terminal& terminal, Printer& printer, std::chrono::milliseconds pause,
                   CaseStore* store)
    : screen_(screen), terminal_(terminal), printer_(printer), pause_(pause), store_(store)
{
}

void Dialogue::run()
{
    try {
        for (;;) {
            reset();
            start_up();
            recompute_and_show();
            if (change_menu() == MenuExit::end) return;
        }
    } catch (const InputClosed&) {
        // The keyboard is gone: end as item 13 does.
    }
}

void Dialogue::reset()
{
    record_.reset();
    results_ = StressResults{};
    title_asked_ = false;
    title_pending_ = false;
    save_pending_ = false;
    case_unsaved_ = false;
    leaving_item_ = 0;
    assessment_ = {};
    verification_shown_ = false;
}

void Dialogue::clear_field(int row, int col)
{
    screen_.locate(row, col);
    screen_.write(std::string(static_cast<std::size_t>(layout::last_field_col + 1 - screen_.col()), ' '));
    screen_.new_line();
    screen_.locate(row, col);
}

void Dialogue::write_number(float value) { screen_.write(free_format(value)); }

float Dialogue::read_number(std::string_view prompt, bool stay_on_line)
{
    screen_.write(prompt);
    const int row = screen_.row();
    const int col = screen_.col();
    for (;;) {
        const std::string typed = read_line(screen_, terminal_);
        if (const auto value = parse_number(typed)) {
            if (!stay_on_line) screen_.new_line();
            return *value;
        }
        terminal_.bell();
        erase_entry(screen_, row, col, typed.size());
    }
}

void Dialogue::ask_identifier(std::string_view prompt)
{
    // Asked again on a clean prompt line while it is too long. A blank at
    // either end of a beam's name is never meant: it would name another
    // case than the one the table has.
    std::string identifier;
    for (;;) {
        clear_prompt();
        identifier = read_text(prompt);
        identifier = std::string(trimmed(identifier));
        if (identifier.size() <= max_identifier_length) break;
        // Refused like a number that cannot be read.
        terminal_.bell();
    }
    record_.set_identifier(std::move(identifier));
}

std::string Dialogue::read_text(std::string_view prompt)
{
    screen_.write(prompt);
    std::string typed = read_line(screen_, terminal_);
    screen_.new_line();
    return typed;
}

}  // namespace tbeam
