#include "commit/target.h"

#include "format/system_error.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace tbeam::commit {

namespace {

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the user may give a file this group.
bool in_group(gid_t group)
{
    if (group == ::getegid()) return true;
    gid_t groups[NGROUPS_MAX];
    const int count = ::getgroups(NGROUPS_MAX, groups);
    for (int i = 0; i < count; ++i) {
        if (groups[i] == group) return true;
    }
    return false;
}

}  // namespace

std::optional<Target> resolve(const std::string& path, std::string& error)
{
    // The links of the last part by hand, since realpath refuses one whose
    // file is not there yet; the kernel's own limit on a chain of links.
    std::string at = path;
    for (int hops = 0;; ++hops) {
        struct stat status;
        if (::lstat(at.c_str(), &status) != 0) {
            if (errno == ENOENT) break;
            error = tbeam::system_error(errno);
            return std::nullopt;
        }
        if (!S_ISLNK(status.st_mode)) break;
        if (hops == 40) {
            error = tbeam::system_error(ELOOP);
            return std::nullopt;
        }
        std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n < 0) {
            error = tbeam::system_error(errno);
            return std::nullopt;
        }
        link.resize(static_cast<std::size_t>(n));
        at = link.starts_with('/') ? link : folder_of(at) + "/" + link;
    }
    char* folder = ::realpath(folder_of(at).c_str(), nullptr);
    if (folder == nullptr) {
        error = tbeam::system_error(errno);
        return std::nullopt;
    }
    Target target;
    target.folder = folder;
    std::free(folder);
    target.name = name_of(at);
    target.path = target.folder == "/" ? "/" + target.name : target.folder + "/" + target.name;
    return target;
}

FileIdentity FileIdentity::of(const struct stat& status)
{
    FileIdentity id;
    id.exists = true;
    id.device = status.st_dev;
    id.inode = status.st_ino;
    id.size = status.st_size;
    id.modified = status.st_mtim;
    return id;
}

FileIdentity FileIdentity::at(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? of(status) : FileIdentity{};
}

bool operator==(const FileIdentity& a, const FileIdentity& b)
{
    if (!a.exists || !b.exists) return a.exists == b.exists;
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec
           && a.modified.tv_nsec == b.modified.tv_nsec;
}

std::string why_not_a_table(const Target& target)
{
    struct statx status;
    if (::statx(AT_FDCWD, target.path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_NLINK, &status) == 0) {
        // Saved by a rename, a device would be replaced by a plain file
        // and a FIFO would hang the first read.
        if (!S_ISREG(status.stx_mode)) return "non e' un file normale";
        // The new file would take this name alone: the other names would
        // keep the old table without a word.
        if (status.stx_nlink > 1) return "ha altri collegamenti fisici";
        // Nothing can be renamed over a mount point.
        if ((status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) {
            return "e' un punto di montaggio";
        }
    } else if (errno != ENOENT) {
        return tbeam::system_error(errno);
    }
    // The program's locks and every save are new files in the folder.
    if (::faccessat(AT_FDCWD, target.folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return "cartella in sola lettura";
    // A rename needs only the folder: a table the user may not write is
    // refused here, as any editor would refuse it.
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) return "tabella in sola lettura";
    // Every save keeps the table's group, which only a member of it can
    // give a new file: a table writable by others, of a group the user is
    // not in, would take no save at all.
    struct stat table {};
    if (::geteuid() != 0 && ::stat(target.path.c_str(), &table) == 0 && !in_group(table.st_gid)) {
        return "tabella di un gruppo di cui non si fa parte: non si potrebbe salvare";
    }
    return {};
}

}  // namespace tbeam::commit
