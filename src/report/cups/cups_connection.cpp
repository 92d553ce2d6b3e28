#include "report/cups/cups_connection.h"

#include <sys/socket.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tbeam::cups {

namespace {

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

}  // namespace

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

Connection::Connection(const Library& c, const char* host, int port, http_encryption_t encryption, const Wait& wait)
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

Connection::Connection(const Library& c, const Wait& wait)
    : Connection(c, c.cupsServer(), c.ippPort(), c.cupsEncryption(), wait)
{
}

Connection::~Connection()
{
    watchdog_.reset();
    if (http_ != nullptr) c_.httpClose(http_);
}

std::string cancel(const Library& c, const char* dest, int job)
{
    // Tried even when the program is asked to end, within the grace.
    constexpr auto grace = std::chrono::milliseconds(2000);
    Connection http(c, Wait{clock::now() + grace, nullptr});
    if (http.get() == nullptr) return "il server non risponde";
    const ipp_status_t status = c.cupsCancelJob2(http.get(), dest, job, 0);
    // A job already ended needs no cancel.
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE || status == IPP_STATUS_ERROR_NOT_POSSIBLE) return {};
    return "risposta " + std::to_string(static_cast<int>(status)) + " del server";
}

}  // namespace tbeam::cups
