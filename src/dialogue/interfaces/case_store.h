// Where the dialogue keeps its cases: found again by their identifier,
// written after every change. The dialogue knows only this; the table of
// cases on disk is one kind, a scripted one in memory another.
#pragma once

#include "analysis/case_record.h"
#include "analysis/stress_check.h"

#include <string>

namespace tbeam {

class CaseStore {
public:
    // `unreadable`: there is such a case, but it cannot be read; `failed`:
    // the store itself could not be read, so nobody knows.
    enum class Lookup { absent, found, unreadable, failed };

    virtual ~CaseStore() = default;
    // The case of that identifier, as the first entry would hold it: its
    // quantities (the moment in kg*cm), n, the print title.
    virtual Lookup load(const std::string& identifier, CaseRecord& record) = 0;
    // Whether some case has that identifier, readable or not (`found`),
    // none has (`absent`), or the store could not be read (`failed`).
    virtual Lookup look_up(const std::string& identifier) = 0;
    // What became of a save: `saved`; `failed`, with the reason in the
    // program's words ("disco pieno"); `taken`: another program of ours
    // holds the store now, and nothing more is written to it.
    struct Saving {
        enum class Outcome { saved, failed, taken };
        Outcome outcome = Outcome::saved;
        std::string reason;
        bool saved() const { return outcome == Outcome::saved; }
    };
    // The case written under its identifier, with its results: its own
    // case replaced, or a new one added.
    virtual Saving save(const CaseRecord& record, const StressResults& results) = 0;
};

}  // namespace tbeam
