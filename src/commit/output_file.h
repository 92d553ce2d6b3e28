// A file written whole or not at all, for the batch mode's results and
// booklet: a CommittedFile over the file its path leads to. Standard output
// ("-") and a file that is not a regular one (a device, a pipe) are written
// directly.
#pragma once

#include "commit/committed_file.h"

#include <cstdio>
#include <string>

namespace tbeam::commit {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { abandon(); }

    // False, with the reason, when it cannot be written. A leftover of a
    // killed run beside it is removed first.
    bool open(const std::string& path, std::string& error);
    std::FILE* stream() const { return direct_ != nullptr ? direct_ : file_.stream(); }
    // The file in place, whole; false, with the reason, if it could not be
    // finished, and then the old file (if any) is as it was.
    bool commit(std::string& error);
    // Leaves the old file as it was.
    void abandon();

private:
    CommittedFile file_;
    std::FILE* direct_ = nullptr;  // standard output, or a device or pipe
    bool owned_ = false;           // not standard output
};

}  // namespace tbeam::commit
