/*
 * Finds out whether a host takes a TCP connection by trying its resolved addresses in turn with
 * non-blocking connects. The attempts share one end time, so a silent first address can use up the
 * time of the others. The first connection made ends the search.
 */
#include "report/cups/device_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace tbeam::cups {

namespace {

// One address tried: connected, refused, or nothing before `until`.
Probe try_address(const addrinfo& a, clock::time_point until, const Wait& wait)
{
    const int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (fd < 0) return Probe::silent;
    Probe result = Probe::silent;
    if (::connect(fd, a.ai_addr, a.ai_addrlen) == 0) {
        result = Probe::there;
    } else if (errno == ECONNREFUSED) {
        result = Probe::refused;
    } else if (errno == EINPROGRESS) {
        // In short waits, so that a request to end is heard at once.
        while (clock::now() < until && !(wait.give_up != nullptr && wait.give_up())) {
            pollfd p{fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, 20);
            if (ready < 0 && errno != EINTR) break;
            // Zero means the 20 ms ran out, a negative value that a signal interrupted the poll;
            // both go back to check the clock and give_up.
            if (ready <= 0) continue;
            // Being ready says only that the attempt has ended; SO_ERROR says how, with 0 for a
            // connection made.
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            result = error == 0 ? Probe::there : error == ECONNREFUSED ? Probe::refused : Probe::silent;
            break;
        }
    }
    ::close(fd);
    return result;
}

}  // namespace

Probe probe_socket(const std::string& host, int port, const Wait& wait, std::chrono::milliseconds limit)
{
    const clock::time_point until = std::min(wait.deadline, clock::now() + limit);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port > 0 ? port : 9100);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return Probe::silent;
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    Probe best = Probe::silent;
    for (const addrinfo* a = found; a != nullptr && clock::now() < until; a = a->ai_next) {
        const Probe p = try_address(*a, until, wait);
        if (p == Probe::there) return p;
        // A refusal outranks silence but the search goes on: refused then silent gives refused,
        // refused then there gives there.
        if (p == Probe::refused) best = p;
    }
    return best;
}

}  // namespace tbeam::cups
