// A file written whole or not at all: into a temporary file beside it,
// flushed to the disk, then renamed over it, keeping the permissions the
// file had. Standard output ("-") and a file that is not a regular one (a
// device, a pipe) are written directly.
#pragma once

#include <cstdio>
#include <string>

namespace tbeam::table {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Whatever was not committed is removed.
    ~OutputFile() { abandon(); }

    // False, with the reason, when it cannot be written.
    bool open(const std::string& path, std::string& error);
    std::FILE* stream() const { return stream_; }
    // The file in place, whole; false, with the reason, if it could not be
    // finished, and then the old file (if any) is as it was.
    bool commit(std::string& error);
    // Leaves the old file as it was.
    void abandon();

private:
    std::string path_;
    std::string temporary_;  // empty when written directly
    std::FILE* stream_ = nullptr;
    bool owned_ = false;      // not standard output
};

}  // namespace tbeam::table
