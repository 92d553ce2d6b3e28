#include "report/cups_printer.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <mutex>
#include <thread>

namespace tbeam {

namespace {

using clock = std::chrono::steady_clock;

// libcups brings three dozen libraries (TLS, Kerberos, D-Bus, ...) whose
// loading would triple the program's start-up time and memory; it is
// loaded on the first report instead, and kept.
#define TBEAM_CUPS_FUNCTIONS(X)                                                                              \
    X(cupsServer) X(ippPort) X(cupsEncryption) X(httpConnect2) X(httpReconnect2) X(httpSetTimeout)          \
    X(httpError) X(httpClose) X(httpGetFd) X(httpSeparateURI) X(cupsGetNamedDest) X(cupsFreeDests)           \
    X(cupsGetOption) X(cupsCopyDestInfo) X(cupsFreeDestInfo) X(cupsCheckDestSupported)                      \
    X(cupsGetDestMediaDefault) X(ippNewRequest) X(ippAddString) X(ippAddStrings) X(ippDelete)              \
    X(ippFindAttribute) X(ippGetString) X(ippGetInteger) X(ippGetStatusCode) X(cupsDoRequest)              \
    X(cupsCreateDestJob) X(cupsStartDocument) X(cupsWriteRequestData) X(cupsFinishDocument) X(cupsCancelJob2)

struct Cups {
#define TBEAM_DECLARE(name) decltype(&::name) name = nullptr;
    TBEAM_CUPS_FUNCTIONS(TBEAM_DECLARE)
#undef TBEAM_DECLARE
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
        c.ready = true;
#define TBEAM_BIND(name) c.ready = bind(lib, #name, c.name) && c.ready;
        TBEAM_CUPS_FUNCTIONS(TBEAM_BIND)
#undef TBEAM_BIND
        return c;
    }();
    return loaded;
}

struct Wait {
    clock::time_point deadline;
    bool (*give_up)();
};

// Called by libcups whenever the server has been silent for a while: keep
// waiting only until the one deadline of the whole job, and not at all once
// the program is asked to end.
int still_waiting(http_t*, void* data)
{
    const Wait& wait = *static_cast<const Wait*>(data);
    if (wait.give_up != nullptr && wait.give_up()) return 0;
    return clock::now() < wait.deadline ? 1 : 0;
}

// How often a silent server is looked at.
constexpr double poll_seconds = 0.1;

// Ends a connection's waits from outside, once the program is asked to end
// or the deadline has passed: libcups restarts a wait that a signal breaks,
// and holds some waits for a whole second, so the socket is shut down.
class Watchdog {
public:
    Watchdog(int fd, const Wait& wait) : thread_([this, fd, wait] { watch(fd, wait); }) {}
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

private:
    void watch(int fd, const Wait& wait)
    {
        std::unique_lock lock(mutex_);
        while (!done_) {
            if ((wait.give_up != nullptr && wait.give_up()) || clock::now() >= wait.deadline) {
                shutdown(fd, SHUT_RDWR);
                return;
            }
            wake_.wait_for(lock, std::chrono::milliseconds(10));
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;  // last: it starts once the rest exists
};

// A connection of our own to a print server, watched: the default one
// waits for a silent server for a minute, or for ever inside a document.
class Connection {
public:
    Connection(const Cups& c, const char* host, int port, http_encryption_t encryption, const Wait& wait)
        : c_(c), wait_(wait)
    {
        http_ = c.httpConnect2(host, port, nullptr, AF_UNSPEC, encryption, 1, 0, nullptr);
        if (http_ == nullptr) return;
        c.httpSetTimeout(http_, poll_seconds, still_waiting, &wait_);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wait.deadline - clock::now());
        if (left.count() <= 0 || c.httpReconnect2(http_, static_cast<int>(left.count()), nullptr) != 0) {
            c.httpClose(http_);
            http_ = nullptr;
            return;
        }
        watchdog_ = std::make_unique<Watchdog>(c.httpGetFd(http_), wait_);
    }
    // To the server the program prints to.
    Connection(const Cups& c, const Wait& wait) : Connection(c, c.cupsServer(), c.ippPort(), c.cupsEncryption(), wait) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection()
    {
        watchdog_.reset();
        if (http_ != nullptr) c_.httpClose(http_);
    }
    http_t* get() const { return http_; }

private:
    const Cups& c_;
    Wait wait_;
    http_t* http_ = nullptr;
    std::unique_ptr<Watchdog> watchdog_;
};

// A job that failed after it was created is cancelled, so that nothing is
// left held or stopped in the queue; on a connection of its own, since the
// first may be broken, and briefly.
void cancel(const Cups& c, const char* dest, int job)
{
    // Tried even when the program is asked to end, within the grace.
    constexpr auto grace = std::chrono::milliseconds(200);
    Connection http(c, Wait{clock::now() + grace, nullptr});
    if (http.get() != nullptr) c.cupsCancelJob2(http.get(), dest, job, 0);
}

// What decides the form of a report: what a queue says of itself.
struct Queue {
    std::string uri;             // where to ask about it
    std::string make_and_model;  // "Local Raw Printer", "Remote Printer", a driver's name
    std::string device_uri;      // where it sends its jobs
    std::string first_member;    // of a class
    bool is_class = false;
};

enum class Form { raw, page, unknown };

std::string text_of(const Cups& c, ipp_t* response, const char* name)
{
    ipp_attribute_t* a = c.ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char* value = a != nullptr ? c.ippGetString(a, 0, nullptr) : nullptr;
    return value != nullptr ? value : "";
}

// Get-Printer-Attributes for `uri` on `http`: nothing when no answer came.
std::optional<Queue> ask_queue(const Cups& c, http_t* http, const std::string& uri)
{
    ipp_t* request = c.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    static const char* const wanted[] = {"printer-make-and-model", "printer-type", "device-uri", "member-uris"};
    c.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, wanted);
    ipp_t* response = c.cupsDoRequest(http, request, "/");  // takes the request
    if (response == nullptr) return std::nullopt;
    std::optional<Queue> q;
    if (c.ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        q = Queue{uri, text_of(c, response, "printer-make-and-model"), text_of(c, response, "device-uri"),
                  text_of(c, response, "member-uris"), false};
        ipp_attribute_t* type = c.ippFindAttribute(response, "printer-type", IPP_TAG_ENUM);
        q->is_class = type != nullptr && (c.ippGetInteger(type, 0) & CUPS_PRINTER_CLASS) != 0;
    }
    c.ippDelete(response);
    return q;
}

// Raw for a raw queue, the page for one with a driver. A class speaks for
// its first member; a queue without a driver that forwards to another
// server (a "Remote Printer") for the queue there. Every answer within the
// one deadline.
Form decide(const Cups& c, http_t* http, const Queue& queue, const Wait& wait, int depth = 0)
{
    if (depth > 4) return Form::unknown;  // a class of forwards of classes...
    if (queue.is_class) {
        // The destination's own description names no members: ask.
        const auto full = queue.first_member.empty() ? ask_queue(c, http, queue.uri) : std::optional<Queue>(queue);
        if (!full || full->first_member.empty()) return Form::unknown;
        const auto member = ask_queue(c, http, full->first_member);
        return member ? decide(c, http, *member, wait, depth + 1) : Form::unknown;
    }
    if (queue.make_and_model == "Local Raw Printer") return Form::raw;
    if (queue.make_and_model == "Remote Printer") {
        char scheme[32], user[256], host[256], resource[1024];
        int port = 0;
        if (c.httpSeparateURI(HTTP_URI_CODING_ALL, queue.device_uri.c_str(), scheme, sizeof scheme, user,
                              sizeof user, host, sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK) {
            return Form::unknown;
        }
        const bool secure = std::string_view(scheme) == "ipps" || std::string_view(scheme) == "https";
        Connection there(c, host, port, secure ? HTTP_ENCRYPTION_ALWAYS : c.cupsEncryption(), wait);
        if (there.get() == nullptr) return Form::unknown;
        const auto remote = ask_queue(c, there.get(), queue.device_uri);
        return remote ? decide(c, there.get(), *remote, wait, depth + 1) : Form::unknown;
    }
    return Form::page;
}

// The paper a page is laid out for: the queue's default when it is A4 or
// Letter, else A4.
Paper default_paper(const Cups& c, http_t* http, cups_dest_t* dest, cups_dinfo_t* info)
{
    cups_size_t size{};
    if (c.cupsGetDestMediaDefault(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size) == 0) return Paper::a4;
    // Media names as the printer working group writes them: na_letter_8.5x11in.
    return std::string_view(size.media).starts_with("na_letter_") ? Paper::letter : Paper::a4;
}

}  // namespace

bool CupsPrinter::print(const PrintJob& job)
{
    const Cups& c = cups();
    if (!c.ready) return false;
    const Wait wait{clock::now() + patience, give_up_};
    Connection http(c, wait);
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
    const Queue queue{uri, option("printer-make-and-model"), option("device-uri"), "", (type & CUPS_PRINTER_CLASS) != 0};
    const Form form = decide(c, http.get(), queue, wait);
    if (form == Form::unknown) return false;

    // What the queue takes and its paper; the job is created with it too,
    // so that libcups does not ask for it again.
    auto free_info = [&c](cups_dinfo_t* i) { c.cupsFreeDestInfo(i); };
    std::unique_ptr<cups_dinfo_t, decltype(free_info)> info(c.cupsCopyDestInfo(http.get(), dest.get()), free_info);
    if (!info) return false;
    std::string document;
    const char* format = CUPS_FORMAT_RAW;
    if (form == Form::raw) {
        document = job.raw;
    } else {
        // A printer that cannot take a page would print it as garbage.
        if (!job.page || !c.cupsCheckDestSupported(http.get(), dest.get(), info.get(), "document-format", CUPS_FORMAT_PDF)) {
            return false;
        }
        document = job.page(default_paper(c, http.get(), dest.get(), info.get()));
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
    cancel(c, dest->name, id);
    return false;
}

}  // namespace tbeam
