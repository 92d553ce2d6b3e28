// What a queue gets: the dot-matrix bytes, the page, or nothing, decided
// by what the queue says of itself and, for a forward, by the queue at the
// other end.
#pragma once

#include "report/cups/cups_connection.h"
#include "report/paper.h"

#include <string>

namespace tbeam::cups {

struct Queue {
    std::string uri;             // where to ask about it
    std::string make_and_model;  // "Local Raw Printer", "Remote Printer", a driver's name
    std::string device_uri;      // where it sends its jobs
    std::string first_member;    // of a class
    bool is_class = false;
};

enum class Form { raw, page, unknown };

// Raw for a raw queue, the page for one with a driver. A class speaks for
// its first member; a queue without a driver that forwards to another
// server (a "Remote Printer") for the queue there. Every answer within the
// one deadline.
Form decide(const Library& c, http_t* http, const Queue& queue, const Wait& wait);

// The paper a page is laid out for: the queue's default when it is A4 or
// Letter, else A4.
Paper default_paper(const Library& c, http_t* http, cups_dest_t* dest, cups_dinfo_t* info);

}  // namespace tbeam::cups
