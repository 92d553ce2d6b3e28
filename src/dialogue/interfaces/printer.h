// Where a finished report goes.
#pragma once

#include "report/paper.h"

#include <functional>
#include <string>

namespace tbeam {

// One report in both its forms: the printer decides which one it sends.
struct PrintJob {
    std::string name;
    // The bytes for a dot-matrix printer (Epson and IBM Proprinter codes).
    std::string raw;
    // The page as a PDF document, laid out for the paper of the printer;
    // empty when only the raw form exists.
    std::function<std::string(Paper)> page;
};

class Printer {
public:
    virtual ~Printer() = default;
    // Hands one report to the printer as one job. False when the printer
    // could not take it; nothing was printed then.
    virtual bool print(const PrintJob& job) = 0;
    // What the user must know of the last job, though it was taken (still
    // printing when the watch ended, queued behind another) or not (a job
    // the server kept though it was cancelled); empty for nothing.
    virtual std::string notice() const { return {}; }
};

}  // namespace tbeam
