// What a queue gets: the dot-matrix bytes, the page, or nothing, decided
// by what the queue says of itself and, when it only passes the job on, by
// what is at the other end of its line; and the paper the page goes on.
#pragma once

#include "report/cups/cups_connection.h"
#include "report/cups/device_probe.h"
#include "report/paper.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tbeam::cups {

struct Queue {
    std::string uri;             // where to ask about it
    std::string make_and_model;  // "Local Raw Printer", "Remote Printer", a driver's name
    std::string device_uri;      // where it sends its jobs
    std::vector<std::string> members;  // of a class; empty until asked
    bool is_class = false;
    // What it answered of itself; unknown for a destination described by
    // the local server's list.
    std::optional<bool> takes_pdf;
    std::string media_default;
    std::vector<std::string> media_supported;
    bool usable = true;          // enabled and accepting jobs
    bool printing = false;       // a job of its own is being printed
    // The paper the user or the destination asked for (its media or
    // PageSize option): every member of a class must have it.
    std::string requested_media;
};

enum class Form { raw, page, unknown };

struct Decision {
    Form form = Form::unknown;
    // The paper of the printer that decided for the page, when it was
    // asked over the line; empty when the destination's own is the one.
    std::string media;
    // The queue of another CUPS server that a forward sends the job to,
    // where its job is watched too; empty for any other queue.
    std::string far_queue;
};

// A raw queue that sends to a device of its own (usb, parallel, serial,
// socket, a file) gets the raw bytes; a queue without a driver whose device
// is an IPP or HTTP address is decided by what answers there: a raw CUPS
// queue, the raw bytes; anything that takes PDF, the page; nothing at all,
// anything stopped or refusing jobs, or anything else, no job. A class by
// its enabled members: all raw or all for the page on one paper (and the
// paper asked for, when it is), else no job. A queue with a driver gets the
// page, if its network device answers and takes jobs. A device on a raw
// TCP line must take a connection (a refusal counts only while the queue
// prints nothing: a busy printer refuses a second line). Every answer
// within the one deadline.
Decision decide(const Library& c, http_t* http, const Queue& queue, const Wait& wait);

// Whether a raw TCP line's answer to the probe lets the job go: a
// connection taken, or refused while the queue is printing one of its
// jobs (a busy printer refuses a second line); refused while it prints
// nothing, or no answer, is a printer that cannot take it.
bool line_takes_the_job(Probe answer, bool queue_printing);

// What the watch of a job just sent does next, from what the server says
// of the job and of its queue: it is done (completed), it waits and asks
// again, it cancels the job and gives the notice (held, stopped, aborted or
// cancelled; or waiting while its queue cannot reach its printer), or, the
// watch's time being up while the job is still pending or printing, it
// leaves the job to print and says so (a slow printer's healthy job looks
// the same as one that never reads).
enum class WatchStep { done, wait, cancel, still_printing };
WatchStep watch_step(int job_state, bool queue_cannot_reach, bool time_up);
// What the watch of a forwarded job does once its local job is done, from
// the job the far queue holds with the same job-uuid (none: `far_state`
// empty): done once it is printing or printed; waits while it is pending
// there, and leaves it to print, said, when the time is up; cancels it and
// gives the notice when it is held, stopped, cancelled or aborted there;
// and where the far queue names no such job, the job went there
// unconfirmed, which is said.
enum class FarStep { done, wait, cancel, still_printing, unconfirmed };
FarStep far_step(std::optional<int> far_state, bool time_up);

// A printer-state-reasons keyword that says the queue cannot reach its
// printer now, with or without its -report, -warning or -error.
bool cannot_reach(std::string_view reason);

// A job's name as a print server keeps it: at most 255 bytes (IPP's
// name), cut where a UTF-8 character ends; a longer one the server would
// drop for "Untitled".
inline constexpr std::size_t job_name_bytes = 255;
std::string job_name(std::string_view title);

// Whether a destination's option (the user's lpoptions, the queue's own)
// goes with a page's job: every one but what would draw the page off its
// stated scale (number-up, page-ranges, fit-to-page, print-scaling,
// scaling, natural-scaling, ppi) and what describes the printer rather
// than the job (printer-*, device-uri, marker-*).
bool passes_to_the_job(std::string_view option);

// The IPP and PPD names of a page's paper, for the job.
const char* media_name(Paper paper);
const char* page_size_name(Paper paper);

// The paper a media or page size name stands for: Letter by its PWG name
// (na_letter_8.5x11in) or its PPD one (Letter), A4 for anything else.
Paper paper_named(std::string_view name);

// The paper of a page for the destination, in this order: the user's or
// the destination's media or PageSize option, the media of the printer that
// decided (`decided_media`), the destination's media-default, its driver's
// default; A4 when none is known.
Paper destination_paper(const Library& c, http_t* http, cups_dest_t* dest, cups_dinfo_t* info,
                        const std::string& decided_media);

}  // namespace tbeam::cups
