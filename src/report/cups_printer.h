// The system's printer, through the CUPS spooler. The only part of the
// program that knows about CUPS.
#pragma once

#include "report/printer.h"

#include <chrono>

namespace tbeam {

class CupsPrinter : public Printer {
public:
    // However the print server behaves, the answer comes within this time.
    static constexpr std::chrono::milliseconds patience{4000};

    // `give_up`, when given, is asked often during every wait: once it says
    // yes the print ends at once, as a failure.
    explicit CupsPrinter(bool (*give_up)() = nullptr) : give_up_(give_up) {}

    // One raw job (no filters, so the printer's control codes arrive as
    // they are) to the default destination, found as every CUPS client
    // finds it: PRINTER, LPDEST, the user's lpoptions, the server's default.
    bool print(const std::string& job_name, const std::string& bytes) override;

private:
    bool (*give_up_)();
};

}  // namespace tbeam
