// The system's printer, through the CUPS spooler. This folder is the only
// part of the program that knows about CUPS (see its README).
#pragma once

#include "dialogue/interfaces/printer.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace tbeam {

namespace cups {
struct Library;
}

class CupsPrinter : public Printer {
public:
    // However the print server behaves, the job is sent or refused within
    // this time; then it is watched until it starts, for `watch` at most,
    // and the answer comes within `whole` of the start.
    static constexpr std::chrono::milliseconds patience{4000};
    static constexpr std::chrono::milliseconds watch{5000};
    static constexpr std::chrono::milliseconds whole{7000};

    // `give_up`, when given, is asked often during every wait: once it says
    // yes the print ends at once, as a failure. `library` is the libcups to
    // load on the first report.
    explicit CupsPrinter(bool (*give_up)() = nullptr, std::string library = default_library);

    // The libcups the program was built against.
    static const char* const default_library;

    // One job to the default destination, found as every CUPS client finds
    // it: PRINTER, LPDEST, the user's lpoptions, the server's default. A raw
    // queue (a dot-matrix printer) gets the raw bytes, unfiltered so that
    // its control codes arrive as they are; any other queue gets the page,
    // if it takes PDF, with the paper it was laid out on and no scaling.
    // A queue, device or far queue that is stopped, refuses jobs or does
    // not answer gets no job; a job that is held, stopped or aborted, or
    // waits while its queue cannot reach its printer, is cancelled.
    bool print(const PrintJob& job) override;
    // " *** LAVORO 12 ANCORA IN STAMPA SU matrix" when the watch ended with
    // the job still pending or printing (left to print); " *** IN CODA
    // DIETRO IL LAVORO 12" when it went behind a job of ours not finished;
    // after a failure, a job that could not be cancelled.
    std::string notice() const override { return notice_; }

    // Why libcups could not be used: the library or the first function
    // missing; empty while it could.
    const std::string& missing() const { return missing_; }

private:
    void cancelled(const cups::Library& c, const char* dest, int id);

    bool (*give_up_)();
    std::string library_;
    std::string missing_;
    std::string notice_;
    // Jobs of this run left printing: a later job to the same queue waits
    // behind them.
    std::vector<std::pair<std::string, int>> unfinished_;
};

}  // namespace tbeam
