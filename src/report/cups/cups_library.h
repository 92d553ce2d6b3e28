// libcups, loaded on the first report: it brings three dozen libraries
// (TLS, Kerberos, D-Bus, ...) whose loading would triple the program's
// start-up time and memory.
#pragma once

#include <cups/cups.h>

#include <string>

namespace tbeam::cups {

// Every function of libcups the spooler calls.
#define TBEAM_CUPS_FUNCTIONS(X)                                                                              \
    X(cupsServer) X(ippPort) X(cupsEncryption) X(httpConnect2) X(httpReconnect2) X(httpSetTimeout)          \
    X(httpError) X(httpClose) X(httpGetFd) X(httpSeparateURI) X(cupsGetNamedDest) X(cupsFreeDests)           \
    X(cupsGetOption) X(cupsCopyDestInfo) X(cupsFreeDestInfo) X(cupsCheckDestSupported)                      \
    X(cupsGetDestMediaDefault) X(cupsFindDestDefault) X(ippGetCount) X(ippGetBoolean) X(ippNewRequest) X(ippAddString) X(ippAddStrings) X(ippDelete)              \
    X(ippFindAttribute) X(ippGetString) X(ippGetInteger) X(ippGetStatusCode) X(cupsDoRequest)              \
    X(cupsCreateDestJob) X(cupsStartDocument) X(cupsWriteRequestData) X(cupsFinishDocument) X(cupsCancelJob2)  \
    X(ippAddInteger) X(cupsAddOption) X(cupsFreeOptions) X(ippFirstAttribute) X(ippNextAttribute) X(ippGetName)   \
    X(cupsUser)

struct Library {
#define TBEAM_DECLARE(name) decltype(&::name) name = nullptr;
    TBEAM_CUPS_FUNCTIONS(TBEAM_DECLARE)
#undef TBEAM_DECLARE
};

struct Loaded {
    // Every function bound, or null.
    const Library* library = nullptr;
    // When null: the library that could not be opened, or the first
    // function it lacks.
    std::string missing;
};

// Opens `soname` once and keeps it; a later call with the same name gives
// the same answer at once.
Loaded load(const std::string& soname);

}  // namespace tbeam::cups
