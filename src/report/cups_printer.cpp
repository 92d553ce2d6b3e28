#include "report/cups_printer.h"

#include <cups/cups.h>

#include <memory>

namespace tbeam {

namespace {

using clock = std::chrono::steady_clock;

// Called by libcups whenever the server has been silent for a while: keep
// waiting only until the one deadline of the whole job.
int still_waiting(http_t*, void* deadline)
{
    return clock::now() < *static_cast<clock::time_point*>(deadline) ? 1 : 0;
}

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
struct DestFree {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};

}  // namespace

bool CupsPrinter::print(const std::string& job_name, const std::string& bytes)
{
    clock::time_point deadline = clock::now() + patience;

    // A connection of our own: the default one waits for a silent server
    // for a minute, or for ever in the middle of a document.
    std::unique_ptr<http_t, HttpClose> http(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr));
    if (!http) return false;
    httpSetTimeout(http.get(), 0.25, still_waiting, &deadline);
    if (httpReconnect2(http.get(), static_cast<int>(patience.count()), nullptr) != 0) return false;

    std::unique_ptr<cups_dest_t, DestFree> dest(cupsGetNamedDest(http.get(), nullptr, nullptr));
    if (!dest || httpError(http.get()) != 0) return false;

    const int job = cupsCreateJob(http.get(), dest->name, job_name.c_str(), 0, nullptr);
    if (job == 0) return false;
    if (cupsStartDocument(http.get(), dest->name, job, job_name.c_str(), CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
        cupsCancelJob2(http.get(), dest->name, job, 0);
        return false;
    }
    if (cupsWriteRequestData(http.get(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
        cupsFinishDocument(http.get(), dest->name);
        cupsCancelJob2(http.get(), dest->name, job, 0);
        return false;
    }
    return cupsFinishDocument(http.get(), dest->name) == IPP_STATUS_OK;
}

}  // namespace tbeam
