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

    static FileIdentity of(const struct stat& status);
    // The file at `path` now; a file that is not there is one that does not
    // exist.
    static FileIdentity at(const std::string& path);
    friend bool operator==(const FileIdentity& a, const FileIdentity& b);
};

// Why a table at `target` cannot be kept there, in the words the program
// says it ("non e' un file normale", ...), or empty when it can. A table
// that does not exist yet can be, where its folder takes new files.
std::string why_not_a_table(const Target& target);

}  // namespace tbeam::commit
