// A connection of our own to a print server, watched: libcups's default
// one waits for a silent server for a minute, or for ever inside a
// document; this one gives up at one deadline for the whole job.
#pragma once

#include "report/cups/cups_library.h"

#include <chrono>
#include <memory>
#include <string>

namespace tbeam::cups {

using clock = std::chrono::steady_clock;

struct Wait {
    clock::time_point deadline;
    // When given, asked often: once it says yes every wait ends at once.
    bool (*give_up)();
};

class Watchdog;

class Connection {
public:
    Connection(const Library& c, const char* host, int port, http_encryption_t encryption, const Wait& wait);
    // To the server the program prints to.
    Connection(const Library& c, const Wait& wait);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();
    // Null when no connection could be made in time.
    http_t* get() const { return http_; }

private:
    const Library& c_;
    Wait wait_;
    http_t* http_ = nullptr;
    std::unique_ptr<Watchdog> watchdog_;
};

// A job that failed after it was created is cancelled, so that nothing is
// left held or stopped in the queue; on a connection of its own, since the
// first may be broken, waiting up to 2 s for the server to acknowledge it.
// Why it could not be ("il server non risponde"), empty once it is.
std::string cancel(const Library& c, const char* dest, int job);

}  // namespace tbeam::cups
