// Whether a printer on a raw TCP line (socket://HOST:PORT, port 9100 when
// not said) is there: a connection opened and closed, no byte sent.
#pragma once

#include "report/cups/cups_connection.h"

#include <chrono>
#include <string>

namespace tbeam::cups {

enum class Probe {
    there,    // the connection was made
    refused,  // something answered no: off, or busy with another job
    silent,   // no answer in time, or no such address
};

// At most `limit`, and never past the wait's deadline.
Probe probe_socket(const std::string& host, int port, const Wait& wait, std::chrono::milliseconds limit);

}  // namespace tbeam::cups
