#include "report/cups/cups_printer.h"

#include "report/cups/cups_connection.h"
#include "report/cups/cups_library.h"
#include "report/cups/print_form.h"

#include <csignal>
#include <cstdlib>
#include <memory>
#include <utility>

namespace tbeam {

using cups::clock;

const char* const CupsPrinter::default_library = TBEAM_CUPS_SONAME;

CupsPrinter::CupsPrinter(bool (*give_up)(), std::string library) : give_up_(give_up), library_(std::move(library)) {}

namespace {

// SIGPIPE ignored while the print library talks to the server (a server
// that drops the line must not end the program), and its action as it
// was once the print is over: the library would leave it ignored for good.
class PipeIgnored {
public:
    PipeIgnored()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &found_);
    }
    ~PipeIgnored() { ::sigaction(SIGPIPE, &found_, nullptr); }
    PipeIgnored(const PipeIgnored&) = delete;
    PipeIgnored& operator=(const PipeIgnored&) = delete;

private:
    struct sigaction found_ {};
};

}  // namespace

bool CupsPrinter::print(const PrintJob& job)
{
    // First, so that it is given back last, after the connection is closed.
    const PipeIgnored pipe_ignored;
    const cups::Loaded loaded = cups::load(library_);
    missing_ = loaded.missing;
    if (loaded.library == nullptr) return false;
    const cups::Library& c = *loaded.library;
    const cups::Wait wait{clock::now() + patience, give_up_};
    cups::Connection http(c, wait);
    if (http.get() == nullptr) return false;

    auto free_dest = [&c](cups_dest_t* d) { c.cupsFreeDests(1, d); };
    std::unique_ptr<cups_dest_t, decltype(free_dest)> dest(c.cupsGetNamedDest(http.get(), nullptr, nullptr),
                                                           free_dest);
    // A failed connection shows as "no destination": look at the connection.
    if (!dest || c.httpError(http.get()) != 0) return false;

    auto option = [&](const char* name) {
        const char* value = c.cupsGetOption(name, dest->num_options, dest->options);
        return std::string(value != nullptr ? value : "");
    };
    std::string uri = option("printer-uri-supported");
    if (uri.empty()) uri = std::string("ipp://localhost/printers/") + dest->name;
    const int type = std::atoi(option("printer-type").c_str());
    cups::Queue queue;
    queue.uri = uri;
    queue.make_and_model = option("printer-make-and-model");
    queue.device_uri = option("device-uri");
    queue.is_class = (type & CUPS_PRINTER_CLASS) != 0;
    const cups::Decision decision = cups::decide(c, http.get(), queue, wait);
    if (decision.form == cups::Form::unknown) return false;

    // What the queue takes and its paper; the job is created with it too,
    // so that libcups does not ask for it again.
    auto free_info = [&c](cups_dinfo_t* i) { c.cupsFreeDestInfo(i); };
    std::unique_ptr<cups_dinfo_t, decltype(free_info)> info(c.cupsCopyDestInfo(http.get(), dest.get()), free_info);
    if (!info) return false;
    std::string document;
    const char* format = CUPS_FORMAT_RAW;
    if (decision.form == cups::Form::raw) {
        document = job.raw;
    } else {
        // A printer that cannot take a page would print it as garbage.
        if (!job.page || !c.cupsCheckDestSupported(http.get(), dest.get(), info.get(), "document-format", CUPS_FORMAT_PDF)) {
            return false;
        }
        document = job.page(cups::destination_paper(c, http.get(), dest.get(), info.get(), decision.media));
        // A page its writer refused: nothing is sent, and no job made.
        if (document.empty()) return false;
        format = CUPS_FORMAT_PDF;
    }

    int id = 0;
    if (c.cupsCreateDestJob(http.get(), dest.get(), info.get(), &id, job.name.c_str(), 0, nullptr) > IPP_STATUS_OK_EVENTS_COMPLETE
        || id == 0) {
        return false;
    }
    if (c.cupsStartDocument(http.get(), dest->name, id, job.name.c_str(), format, 1) == HTTP_STATUS_CONTINUE) {
        const bool sent = c.cupsWriteRequestData(http.get(), document.data(), document.size()) == HTTP_STATUS_CONTINUE;
        // A refused document shows only here: the job would stay held.
        if (c.cupsFinishDocument(http.get(), dest->name) == IPP_STATUS_OK && sent) return true;
    }
    cups::cancel(c, dest->name, id);
    return false;
}

}  // namespace tbeam
