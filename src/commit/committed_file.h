// A file that replaces its target whole or not at all.
//
// The new bytes go to a file of their own in the target's folder (so that
// the rename stays on one file system): made with O_TMPFILE, it has no
// name until just before the rename, so that a kill leaves nothing behind;
// where the file system refuses O_TMPFILE it is a hidden file named
// `.NAME.tbeam-XXXXXX`, which holds an flock while its run lives. At the
// commit it takes the target's mode, group (and owner, for root), ACL and
// `user.*` attributes, reaches the disk, gets its name, and is renamed
// over the target; then the folder reaches the disk too.
//
// The calling sequence, and the states:
//
//     CommittedFile file;                 // closed
//     file.open(target, error);           // closed -> writing
//     std::fwrite(..., file.stream());    // writing
//     file.commit(expected, error);       // writing -> closed
//     file.abandon();                     // writing -> closed (the destructor too)
//
// - `open` makes the new file; false, with the reason, leaves the state
//   closed and nothing in the folder.
// - `commit` returns `replaced` when the target is the new file; `changed`
//   when the target is no longer the file `expected` names (another
//   program rewrote it since it was read), and then the target is left as
//   that program made it and the new file is gone; `failed`, with the
//   reason, when a call failed, and then the target is as it was, but for
//   a failure of the folder's own flush after the rename: the target is
//   the new file then, not known to have reached the disk, and that is
//   said as a failure too.
// - `abandon` removes the new file; the target is as it was.
//
// A named temporary file left by a kill between its link and its rename
// is removed by `remove_stale_temporaries`, once its lock is free.
#pragma once

#include "commit/system_calls.h"
#include "commit/target.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace tbeam::commit {

class CommittedFile {
public:
    explicit CommittedFile(SystemCalls& calls = SystemCalls::real()) : calls_(calls) {}
    CommittedFile(const CommittedFile&) = delete;
    CommittedFile& operator=(const CommittedFile&) = delete;
    ~CommittedFile() { abandon(); }

    bool open(const Target& target, std::string& error);
    // Buffered; a failed write shows at the commit.
    std::FILE* stream() const { return stream_; }
    // `size` bytes of the file `from` (open for reading), from `offset` on,
    // after what the stream holds: by the kernel where the file systems
    // allow it, else read and written. False, with the reason, when they
    // cannot be.
    bool copy(int from, std::uint64_t offset, std::uint64_t size, std::string& error);

    enum class Outcome { replaced, changed, failed };
    // `expected`: what the target must still be for the rename to go on;
    // none to replace whatever is there.
    Outcome commit(const std::optional<FileIdentity>& expected, std::string& error);
    void abandon();
    // The target as the last commit left it: the new file, just renamed.
    const FileIdentity& committed() const { return committed_; }

private:
    bool keep_attributes(std::string& error);
    bool take_a_name(std::string& error);
    void drop_name();

    SystemCalls& calls_;
    Target target_;
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    bool unnamed_ = false;      // made with O_TMPFILE, not linked yet
    std::string name_;          // the temporary name, once it has one
    int removal_slot_ = -1;
    int write_error_ = 0;       // the first failed write's errno
    FileIdentity committed_;
    friend struct CookieWriter;
};

// Removes every `.NAME.tbeam-XXXXXX` beside the target whose lock it can
// take: what a kill between a link and a rename left.
void remove_stale_temporaries(const Target& target);

}  // namespace tbeam::commit
