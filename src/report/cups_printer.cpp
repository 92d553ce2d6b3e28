#include "report/cups_printer.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <sys/socket.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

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
    decltype(&httpGetFd) get_fd = nullptr;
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
                  && bind(lib, "httpError", c.error) && bind(lib, "httpClose", c.close) && bind(lib, "httpGetFd", c.get_fd)
                  && bind(lib, "cupsGetNamedDest", c.get_named_dest) && bind(lib, "cupsFreeDests", c.free_dests)
                  && bind(lib, "cupsCreateJob", c.create_job) && bind(lib, "cupsStartDocument", c.start_document)
                  && bind(lib, "cupsWriteRequestData", c.write_request_data)
                  && bind(lib, "cupsFinishDocument", c.finish_document)
                  && bind(lib, "cupsCancelJob2", c.cancel_job);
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

// A connection of our own to the print server, watched: the default one
// waits for a silent server for a minute, or for ever inside a document.
class Connection {
public:
    Connection(const Cups& c, const Wait& wait) : c_(c), wait_(wait)
    {
        http_ = c.connect(c.server(), c.port(), nullptr, AF_UNSPEC, c.encryption(), 1, 0, nullptr);
        if (http_ == nullptr) return;
        c.set_timeout(http_, poll_seconds, still_waiting, &wait_);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wait.deadline - clock::now());
        if (left.count() <= 0 || c.reconnect(http_, static_cast<int>(left.count()), nullptr) != 0) {
            c.close(http_);
            http_ = nullptr;
            return;
        }
        watchdog_ = std::make_unique<Watchdog>(c.get_fd(http_), wait_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection()
    {
        watchdog_.reset();
        if (http_ != nullptr) c_.close(http_);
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
    if (http.get() != nullptr) c.cancel_job(http.get(), dest, job, 0);
}

}  // namespace

bool CupsPrinter::print(const std::string& job_name, const std::string& bytes)
{
    const Cups& c = cups();
    if (!c.ready) return false;
    const Wait wait{clock::now() + patience, give_up_};
    Connection http(c, wait);
    if (http.get() == nullptr) return false;

    auto free_dest = [&c](cups_dest_t* d) { c.free_dests(1, d); };
    std::unique_ptr<cups_dest_t, decltype(free_dest)> dest(c.get_named_dest(http.get(), nullptr, nullptr),
                                                           free_dest);
    // A failed connection shows as "no destination": look at the connection.
    if (!dest || c.error(http.get()) != 0) return false;

    const int job = c.create_job(http.get(), dest->name, job_name.c_str(), 0, nullptr);
    if (job == 0) return false;
    if (c.start_document(http.get(), dest->name, job, job_name.c_str(), CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE) {
        const bool sent = c.write_request_data(http.get(), bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE;
        // A refused document shows only here: the job would stay held.
        if (c.finish_document(http.get(), dest->name) == IPP_STATUS_OK && sent) return true;
    }
    cancel(c, dest->name, job);
    return false;
}

}  // namespace tbeam
