#include "report/cups/print_form.h"

#include "report/cups/device_probe.h"

#include <algorithm>
#include <cstring>

namespace tbeam::cups {

namespace {

std::string text_of(const Library& c, ipp_t* response, const char* name)
{
    ipp_attribute_t* a = c.ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char* value = a != nullptr ? c.ippGetString(a, 0, nullptr) : nullptr;
    return value != nullptr ? value : "";
}

std::vector<std::string> texts_of(const Library& c, ipp_t* response, const char* name)
{
    std::vector<std::string> values;
    ipp_attribute_t* a = c.ippFindAttribute(response, name, IPP_TAG_ZERO);
    const int count = a != nullptr ? c.ippGetCount(a) : 0;
    for (int i = 0; i < count; ++i) {
        if (const char* value = c.ippGetString(a, i, nullptr)) values.emplace_back(value);
    }
    return values;
}

// Get-Printer-Attributes for `uri` on `http`: nothing when no answer came.
std::optional<Queue> ask_queue(const Library& c, http_t* http, const std::string& uri)
{
    ipp_t* request = c.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    static const char* const wanted[] = {"printer-make-and-model", "printer-type", "device-uri",
                                         "member-uris", "document-format-supported", "media-default",
                                         "media-supported", "printer-is-accepting-jobs", "printer-state",
                                         "job-hold-until-default", "printer-state-reasons"};
    c.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                    static_cast<int>(std::size(wanted)), nullptr, wanted);
    ipp_t* response = c.cupsDoRequest(http, request, "/");  // takes the request
    if (response == nullptr) return std::nullopt;
    std::optional<Queue> q;
    if (c.ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        q = Queue{};
        q->uri = uri;
        q->make_and_model = text_of(c, response, "printer-make-and-model");
        q->device_uri = text_of(c, response, "device-uri");
        q->members = texts_of(c, response, "member-uris");
        ipp_attribute_t* type = c.ippFindAttribute(response, "printer-type", IPP_TAG_ENUM);
        q->is_class = type != nullptr && (c.ippGetInteger(type, 0) & CUPS_PRINTER_CLASS) != 0;
        bool pdf = false;
        for (const std::string& format : texts_of(c, response, "document-format-supported")) {
            pdf = pdf || format == CUPS_FORMAT_PDF;
        }
        q->takes_pdf = pdf;
        q->media_default = text_of(c, response, "media-default");
        q->media_supported = texts_of(c, response, "media-supported");
        ipp_attribute_t* accepting = c.ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        ipp_attribute_t* state = c.ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
        // A queue that holds every new job would keep ours for good: held
        // by default, or told to hold new jobs. No default is no-hold.
        const std::string hold = text_of(c, response, "job-hold-until-default");
        const std::vector<std::string> reasons = texts_of(c, response, "printer-state-reasons");
        const bool holds = (!hold.empty() && hold != "no-hold")
                           || std::find(reasons.begin(), reasons.end(), "hold-new-jobs") != reasons.end();
        q->usable = (accepting == nullptr || c.ippGetBoolean(accepting, 0) != 0)
                    && (state == nullptr || c.ippGetInteger(state, 0) != IPP_PSTATE_STOPPED) && !holds;
        q->printing = state != nullptr && c.ippGetInteger(state, 0) == IPP_PSTATE_PROCESSING;
    }
    c.ippDelete(response);
    return q;
}

// A class of forwards of classes... ends here.
constexpr int deepest = 6;

struct Address {
    std::string scheme;
    std::string host;
    int port = 0;
};

std::optional<Address> address_of(const Library& c, const std::string& uri)
{
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    if (c.httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user, host, sizeof host,
                          &port, resource, sizeof resource) < HTTP_URI_STATUS_OK) {
        return std::nullopt;
    }
    return Address{scheme, host, port};
}

bool network_scheme(std::string_view scheme)
{
    return scheme == "ipp" || scheme == "ipps" || scheme == "http" || scheme == "https";
}

Decision decide_at(const Library& c, http_t* http, const Queue& queue, const Wait& wait, int depth);

}  // namespace

FarStep far_step(std::optional<int> far_state, bool time_up)
{
    if (!far_state) return FarStep::unconfirmed;
    switch (*far_state) {
    case IPP_JSTATE_PROCESSING:
    case IPP_JSTATE_COMPLETED: return FarStep::done;
    case IPP_JSTATE_PENDING: return time_up ? FarStep::still_printing : FarStep::wait;
    default: return FarStep::cancel;
    }
}

bool line_takes_the_job(Probe answer, bool queue_printing)
{
    return answer == Probe::there || (answer == Probe::refused && queue_printing);
}

namespace {

// How long a printer on a raw TCP line has to take the connection.
constexpr std::chrono::milliseconds socket_patience{2000};

// Whether the device at the end of a queue's line can take the job now:
// a network printer or print server that answers and takes jobs, a raw
// TCP line that takes a connection. Any other device is not asked.
bool device_ready(const Library& c, const Queue& queue, const Wait& wait)
{
    const auto device = address_of(c, queue.device_uri);
    if (!device) return true;
    if (device->scheme == "socket") {
        return line_takes_the_job(probe_socket(device->host, device->port, wait, socket_patience), queue.printing);
    }
    if (!network_scheme(device->scheme)) return true;
    const bool secure = device->scheme == "ipps" || device->scheme == "https";
    Connection there(c, device->host.c_str(), device->port, secure ? HTTP_ENCRYPTION_ALWAYS : c.cupsEncryption(), wait);
    if (there.get() == nullptr) return false;
    const auto answer = ask_queue(c, there.get(), queue.device_uri);
    return answer && answer->usable;
}

// A paper's name as IPP says it: a PPD's name of the common sizes turned
// into its PWG one, the size alone ("A4.Fullbleed", "A4,tray-1" as A4).
std::string pwg_name(std::string_view name)
{
    name = name.substr(0, name.find(','));
    // A PPD's variants after a point; a PWG name has points in its figures.
    if (name.find('_') == std::string_view::npos) name = name.substr(0, name.find('.'));
    std::string lower(name);
    for (char& ch : lower) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    if (lower == "a4") return "iso_a4_210x297mm";
    if (lower == "letter") return "na_letter_8.5x11in";
    if (lower == "legal") return "na_legal_8.5x14in";
    return lower;
}

// Whether a printer has a paper, by either name.
bool has_media(const Queue& q, const std::string& name)
{
    const std::string wanted = pwg_name(name);
    return std::any_of(q.media_supported.begin(), q.media_supported.end(),
                       [&](const std::string& m) { return pwg_name(m) == wanted; });
}

// What answers at a queue's device address, asked there.
Decision decide_device(const Library& c, const Queue& queue, const Address& device, const Wait& wait, int depth)
{
    const bool secure = device.scheme == "ipps" || device.scheme == "https";
    Connection there(c, device.host.c_str(), device.port, secure ? HTTP_ENCRYPTION_ALWAYS : c.cupsEncryption(), wait);
    if (there.get() == nullptr) return {};
    const auto answer = ask_queue(c, there.get(), queue.device_uri);
    // A printer or far queue that is stopped or refuses jobs would hold it.
    if (!answer || !answer->usable) return {};
    const bool cups_queue = answer->is_class || answer->make_and_model == "Local Raw Printer"
                            || answer->make_and_model == "Remote Printer";
    if (cups_queue) {
        Decision far = decide_at(c, there.get(), *answer, wait, depth + 1);
        // The first hop's queue, where the forwarded job is watched.
        if (far.form != Form::unknown) far.far_queue = queue.device_uri;
        return far;
    }
    if (answer->takes_pdf.value_or(false)) return {Form::page, answer->media_default, {}};
    return {};
}

Decision decide_class(const Library& c, http_t* http, const Queue& queue, const Wait& wait, int depth)
{
    // The local server's list of destinations names no members: ask.
    std::vector<std::string> members = queue.members;
    if (members.empty()) {
        const auto full = ask_queue(c, http, queue.uri);
        if (!full) return {};
        members = full->members;
    }
    int raw = 0;
    int page = 0;
    std::string media;
    for (const std::string& uri : members) {
        auto member = ask_queue(c, http, uri);
        if (!member) return {};
        // CUPS passes a job over a member that is stopped or refuses jobs.
        if (!member->usable) continue;
        member->requested_media = queue.requested_media;
        const Decision d = decide_at(c, http, *member, wait, depth + 1);
        if (d.form == Form::raw) ++raw;
        if (d.form == Form::page) {
            // Whichever member is free prints it: on one paper, and on the
            // one asked for.
            if (!queue.requested_media.empty() && !has_media(*member, queue.requested_media)) return {};
            const std::string paper = d.media.empty() ? member->media_default : d.media;
            if (page > 0 && paper_named(paper) != paper_named(media)) return {};
            if (page == 0) media = paper;
            ++page;
        }
        if (d.form == Form::unknown) return {};
    }
    // Whichever member takes the job must get the form it wants.
    if (raw > 0 && page == 0) return {Form::raw, {}, {}};
    if (page > 0 && raw == 0) return {Form::page, media, {}};
    return {};
}

Decision decide_at(const Library& c, http_t* http, const Queue& queue, const Wait& wait, int depth)
{
    if (depth > deepest) return {};
    if (queue.is_class) return decide_class(c, http, queue, wait, depth);
    const bool raw_queue = queue.make_and_model == "Local Raw Printer";
    if (raw_queue || queue.make_and_model == "Remote Printer") {
        // No driver: the job goes as it is to the device.
        const auto device = address_of(c, queue.device_uri);
        if (device && network_scheme(device->scheme)) return decide_device(c, queue, *device, wait, depth);
        // A device of its own, or one not said: a dot-matrix printer's line.
        if (!raw_queue || !device_ready(c, queue, wait)) return {};
        return {Form::raw, {}, {}};
    }
    if (!queue.takes_pdf.value_or(true)) return {};
    if (!device_ready(c, queue, wait)) return {};
    return {Form::page, {}, {}};
}

}  // namespace

Decision decide(const Library& c, http_t* http, const Queue& queue, const Wait& wait)
{
    return decide_at(c, http, queue, wait, 0);
}

const char* media_name(Paper paper) { return paper == Paper::letter ? "na_letter_8.5x11in" : "iso_a4_210x297mm"; }
const char* page_size_name(Paper paper) { return paper == Paper::letter ? "Letter" : "A4"; }

Paper paper_named(std::string_view name)
{
    name = name.substr(0, name.find(','));  // "A4,tray-1": the size first
    std::string lower(name);
    for (char& ch : lower) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    const std::string_view n(lower);
    // PWG self-describing names, and the PPD's with its variants
    // (Letter.Fullbleed).
    if (n.starts_with("na_letter_") || n == "letter" || n.starts_with("letter.")) return Paper::letter;
    return Paper::a4;
}

Paper destination_paper(const Library& c, http_t* http, cups_dest_t* dest, cups_dinfo_t* info,
                        const std::string& decided_media)
{
    for (const char* option : {"media", "PageSize"}) {
        if (const char* value = c.cupsGetOption(option, dest->num_options, dest->options); value && *value) {
            return paper_named(value);
        }
    }
    if (!decided_media.empty()) return paper_named(decided_media);
    if (ipp_attribute_t* media = c.cupsFindDestDefault(http, dest, info, "media")) {
        if (const char* value = c.ippGetString(media, 0, nullptr); value && *value) return paper_named(value);
    }
    cups_size_t size{};
    if (c.cupsGetDestMediaDefault(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size) != 0) return paper_named(size.media);
    return Paper::a4;
}

WatchStep watch_step(int job_state, bool queue_cannot_reach, bool time_up)
{
    switch (job_state) {
    case IPP_JSTATE_COMPLETED: return WatchStep::done;
    case IPP_JSTATE_PROCESSING: return time_up ? WatchStep::still_printing : WatchStep::wait;
    case IPP_JSTATE_PENDING:
        if (queue_cannot_reach) return WatchStep::cancel;
        return time_up ? WatchStep::still_printing : WatchStep::wait;
    default: return WatchStep::cancel;  // held, stopped, cancelled, aborted
    }
}

bool cannot_reach(std::string_view reason)
{
    for (const std::string_view ending : {"-report", "-warning", "-error"}) {
        if (reason.ends_with(ending)) reason.remove_suffix(ending.size());
    }
    for (const std::string_view stuck : {"connecting-to-device", "offline", "timed-out", "shutdown", "paused"}) {
        if (reason == stuck) return true;
    }
    return false;
}

std::string job_name(std::string_view title)
{
    if (title.size() <= job_name_bytes) return std::string(title);
    std::size_t end = job_name_bytes;
    // Back to the first byte of the character the cut would split.
    while (end > 0 && (static_cast<unsigned char>(title[end]) & 0xc0) == 0x80) --end;
    return std::string(title.substr(0, end));
}

bool passes_to_the_job(std::string_view option)
{
    for (const std::string_view scale : {"number-up", "page-ranges", "fit-to-page", "print-scaling", "scaling", "natural-scaling", "ppi"}) {
        if (option == scale) return false;
    }
    for (const std::string_view printer : {"printer-", "marker-"}) {
        if (option.starts_with(printer)) return false;
    }
    return option != "device-uri";
}

}  // namespace tbeam::cups
