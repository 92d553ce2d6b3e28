#include "report/cups/cups_printer.h"

#include "report/cups/cups_connection.h"
#include "report/cups/cups_library.h"
#include "report/cups/print_form.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace tbeam {

using cups::clock;

const char* const CupsPrinter::default_library = TBEAM_CUPS_SONAME;

CupsPrinter::CupsPrinter(bool (*give_up)(), std::string library) : give_up_(give_up), library_(std::move(library)) {}

namespace {

// SIGPIPE ignored while the print library talks to the server (a server
// that drops the line must not end the program), and its action as it
// was once the print is over: the library would leave it ignored for good.
class PipeIgnored {
public:
    PipeIgnored()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &found_);
    }
    ~PipeIgnored() { ::sigaction(SIGPIPE, &found_, nullptr); }
    PipeIgnored(const PipeIgnored&) = delete;
    PipeIgnored& operator=(const PipeIgnored&) = delete;

private:
    struct sigaction found_ {};
};

// A job just sent, watched until it is printed: `cancel` when it will not
// print (held, stopped, aborted or cancelled, or waiting while its queue
// cannot reach its printer); `still_printing` when the watch ends with it
// pending or printing; `done` once completed. A server that stops
// answering, and a request to end, leave it to print unsaid.
cups::WatchStep watch_job(const cups::Library& c, const std::string& queue_uri, int id, clock::time_point until, bool (*give_up)())
{
    cups::Connection http(c, cups::Wait{until, give_up});
    if (http.get() == nullptr) return cups::WatchStep::done;
    for (;;) {
        if (give_up != nullptr && give_up()) return cups::WatchStep::done;
        ipp_t* request = c.ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queue_uri.c_str());
        c.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
        ipp_t* response = c.cupsDoRequest(http.get(), request, "/");
        if (response == nullptr) return cups::WatchStep::done;
        ipp_attribute_t* state_attribute = c.ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
        const int state = state_attribute != nullptr ? c.ippGetInteger(state_attribute, 0) : IPP_JSTATE_PENDING;
        c.ippDelete(response);

        bool stuck = false;
        if (state == IPP_JSTATE_PENDING) {
            request = c.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
            c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queue_uri.c_str());
            c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state-reasons");
            response = c.cupsDoRequest(http.get(), request, "/");
            if (response == nullptr) return cups::WatchStep::done;
            if (ipp_attribute_t* reasons = c.ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)) {
                for (int i = 0; i < c.ippGetCount(reasons); ++i) {
                    const char* reason = c.ippGetString(reasons, i, nullptr);
                    stuck = stuck || (reason != nullptr && cups::cannot_reach(reason));
                }
            }
            c.ippDelete(response);
        }
        const bool time_up = clock::now() + std::chrono::milliseconds(100) >= until;
        const cups::WatchStep step = cups::watch_step(state, stuck, time_up);
        if (step != cups::WatchStep::wait) return step;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The job's uuid as its server gives it; empty where it says none.
std::string job_uuid(const cups::Library& c, const std::string& queue_uri, int id, const cups::Wait& wait)
{
    cups::Connection http(c, wait);
    if (http.get() == nullptr) return {};
    ipp_t* request = c.ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queue_uri.c_str());
    c.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
    c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-uuid");
    ipp_t* response = c.cupsDoRequest(http.get(), request, "/");
    if (response == nullptr) return {};
    ipp_attribute_t* uuid = c.ippFindAttribute(response, "job-uuid", IPP_TAG_URI);
    std::string found = uuid != nullptr && c.ippGetString(uuid, 0, nullptr) != nullptr ? c.ippGetString(uuid, 0, nullptr) : "";
    c.ippDelete(response);
    return found;
}

// Where a far queue's server listens, from the queue's address.
struct FarServer {
    std::string host;
    int port = 0;
    http_encryption_t encryption;
};

std::optional<FarServer> far_server(const cups::Library& c, const std::string& far_queue)
{
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    if (c.httpSeparateURI(HTTP_URI_CODING_ALL, far_queue.c_str(), scheme, sizeof scheme, user, sizeof user, host, sizeof host, &port,
                          resource, sizeof resource)
        < HTTP_URI_STATUS_OK) {
        return std::nullopt;
    }
    const bool secure = std::string_view(scheme) == "ipps" || std::string_view(scheme) == "https";
    return FarServer{host, port, secure ? HTTP_ENCRYPTION_ALWAYS : c.cupsEncryption()};
}

// A job of a far queue, as its server lists it.
struct FarJob {
    int state = IPP_JSTATE_PENDING;
    std::string uri;
};

// The far queue's job of that uuid (a forward gives the far job the local
// job's own), among all its jobs; none where it lists no such job or does
// not answer.
std::optional<FarJob> far_job(const cups::Library& c, http_t* far, const std::string& far_queue, const std::string& uuid)
{
    ipp_t* request = c.ippNewRequest(IPP_OP_GET_JOBS);
    c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, far_queue.c_str());
    c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    static const char* const wanted[] = {"job-uuid", "job-state", "job-uri"};
    c.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    ipp_t* response = c.cupsDoRequest(far, request, "/");
    if (response == nullptr) return std::nullopt;
    std::optional<FarJob> found;
    // One group a job, separated by attributes without a name.
    FarJob job;
    std::string job_uuid;
    auto end_of_job = [&] {
        if (!found && !job_uuid.empty() && job_uuid == uuid) found = job;
        job = FarJob{};
        job_uuid.clear();
    };
    for (ipp_attribute_t* a = c.ippFirstAttribute(response); a != nullptr; a = c.ippNextAttribute(response)) {
        const char* name = c.ippGetName(a);
        if (name == nullptr) {
            end_of_job();
            continue;
        }
        const std::string_view n = name;
        const char* text = c.ippGetString(a, 0, nullptr);
        if (n == "job-uuid" && text != nullptr) job_uuid = text;
        if (n == "job-uri" && text != nullptr) job.uri = text;
        if (n == "job-state") job.state = c.ippGetInteger(a, 0);
    }
    end_of_job();
    c.ippDelete(response);
    return found;
}

// The far end of a forwarded job, once its local job is done: watched by
// the job-uuid until it prints (`far_step`); `found` what it found there.
cups::FarStep watch_far_job(const cups::Library& c, const std::string& far_queue, const std::string& uuid, clock::time_point until,
                            bool (*give_up)(), FarJob& found)
{
    const std::optional<FarServer> server = far_server(c, far_queue);
    if (uuid.empty() || !server) return cups::FarStep::unconfirmed;
    cups::Connection far(c, server->host.c_str(), server->port, server->encryption, cups::Wait{until, give_up});
    if (far.get() == nullptr) return cups::FarStep::unconfirmed;
    for (;;) {
        if (give_up != nullptr && give_up()) return cups::FarStep::done;
        const std::optional<FarJob> job = far_job(c, far.get(), far_queue, uuid);
        if (job) found = *job;
        const bool time_up = clock::now() + std::chrono::milliseconds(100) >= until;
        const cups::FarStep step = cups::far_step(job ? std::optional<int>(job->state) : std::nullopt, time_up);
        if (step != cups::FarStep::wait) return step;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Cancels a far job by its uri, as its owner; what went wrong, or empty.
std::string cancel_far(const cups::Library& c, const std::string& far_queue, const std::string& job_uri)
{
    const std::optional<FarServer> server = far_server(c, far_queue);
    if (!server) return "indirizzo non valido";
    // Within the same grace as a local cancel, even when asked to end.
    cups::Connection far(c, server->host.c_str(), server->port, server->encryption,
                         cups::Wait{clock::now() + std::chrono::milliseconds(2000), nullptr});
    if (far.get() == nullptr) return "il server remoto non risponde";
    ipp_t* request = c.ippNewRequest(IPP_OP_CANCEL_JOB);
    c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, job_uri.c_str());
    c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, c.cupsUser());
    ipp_t* response = c.cupsDoRequest(far.get(), request, "/");
    const ipp_status_t status = response != nullptr ? static_cast<ipp_status_t>(c.ippGetStatusCode(response)) : IPP_STATUS_ERROR_INTERNAL;
    if (response != nullptr) c.ippDelete(response);
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE || status == IPP_STATUS_ERROR_NOT_POSSIBLE) return {};
    return "risposta " + std::to_string(static_cast<int>(status)) + " del server remoto";
}

// Whether a job of ours is done with: completed, cancelled or aborted;
// false while it is pending, held or printing, or cannot be asked.
bool job_finished(const cups::Library& c, http_t* http, const std::string& queue_uri, int id)
{
    ipp_t* request = c.ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queue_uri.c_str());
    c.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
    ipp_t* response = c.cupsDoRequest(http, request, "/");
    if (response == nullptr) return false;
    ipp_attribute_t* state_attribute = c.ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
    const int state = state_attribute != nullptr ? c.ippGetInteger(state_attribute, 0) : IPP_JSTATE_PENDING;
    c.ippDelete(response);
    return state >= IPP_JSTATE_CANCELED;
}

// The options a page's job carries: its paper by its IPP name, and by its
// PPD name for a queue with a driver, and no scaling; each only where the
// destination takes it, so that none is refused.
class JobOptions {
public:
    JobOptions(const cups::Library& c) : c_(c) {}
    JobOptions(const JobOptions&) = delete;
    JobOptions& operator=(const JobOptions&) = delete;
    ~JobOptions() { c_.cupsFreeOptions(count_, options_); }

    void add_if_supported(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, const char* name, const char* value)
    {
        if (c_.cupsCheckDestSupported(http, dest, info, name, value)) add(name, value);
    }
    void add(const char* name, const char* value) { count_ = c_.cupsAddOption(name, value, count_, &options_); }
    int count() const { return count_; }
    cups_option_t* options() const { return options_; }

private:
    const cups::Library& c_;
    int count_ = 0;
    cups_option_t* options_ = nullptr;
};

}  // namespace

bool CupsPrinter::print(const PrintJob& job)
{
    notice_.clear();
    // First, so that it is given back last, after the connection is closed.
    const PipeIgnored pipe_ignored;
    const cups::Loaded loaded = cups::load(library_);
    missing_ = loaded.missing;
    if (loaded.library == nullptr) return false;
    const cups::Library& c = *loaded.library;
    const clock::time_point start = clock::now();
    const cups::Wait wait{start + patience, give_up_};
    cups::Connection http(c, wait);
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
    // A queue or class that is stopped would hold the job until someone
    // starts it; one that refuses jobs would refuse it.
    if (option("printer-state") == std::to_string(IPP_PSTATE_STOPPED) || option("printer-is-accepting-jobs") == "false") {
        return false;
    }
    std::string uri = option("printer-uri-supported");
    if (uri.empty()) uri = std::string("ipp://localhost/printers/") + dest->name;
    const int type = std::atoi(option("printer-type").c_str());
    cups::Queue queue;
    queue.uri = uri;
    queue.make_and_model = option("printer-make-and-model");
    queue.device_uri = option("device-uri");
    queue.is_class = (type & CUPS_PRINTER_CLASS) != 0;
    queue.printing = option("printer-state") == std::to_string(IPP_PSTATE_PROCESSING);
    queue.requested_media = option("media").empty() ? option("PageSize") : option("media");
    const cups::Decision decision = cups::decide(c, http.get(), queue, wait);
    if (decision.form == cups::Form::unknown) return false;

    // What the queue takes and its paper; the job is created with it too,
    // so that libcups does not ask for it again.
    auto free_info = [&c](cups_dinfo_t* i) { c.cupsFreeDestInfo(i); };
    std::unique_ptr<cups_dinfo_t, decltype(free_info)> info(c.cupsCopyDestInfo(http.get(), dest.get()), free_info);
    if (!info) return false;
    std::string document;
    const char* format = CUPS_FORMAT_RAW;
    JobOptions options(c);
    if (decision.form == cups::Form::raw) {
        document = job.raw;
    } else {
        // A printer that cannot take a page would print it as garbage.
        if (!job.page || !c.cupsCheckDestSupported(http.get(), dest.get(), info.get(), "document-format", CUPS_FORMAT_PDF)) {
            return false;
        }
        const Paper paper = cups::destination_paper(c, http.get(), dest.get(), info.get(), decision.media);
        document = job.page(paper);
        // A page its writer refused: nothing is sent, and no job made.
        if (document.empty()) return false;
        format = CUPS_FORMAT_PDF;
        // The paper goes with the job, and no queue scales the drawing off
        // its stated scale.
        options.add_if_supported(http.get(), dest.get(), info.get(), "media", cups::media_name(paper));
        const bool driver = !queue.is_class && queue.make_and_model != "Local Raw Printer" && queue.make_and_model != "Remote Printer";
        if (driver) options.add("PageSize", cups::page_size_name(paper));
        options.add_if_supported(http.get(), dest.get(), info.get(), "print-scaling", "none");
        options.add_if_supported(http.get(), dest.get(), info.get(), "fit-to-page", "false");
        // A queue whose default puts two pages a sheet would print the
        // drawing at 0.707 of its scale.
        options.add_if_supported(http.get(), dest.get(), info.get(), "number-up", "1");
        ipp_attribute_t* up = c.cupsFindDestDefault(http.get(), dest.get(), info.get(), "number-up");
        const int number_up = up != nullptr ? c.ippGetInteger(up, 0) : 1;
        if (number_up != 1 && !c.cupsCheckDestSupported(http.get(), dest.get(), info.get(), "number-up", "1")) return false;
    }
    // The user's and the destination's own options (copies, say) go with
    // the job, but for what would change the drawing's scale.
    for (int i = 0; i < dest->num_options; ++i) {
        const cups_option_t& o = dest->options[i];
        if (!cups::passes_to_the_job(o.name) || c.cupsGetOption(o.name, options.count(), options.options()) != nullptr) continue;
        options.add(o.name, o.value);
    }

    // A job of ours from this run that this queue has not finished yet: the
    // new one goes behind it, and the user is told.
    int behind = 0;
    for (const auto& [earlier_uri, earlier_id] : unfinished_) {
        if (earlier_uri == uri && !job_finished(c, http.get(), uri, earlier_id)) behind = earlier_id;
    }
    const std::string name = cups::job_name(job.name);
    int id = 0;
    const ipp_status_t created = c.cupsCreateDestJob(http.get(), dest.get(), info.get(), &id, name.c_str(), options.count(), options.options());
    if (created > IPP_STATUS_OK_EVENTS_COMPLETE || id == 0) {
        // A job made but refused its status is no job to leave held.
        if (id != 0) cancelled(c, dest->name, id);
        return false;
    }
    if (c.cupsStartDocument(http.get(), dest->name, id, name.c_str(), format, 1) == HTTP_STATUS_CONTINUE) {
        const bool sent = c.cupsWriteRequestData(http.get(), document.data(), document.size()) == HTTP_STATUS_CONTINUE;
        // A refused document shows only here: the job would stay held.
        if (c.cupsFinishDocument(http.get(), dest->name) == IPP_STATUS_OK && sent) {
            const clock::time_point until = std::min(clock::now() + watch, start + whole);
            cups::WatchStep step = watch_job(c, uri, id, until, give_up_);
            // A forwarded job printed here may wait held on the far server:
            // watched there too, by the job's uuid.
            if (step == cups::WatchStep::done && !decision.far_queue.empty() && (give_up_ == nullptr || !give_up_())) {
                FarJob there;
                const std::string uuid = job_uuid(c, uri, id, cups::Wait{until, give_up_});
                switch (watch_far_job(c, decision.far_queue, uuid, until, give_up_, there)) {
                case cups::FarStep::done:
                case cups::FarStep::wait: break;
                case cups::FarStep::still_printing: step = cups::WatchStep::still_printing; break;
                case cups::FarStep::unconfirmed:
                    notice_ = " *** LAVORO " + std::to_string(id) + " INOLTRATO SENZA CONFERMA DAL SERVER REMOTO";
                    return true;
                case cups::FarStep::cancel: {
                    // Held there: nothing left of it on either server.
                    const std::string failure = there.uri.empty() ? "lavoro remoto senza indirizzo" : cancel_far(c, decision.far_queue, there.uri);
                    if (!failure.empty()) {
                        notice_ = " *** STAMPANTE NON DISPONIBILE: lavoro " + std::to_string(id) + " non annullato sul server remoto: " + failure;
                    }
                    return false;
                }
                }
            }
            if (step != cups::WatchStep::cancel) {
                if (step == cups::WatchStep::still_printing) {
                    unfinished_.emplace_back(uri, id);
                    notice_ = " *** LAVORO " + std::to_string(id) + " ANCORA IN STAMPA SU " + dest->name;
                }
                if (behind != 0) notice_ = " *** IN CODA DIETRO IL LAVORO " + std::to_string(behind);
                return true;
            }
        }
    }
    cancelled(c, dest->name, id);
    return false;
}

void CupsPrinter::cancelled(const cups::Library& c, const char* dest, int id)
{
    // A job the server keeps despite the cancel is named, so that the user
    // knows to look for it.
    const std::string failure = cups::cancel(c, dest, id);
    if (!failure.empty()) notice_ = " *** STAMPANTE NON DISPONIBILE: lavoro " + std::to_string(id) + " non annullato: " + failure;
}

}  // namespace tbeam
