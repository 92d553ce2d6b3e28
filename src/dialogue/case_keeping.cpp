// The case kept in the store after every change: written once the whole
// response is on the screen, so that a slow disk never holds back what the
// user sees; a write that fails is said with its reason, the case named on
// row 3 until it is saved, and tried again at the next change and before a
// new case takes its place.
#include "dialogue/dialogue.h"

#include <algorithm>

namespace tbeam {

namespace {

constexpr std::string_view unsaved_label = " *** NON SALVATE: ";
// Row 3 holds nothing else at its left: no item number reaches it; the
// verification has its right from column 55.
constexpr int unsaved_row = 3;
constexpr std::size_t unsaved_width = 53;

}  // namespace

CaseStore::Saving Dialogue::keep_case()
{
    // A case typed with no identifier is not kept.
    if (store_ == nullptr || record_.identifier().empty()) {
        case_unsaved_ = false;
        show_unsaved_mark();
        return {};
    }
    terminal_.show(screen_);
    CaseStore::Saving saving = store_->save(record_, results_);
    if (saving.saved()) {
        forget_unsaved(record_.identifier());
    } else {
        const auto it = std::find_if(unsaved_.begin(), unsaved_.end(),
                                     [&](const Unsaved& u) { return u.identifier == record_.identifier(); });
        if (it == unsaved_.end()) {
            unsaved_.push_back({record_.identifier(), saving.reason});
        } else {
            it->reason = saving.reason;
        }
    }
    case_unsaved_ = !saving.saved();
    show_unsaved_mark();
    return saving;
}

void Dialogue::say_not_saved(const CaseStore::Saving& saving)
{
    if (saving.outcome == CaseStore::Saving::Outcome::taken) {
        show_notice(" *** TABELLA APERTA DA UN ALTRO TBEAM");
        return;
    }
    std::string notice = " *** ARCHIVIO NON AGGIORNATO: " + saving.reason;
    show_notice(std::string_view(notice).substr(0, static_cast<std::size_t>(layout::last_field_col)));
}

void Dialogue::show_unsaved_mark()
{
    std::string text;
    if (!unsaved_.empty()) {
        text = unsaved_label;
        for (std::size_t i = 0; i < unsaved_.size(); ++i) {
            if (i > 0) text += ", ";
            text += unsaved_[i].identifier;
        }
        if (text.size() > unsaved_width) text = text.substr(0, unsaved_width - 3) + "...";
    }
    text.resize(unsaved_width, ' ');
    for (std::size_t i = 0; i < text.size(); ++i) screen_.put(unsaved_row, 1 + static_cast<int>(i), Cell{text[i], false});
}

void Dialogue::forget_unsaved(const std::string& identifier)
{
    unsaved_.erase(std::remove_if(unsaved_.begin(), unsaved_.end(), [&](const Unsaved& u) { return u.identifier == identifier; }),
                   unsaved_.end());
}

bool Dialogue::may_leave_case(int menu_item)
{
    if (!case_unsaved_) return true;
    if (leaving_item_ == menu_item) {
        leaving_item_ = 0;
        return true;
    }
    // Once more before the case goes from the screen.
    const CaseStore::Saving saving = keep_case();
    if (saving.saved()) return true;
    leaving_item_ = menu_item;
    return false;
}

}  // namespace tbeam
