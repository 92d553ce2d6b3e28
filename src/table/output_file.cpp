/*
 * Output goes to standard output, straight into an existing non-regular file, or into a temporary
 * that is later renamed. The caller writes to the stream between open and commit; commit and
 * abandon then go by two fields: an empty temporary_ means nothing to rename or unlink, and owned_
 * means the stream is closed here. A failed commit ends in abandon, which removes the temporary.
 */
#include "table/output_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tbeam::table {

namespace {

std::string directory_of(const std::string& path)
{
    // "a.csv" gives ".", "/a.csv" gives "/", "out/a.csv" gives "out".
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool OutputFile::open(const std::string& path, std::string& error)
{
    path_ = path;
    if (path == "-") {
        stream_ = stdout;
        return true;
    }
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        stream_ = std::fopen(path.c_str(), "wb");
        if (stream_ == nullptr) {
            error = std::strerror(errno);
            return false;
        }
        owned_ = true;
        return true;
    }
    // Hidden, beside the file, so that the rename stays on one file system.
    std::string pattern = directory_of(path) + "/." + name_of(path) + ".tbeam-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // mkstemp has put the real name in place of the X's.
    temporary_ = pattern;
    // The permissions the file has, or those a new file gets.
    mode_t mode = 0;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is put back at once; 022 gives a new file
        // 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
        error = std::strerror(errno);
        ::close(fd);
        abandon();
        return false;
    }
    owned_ = true;
    return true;
}

bool OutputFile::commit(std::string& error)
{
    if (stream_ == nullptr) {
        error = "non aperto";
        return false;
    }
    bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
    int saved = errno;
    if (written && !temporary_.empty()) {
        // The data must reach the disk before the rename, or a crash could leave the name on an
        // incomplete file.
        written = ::fsync(::fileno(stream_)) == 0;
        saved = errno;
    }
    if (owned_) {
        // Closed even after a failure, whose earlier error is then kept.
        if (std::fclose(stream_) != 0 && written) {
            written = false;
            saved = errno;
        }
    }
    // Cleared before abandon can run, which would close it again.
    stream_ = nullptr;
    if (written && !temporary_.empty()) {
        written = ::rename(temporary_.c_str(), path_.c_str()) == 0;
        saved = errno;
        if (written) {
            // The name is gone now; abandon, run by the destructor, must not unlink it.
            temporary_.clear();
            // The rename itself made lasting.
            const int dir = ::open(directory_of(path_).c_str(), O_RDONLY | O_DIRECTORY);
            if (dir >= 0) {
                ::fsync(dir);
                ::close(dir);
            }
        }
    }
    if (!written) {
        error = std::strerror(saved != 0 ? saved : EIO);
        abandon();
    }
    return written;
}

void OutputFile::abandon()
{
    if (stream_ != nullptr && owned_) std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

}  // namespace tbeam::table
