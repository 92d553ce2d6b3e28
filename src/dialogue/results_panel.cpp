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
        screen_.write(picture(picture_in(r, units_), figure_in(r, results_, units_)));
        screen_.new_line();
    }
    // The figures of a negative moment are those of the section turned
    // over: said beside them, and cleared when the moment turns positive.
    clear_field(layout::bending_row, layout::bending_col);
    if (hogging(record_)) screen_.write("M<0: LEMBO INF. COMPRESSO");
    show_verification();
    screen_.locate(layout::menu_row, 1);
    screen_.write("(11=STAMPA)/(12=NUOVO CASO)/(13=USCITA)");
    show_unsaved_mark();
    if (on_results_shown) on_results_shown(*this);
    save_pending_ = true;
}

namespace {

// The verdict as row 21 has room for it: the short name and the
// utilisation with two decimals ("U>99" past 99).
std::string verdict_line(const Judgement& j)
{
    std::string text;
    // The resistance of a section with nothing in tension is none at all.
    if (j.ultimate && j.no_tension_steel) return "TESA ASSENTE";
    switch (j.verdict) {
    case Judgement::Verdict::verified: text = "VERIFICATA"; break;
    case Judgement::Verdict::shear_reinforcement: text = "ARM. A TAGLIO"; break;
    case Judgement::Verdict::not_verified: text = "NON VERIFICATA"; break;
    case Judgement::Verdict::incomplete: text = "INCOMPLETA"; break;
    case Judgement::Verdict::not_assessable: return "NON VALUTABILE";
    }
    return text + (j.utilisation > 99.0f ? " U>99" : " U=" + two_decimals(j.utilisation));
}

}  // namespace

void Dialogue::show_verification()
{
    assessment_ = assess(merged(record_.verification(), run_verification_), record_, results_);
    // Nothing asked: the screen as it always was (what an earlier case of
    // the table asked for cleared).
    if (!assessment_.asked) {
        if (verification_shown_) {
            clear_field(layout::verification_row, layout::verification_col);
            clear_field(layout::judged_shear_row, layout::verdict_col);
            clear_field(layout::verdict_row, layout::verdict_col);
        }
        verification_shown_ = false;
        return;
    }
    // The shear stress the verdict judges, where it judges one: the screen
    // shows Tau cls, the verdict Tau z.
    clear_field(layout::judged_shear_row, layout::verdict_col);
    if (assessment_.judgement && is_valid(assessment_.judgement->tau_c1)) {
        const std::string_view pic = units_ == UnitSystem::si ? "Tau z = ##.##" : "Tau z = ##.#";
        screen_.write(picture(pic, in_system(assessment_.judgement->tau, Quantity::stress, units_)));
    }
    verification_shown_ = true;
    const auto width = static_cast<std::size_t>(layout::verification_width);
    clear_field(layout::verification_row, layout::verification_col);
    std::string applied = assessment_.applied;
    // Several methods (but NTC, the three): joined by + with SLE- dropped,
    // "RARA+QP C25/30 B450C".
    if (const std::size_t blank = applied.find(' '); applied.substr(0, blank).find('+') != std::string::npos) {
        for (std::size_t at = applied.find("SLE-"); at != std::string::npos && at < applied.find(' '); at = applied.find("SLE-", at)) {
            applied.erase(at, 4);
        }
    }
    // The method, the concrete and n say more than the steel's name where
    // all four do not fit.
    if (const std::size_t n_at = applied.find(" n="); applied.size() > width && n_at != std::string::npos) {
        const std::size_t second = applied.find(' ', applied.find(' ') + 1);
        if (second < n_at) applied.erase(second, n_at - second);
    }
    screen_.write(applied.substr(0, width));
    clear_field(layout::verdict_row, layout::verdict_col);
    screen_.write((assessment_.judgement ? verdict_line(*assessment_.judgement) : short_reason(assessment_.reason)).substr(0, width));
}

}  // namespace tbeam
