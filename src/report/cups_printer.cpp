#include "report/cups_printer.h"

#include <cups/cups.h>
#include <dlfcn.h>

#include <memory>

namespace tbeam {

namespace {

using clock = std::chrono::steady_clock;

// libcups brings three dozen libraries (TLS, Kerberos, D-Bus, ...) whose
// loading would triple the program's start-up time and memory; it is
// loaded on the first report instead, and kept.
struct Cups {
    decltype(&cupsServer) server = nullptr;
    decltype(&ippPort) port = nullptr;
    decltype(&cupsEncryption) encryption = nullptr;
    decltype(&httpConnect2) connect = nullptr;
    decltype(&httpReconnect2) reconnect = nullptr;
    decltype(&httpSetTimeout) set_timeout = nullptr;
    decltype(&httpError) error = nullptr;
    decltype(&httpClose) close = nullptr;
    decltype(&cupsGetNamedDest) get_named_dest = nullptr;
    decltype(&cupsFreeDests) free_dests = nullptr;
    decltype(&cupsCreateJob) create_job = nullptr;
    decltype(&cupsStartDocument) start_document = nullptr;
    decltype(&cupsWriteRequestData) write_request_data = nullptr;
    decltype(&cupsFinishDocument) finish_document = nullptr;
    decltype(&cupsCancelJob2) cancel_job = nullptr;
    bool ready = false;
};

template <typename F>
bool bind(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

const Cups& cups()
{
    static const Cups loaded = [] {
        Cups c;
        void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) return c;
        c.ready = bind(lib, "cupsServer", c.server) && bind(lib, "ippPort", c.port)
                  && bind(lib, "cupsEncryption", c.encryption) && bind(lib, "httpConnect2", c.connect)
                  && bind(lib, "httpReconnect2", c.reconnect) && bind(lib, "httpSetTimeout", c.set_timeout)
                  && bind(lib, "httpError", c.error) && bind(lib, "httpClose", c.close)
                  && bind(lib, "cupsGetNamedDest", c.get_named_dest) && bind(lib, "cupsFreeDests", c.free_dests)
                  && bind(lib, "cupsCreateJob", c.create_job) && bind(lib, "cupsStartDocument", c.start_document)
                  && bind(lib, "cupsWriteRequestData", c.write_request_data)
                  && bind(lib, "cupsFinishDocument", c.finish_document)
                  && bind(lib, "cupsCancelJob2", c.cancel_job);
        return c;
    }();
    return loaded;
}

// Called by libcups whenever the server has been silent for a while: keep
// waiting only until the one deadline of the whole job.
int still_waiting(http_t*, void* deadline)
{
    return clock::now() < *static_cast<clock::time_point*>(deadline) ? 1 : 0;
}

}  // namespace

bool CupsPrinter::print(const std::string& job_name, const std::string& bytes)
{
    const Cups& c = cups();
    if (!c.ready) return false;
    clock::time_point deadline = clock::now() + patience;

    // A connection of our own: the default one waits for a silent server
    // for a minute, or for ever in the middle of a document.
    auto close = [&c](http_t* h) { c.close(h); };
    std::unique_ptr<http_t, decltype(close)> http(
        c.connect(c.server(), c.port(), nullptr, AF_UNSPEC, c.encryption(), 1, 0, nullptr), close);
    if (!http) return false;
    c.set_timeout(http.get(), 0.25, still_waiting, &deadline);
    if (c.reconnect(http.get(), static_cast<int>(patience.count()), nullptr) != 0) return false;

    auto free_dest = [&c](cups_dest_t* d) { c.free_dests(1, d); };
    std::unique_ptr<cups_dest_t, decltype(free_dest)> dest(c.get_named_dest(http.get(), nullptr, nullptr),
                                                           free_dest);
    // A failed connection shows as "no destination": look at the connection.
    if (!dest || c.error(http.get()) != 0) return false;

    const int job = c.create_job(http.get(), dest->name, job_name.c_str(), 0, nullptr);
    if (job == 0) return false;
    if (c.start_document(http.get(), dest->name, job, job_name.c_str(), CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
        c.cancel_job(http.get(), dest->name, job, 0);
        return false;
    }
    if (c.write_request_data(http.get(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
        c.finish_document(http.get(), dest->name);
        c.cancel_job(http.get(), dest->name, job, 0);
        return false;
    }
    return c.finish_document(http.get(), dest->name) == IPP_STATUS_OK;
}

}  // namespace tbeam
