#include "commit/target.h"

#include "format/system_error.h"

#include <cerrno>
#include <climits>
#include <cstdio>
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

// Whether the process may act as the owner of any file (CAP_FOWNER), as
// the kernel's rules for a sticky folder ask: read from the effective
// capabilities, since root without them is refused as any user is.
bool may_own_any_file()
{
    constexpr unsigned cap_fowner = 3;
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr) return ::geteuid() == 0;
    char line[256];
    bool may = false;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "CapEff:", 7) == 0) {
            may = (std::strtoull(line + 7, nullptr, 16) >> cap_fowner & 1u) != 0;
            break;
        }
    }
    std::fclose(status);
    return may;
}

// What stands at a path without following a link of its last part:
// whether it is a regular file of several names, or a mount point.
std::string why_not_one_file(const struct statx& status)
{
    // The new file would take this name alone: the other names would
    // keep the old file without a word.
    if (status.stx_nlink > 1) return "ha altri collegamenti fisici";
    // Nothing can be renamed over a mount point.
    if ((status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) {
        return "e' un punto di montaggio";
    }
    return {};
}

}  // namespace

bool sticky_folder_forbids(mode_t folder_mode, uid_t folder_owner, uid_t file_owner, uid_t user, bool may_own_any)
{
    if ((folder_mode & S_ISVTX) == 0) return false;
    return file_owner != user && folder_owner != user && !may_own_any;
}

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
    id.changed = status.st_ctim;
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
    auto same = [](const timespec& x, const timespec& y) { return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec; };
    return a.device == b.device && a.inode == b.inode && a.size == b.size && same(a.modified, b.modified)
           && same(a.changed, b.changed);
}

std::string why_not_a_table(const Target& target)
{
    struct statx status;
    if (::statx(AT_FDCWD, target.path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_NLINK, &status) == 0) {
        // Saved by a rename, a device would be replaced by a plain file
        // and a FIFO would hang the first read.
        if (!S_ISREG(status.stx_mode)) return "non e' un file normale";
        if (std::string why = why_not_one_file(status); !why.empty()) return why;
    } else if (errno != ENOENT) {
        return tbeam::system_error(errno);
    }
    // The program's locks and every save are new files in the folder.
    if (::faccessat(AT_FDCWD, target.folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        // Gone since the start: said as what it is.
        if (errno == ENOENT) return "cartella inesistente";
        return "cartella in sola lettura";
    }
    // A rename needs only the folder: a table the user may not write is
    // refused here, as any editor would refuse it.
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) return "tabella in sola lettura";
    // Every save keeps the table's group, which only a member of it can
    // give a new file: a table writable by others, of a group the user is
    // not in, would take no save at all.
    struct stat table {};
    const bool exists = ::stat(target.path.c_str(), &table) == 0;
    if (::geteuid() != 0 && exists && !in_group(table.st_gid)) {
        return "tabella di un gruppo di cui non si fa parte: non si potrebbe salvare";
    }
    // Every save renames a new file over the table, which a sticky folder
    // allows only to the table's owner and its own: another user's table
    // there would take no save at all.
    struct stat folder {};
    if (exists && ::stat(target.folder.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0
        && sticky_folder_forbids(folder.st_mode, folder.st_uid, table.st_uid, ::geteuid(), may_own_any_file())) {
        return "cartella con sticky bit: la tabella non e' dell'utente";
    }
    return {};
}

std::string why_not_replaceable(const Target& target)
{
    struct statx status;
    if (::statx(AT_FDCWD, target.path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_NLINK, &status) != 0) return {};
    if (!S_ISREG(status.stx_mode)) return {};
    return why_not_one_file(status);
}

bool same_file(const Target& a, const Target& b)
{
    if (a.path == b.path) return true;
    struct stat first, second;
    return ::stat(a.path.c_str(), &first) == 0 && ::stat(b.path.c_str(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

}  // namespace tbeam::commit
