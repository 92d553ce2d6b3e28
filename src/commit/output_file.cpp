/*
 * Chooses between two ways of writing when it opens: `direct_` for standard output and for what
 * exists but is not a regular file, a CommittedFile for the rest. `commit` and `abandon` follow
 * that choice by whether `direct_` is set.
 */
#include "commit/output_file.h"

#include "format/system_error.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tbeam::commit {

bool OutputFile::open(const std::string& path, std::string& error)
{
    abandon();
    if (path == "-") {
        direct_ = stdout;
        return true;
    }
    const auto target = resolve(path, error);
    if (!target) return false;
    struct stat status {};
    // A path that does not exist yet fails the stat and goes on to the CommittedFile, which
    // creates it.
    if (::stat(target->path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        direct_ = std::fopen(target->path.c_str(), "wb");
        if (direct_ == nullptr) {
            error = tbeam::system_error(errno);
            return false;
        }
        owned_ = true;
        return true;
    }
    remove_stale_temporaries(*target);
    return file_.open(*target, error);
}

bool OutputFile::commit(std::string& error)
{
    if (direct_ == nullptr) return file_.commit(std::nullopt, error) == CommittedFile::Outcome::replaced;
    bool written = std::fflush(direct_) == 0 && !std::ferror(direct_);
    int saved = errno;
    // fclose runs even after a failed flush, but its errno is taken only if the flush went well,
    // so the first error is the one reported.
    if (owned_ && std::fclose(direct_) != 0 && written) {
        written = false;
        saved = errno;
    }
    direct_ = nullptr;
    owned_ = false;
    if (!written) error = tbeam::system_error(saved != 0 ? saved : EIO);
    return written;
}

void OutputFile::abandon()
{
    if (direct_ != nullptr && owned_) std::fclose(direct_);
    direct_ = nullptr;
    owned_ = false;
    file_.abandon();
}

}  // namespace tbeam::commit
