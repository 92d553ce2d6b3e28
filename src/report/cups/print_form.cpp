#include "report/cups/print_form.h"

#include <optional>
#include <string_view>

namespace tbeam::cups {

namespace {

std::string text_of(const Library& c, ipp_t* response, const char* name)
{
    ipp_attribute_t* a = c.ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char* value = a != nullptr ? c.ippGetString(a, 0, nullptr) : nullptr;
    return value != nullptr ? value : "";
}

// Get-Printer-Attributes for `uri` on `http`: nothing when no answer came.
std::optional<Queue> ask_queue(const Library& c, http_t* http, const std::string& uri)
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

// A class of forwards of classes... ends here.
constexpr int deepest = 4;

Form decide_at(const Library& c, http_t* http, const Queue& queue, const Wait& wait, int depth)
{
    if (depth > deepest) return Form::unknown;
    if (queue.is_class) {
        // The destination's own description names no members: ask.
        const auto full = queue.first_member.empty() ? ask_queue(c, http, queue.uri) : std::optional<Queue>(queue);
        if (!full || full->first_member.empty()) return Form::unknown;
        const auto member = ask_queue(c, http, full->first_member);
        return member ? decide_at(c, http, *member, wait, depth + 1) : Form::unknown;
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
        return remote ? decide_at(c, there.get(), *remote, wait, depth + 1) : Form::unknown;
    }
    return Form::page;
}

}  // namespace

Form decide(const Library& c, http_t* http, const Queue& queue, const Wait& wait)
{
    return decide_at(c, http, queue, wait, 0);
}

Paper default_paper(const Library& c, http_t* http, cups_dest_t* dest, cups_dinfo_t* info)
{
    cups_size_t size{};
    if (c.cupsGetDestMediaDefault(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size) == 0) return Paper::a4;
    // Media names as the printer working group writes them: na_letter_8.5x11in.
    return std::string_view(size.media).starts_with("na_letter_") ? Paper::letter : Paper::a4;
}

}  // namespace tbeam::cups
