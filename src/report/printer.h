// Where a finished report goes.
#pragma once

#include <string>

namespace tbeam {

class Printer {
public:
    virtual ~Printer() = default;
    // Hands one report to the printer as one job. False when the printer
    // could not take it; nothing was printed then.
    virtual bool print(const std::string& job_name, const std::string& bytes) = 0;
};

}  // namespace tbeam
