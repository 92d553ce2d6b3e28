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

    // One job to the default destination, found as every CUPS client finds
    // it: PRINTER, LPDEST, the user's lpoptions, the server's default. A raw
    // queue (a dot-matrix printer) gets the raw bytes, unfiltered so that
    // its control codes arrive as they are; any other queue gets the page,
    // if it takes PDF.
    bool print(const PrintJob& job) override;
    // The raw bytes alone.
    bool print(const std::string& job_name, const std::string& bytes) { return print(PrintJob{job_name, bytes, {}}); }

private:
    bool (*give_up_)();
};

}  // namespace tbeam
