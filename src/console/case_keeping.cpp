// The case kept in the store after every change: the screen shown first,
// so that a slow disk never holds back what the user sees; a write that
// fails is said on the prompt line and tried again at the next change.
#include "console/dialogue.h"

#include <algorithm>

namespace tbeam {

void Dialogue::keep_case()
{
    // A case typed with no identifier is not kept.
    if (store_ == nullptr || record_.identifier().empty()) return;
    terminal_.show(screen_);
    if (store_->save(record_, results_)) {
        forget_unsaved(record_.identifier());
        return;
    }
    if (std::find(unsaved_.begin(), unsaved_.end(), record_.identifier()) == unsaved_.end()) {
        unsaved_.push_back(record_.identifier());
    }
    show_notice(" *** ARCHIVIO NON AGGIORNATO");
}

void Dialogue::forget_unsaved(const std::string& identifier)
{
    unsaved_.erase(std::remove(unsaved_.begin(), unsaved_.end(), identifier), unsaved_.end());
}

}  // namespace tbeam
