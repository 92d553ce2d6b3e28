// The case kept in the store after every change: written once the whole
// response is on the screen, so that a slow disk never holds back what the
// user sees; a write that fails is said, marked on row 3 while the case
// stays unsaved, and tried again at the next change.
#include "dialogue/dialogue.h"

#include <algorithm>

namespace tbeam {

namespace {

constexpr std::string_view unsaved_mark = " *** ARCHIVIO NON AGGIORNATO";
// Row 3 holds nothing else: no item number reaches it.
constexpr int unsaved_row = 3;

}  // namespace

bool Dialogue::keep_case()
{
    // A case typed with no identifier is not kept.
    if (store_ == nullptr || record_.identifier().empty()) {
        case_unsaved_ = false;
        show_unsaved_mark();
        return true;
    }
    terminal_.show(screen_);
    const bool saved = store_->save(record_, results_);
    if (saved) {
        forget_unsaved(record_.identifier());
    } else if (std::find(unsaved_.begin(), unsaved_.end(), record_.identifier()) == unsaved_.end()) {
        unsaved_.push_back(record_.identifier());
    }
    case_unsaved_ = !saved;
    show_unsaved_mark();
    return saved;
}

void Dialogue::show_unsaved_mark()
{
    for (std::size_t i = 0; i < unsaved_mark.size(); ++i) {
        screen_.put(unsaved_row, 1 + static_cast<int>(i), Cell{case_unsaved_ ? unsaved_mark[i] : ' ', false});
    }
}

void Dialogue::forget_unsaved(const std::string& identifier)
{
    unsaved_.erase(std::remove(unsaved_.begin(), unsaved_.end(), identifier), unsaved_.end());
}

}  // namespace tbeam
