// Where a path really leads, and what is there. A table is always saved
// through the file a path leads to, so that a symbolic link stays a link
// and every path to one table meets the same lock.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace tbeam::commit {

struct Target {
    std::string path;    // the real file: every symbolic link followed
    std::string folder;  // its folder, absolute
    std::string name;    // its name in that folder
};

// The path resolved once: the symbolic links of its last part followed
// (dangling ones too: a save makes the file they name), its folder made
// absolute. Nothing, and `error` set to the reason, when its folder cannot
// be found.
std::optional<Target> resolve(const std::string& path, std::string& error);

// What a file was when it was read: another program that rewrites it
// changes at least one of these.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    // A program that writes in place and sets the time back still changes
    // this one, which no call can set.
    timespec changed{};

    static FileIdentity of(const struct stat& status);
    // The file at `path` now; a file that is not there is one that does not
    // exist.
    static FileIdentity at(const std::string& path);
    friend bool operator==(const FileIdentity& a, const FileIdentity& b);
};

// Why a table at `target` cannot be kept there, in the words the program
// says it ("non e' un file normale", ...), or empty when it can. A table
// that does not exist yet can be, where its folder takes new files.
// Asked at start and again before every save: a table may be made
// read-only, linked or given away while a session holds it.
std::string why_not_a_table(const Target& target);

// Why a regular file at `target` cannot be replaced by a new one without
// losing what stands there: other hard links, a mount point. Empty when it
// can, or when there is no file or no regular one there.
std::string why_not_replaceable(const Target& target);

// Whether two paths lead to one file: the same real path, or, where both
// are there, the same device and inode (a bind mount, a hard link).
bool same_file(const Target& a, const Target& b);

// The sticky folder's rule: in a folder with the sticky bit only the
// file's owner, the folder's owner or a process with CAP_FOWNER may rename
// over a file. Pure, for a test of its cases.
bool sticky_folder_forbids(mode_t folder_mode, uid_t folder_owner, uid_t file_owner, uid_t user, bool may_own_any);

}  // namespace tbeam::commit
