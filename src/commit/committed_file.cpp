#include "commit/committed_file.h"

#include "commit/removal.h"
#include "format/system_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

namespace tbeam::commit {

namespace {

constexpr std::string_view temporary_infix = ".tbeam-";
constexpr std::size_t random_letters = 6;
constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string temporary_prefix(const Target& target) { return "." + target.name + std::string(temporary_infix); }

// GRND_NONBLOCK makes getrandom fail rather than wait, and the seed below then stands in for it.
// The counter changes the seed between two calls in the same second.
std::string random_suffix()
{
    unsigned char bytes[random_letters];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Any spread will do: a name taken is tried again.
        static unsigned counter = 0;
        const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(::time(nullptr)) ^ ++counter * 40503u;
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    std::string suffix;
    // `sizeof letters` counts the closing NUL, so the modulus is 62: a byte of 200 gives 200 % 62
    // = 14, the letter O.
    for (const unsigned char b : bytes) suffix += letters[b % (sizeof letters - 1)];
    return suffix;
}

bool is_temporary_of(std::string_view entry, const std::string& prefix)
{
    // The exact length matters: for `t.csv` the prefix `.t.csv.tbeam-` has 13 characters, so a
    // match has 19. TableLock's `.t.csv.tbeam-lock` shares the prefix but has 17, and is left
    // alone.
    if (!entry.starts_with(prefix) || entry.size() != prefix.size() + random_letters) return false;
    for (const char c : entry.substr(prefix.size())) {
        // strchr also finds the string's own terminator, hence the separate test for NUL.
        if (std::strchr(letters, c) == nullptr || c == '\0') return false;
    }
    return true;
}

std::string reason(const char* what, int error) { return std::string(what) + ": " + tbeam::system_error(error); }

}  // namespace

// The stream's bytes go through the calls a test can make fail.
struct CookieWriter {
    static ssize_t write(void* cookie, const char* data, std::size_t size)
    {
        auto& file = *static_cast<CommittedFile*>(cookie);
        std::size_t done = 0;
        // A write may take only part of the bytes, so the loop goes on from `done` until all are
        // taken.
        while (done < size) {
            const ssize_t n = file.calls_.write(file.fd_, data + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // Only the first errno is kept, as later ones may be mere consequences. A write
                // that returns 0 sets no errno and counts as EIO.
                if (file.write_error_ == 0) file.write_error_ = n < 0 ? errno : EIO;
                // What stdio takes for an error.
                return 0;
            }
            done += static_cast<std::size_t>(n);
        }
        return static_cast<ssize_t>(size);
    }
};

bool CommittedFile::open(const Target& target, std::string& error)
{
    abandon();
    target_ = target;
    write_error_ = 0;
    // Private until the commit gives it the target's mode.
    fd_ = calls_.open(target_.folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    unnamed_ = fd_ >= 0;
    if (fd_ < 0) {
        // These three errors mean that O_TMPFILE itself is refused, by the file system or an old
        // kernel; others, such as a missing folder, would stop a named file too.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            error = tbeam::system_error(errno);
            return false;
        }
        // No O_TMPFILE here: a hidden name from the start.
        for (int tries = 0; fd_ < 0; ++tries) {
            const std::string name = target_.folder + "/" + temporary_prefix(target_) + random_suffix();
            // O_EXCL makes a taken name fail with EEXIST instead of opening somebody's file;
            // another suffix is then tried, 101 names at most.
            fd_ = calls_.open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd_ >= 0) {
                name_ = name;
                removal_slot_ = removal::remember(name_);
            } else if (errno != EEXIST || tries == 100) {
                error = tbeam::system_error(errno);
                return false;
            }
        }
    }
    // Held while the run lives, so that no other run takes the file for a
    // leftover; for an unnamed one, from the moment it gets its name.
    if (calls_.flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        error = tbeam::system_error(errno);
        abandon();
        return false;
    }
    // The cookie is `this`, so the object must stay at its address while the stream is open. With
    // no close function, fclose flushes but leaves `fd_` open, for `commit` and `abandon` to
    // close.
    stream_ = ::fopencookie(this, "wb", cookie_io_functions_t{nullptr, &CookieWriter::write, nullptr, nullptr});
    if (stream_ == nullptr) {
        error = tbeam::system_error(errno);
        abandon();
        return false;
    }
    std::setvbuf(stream_, nullptr, _IOFBF, std::size_t{1} << 16);
    return true;
}

bool CommittedFile::copy(int from, std::uint64_t offset, std::uint64_t size, std::string& error)
{
    if (stream_ == nullptr || std::fflush(stream_) != 0 || write_error_ != 0) {
        error = tbeam::system_error(write_error_ != 0 ? write_error_ : EIO);
        return false;
    }
    auto at = static_cast<off_t>(offset);
    std::uint64_t left = size;
    while (left > 0) {
        const ssize_t n = calls_.copy_file_range(from, &at, fd_, static_cast<std::size_t>(std::min<std::uint64_t>(left, 1u << 30)));
        if (n > 0) {
            left -= static_cast<std::uint64_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The file ended early: it changed, which the commit sees.
        if (n == 0) break;
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) {
            error = tbeam::system_error(errno);
            return false;
        }
        // Not between these file systems: through a buffer.
        std::vector<char> buffer(std::size_t{1} << 16);
        while (left > 0) {
            const ssize_t got = ::pread(from, buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size())), at);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error = tbeam::system_error(errno);
                return false;
            }
            if (got == 0) break;
            std::fwrite(buffer.data(), 1, static_cast<std::size_t>(got), stream_);
            at += got;
            left -= static_cast<std::uint64_t>(got);
        }
        break;
    }
    return true;
}

bool CommittedFile::keep_attributes(std::string& error)
{
    struct stat found;
    if (::stat(target_.path.c_str(), &found) != 0) {
        if (errno != ENOENT) {
            error = tbeam::system_error(errno);
            return false;
        }
        // A new file: what any program's new file gets.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (calls_.fchmod(fd_, 0666 & ~mask) != 0) {
            error = reason("permessi non impostati", errno);
            return false;
        }
        return true;
    }
    struct stat mine;
    if (::fstat(fd_, &mine) != 0) {
        error = tbeam::system_error(errno);
        return false;
    }
    // The owner only root can give; the group any member of it can. Asked
    // only where it differs: a file system without owners (vfat) refuses
    // the call even when the answer is already right. The change of owner
    // comes before the mode, since it clears the set-id bits.
    const bool owner_differs = ::geteuid() == 0 && found.st_uid != mine.st_uid;
    const uid_t owner = owner_differs ? found.st_uid : static_cast<uid_t>(-1);
    const gid_t group = found.st_gid != mine.st_gid ? found.st_gid : static_cast<gid_t>(-1);
    if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) && calls_.fchown(fd_, owner, group) != 0) {
        const int saved = errno;
        struct stat now;
        const bool already = (saved == ENOSYS || saved == EPERM) && ::fstat(fd_, &now) == 0 && now.st_gid == found.st_gid
                             && (::geteuid() != 0 || now.st_uid == found.st_uid);
        if (!already) {
            error = reason("proprietario o gruppo non mantenuti", saved);
            return false;
        }
    }
    if (calls_.fchmod(fd_, found.st_mode & 07777) != 0) {
        error = reason("permessi non mantenuti", errno);
        return false;
    }
    // The ACL, then the user's own attributes; a file system without
    // attributes has none to keep.
    auto copy = [&](const char* name) {
        std::vector<char> value;
        for (;;) {
            const ssize_t size = calls_.getxattr(target_.path.c_str(), name, nullptr, 0);
            if (size < 0) return errno == ENODATA || errno == ENOTSUP;
            value.resize(static_cast<std::size_t>(size));
            const ssize_t n = calls_.getxattr(target_.path.c_str(), name, value.data(), value.size());
            if (n >= 0) {
                value.resize(static_cast<std::size_t>(n));
                break;
            }
            // Grown in between: asked again.
            if (errno != ERANGE) return false;
        }
        return calls_.fsetxattr(fd_, name, value.data(), value.size(), 0) == 0;
    };
    if (!copy("system.posix_acl_access")) {
        error = reason("ACL non mantenuta", errno);
        return false;
    }
    std::vector<char> names;
    for (;;) {
        const ssize_t size = calls_.listxattr(target_.path.c_str(), nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) return true;
            error = reason("attributi non letti", errno);
            return false;
        }
        names.resize(static_cast<std::size_t>(size));
        const ssize_t n = calls_.listxattr(target_.path.c_str(), names.data(), names.size());
        if (n >= 0) {
            names.resize(static_cast<std::size_t>(n));
            break;
        }
        if (errno != ERANGE) {
            error = reason("attributi non letti", errno);
            return false;
        }
    }
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        if (name.starts_with("user.") && !copy(name.c_str())) {
            error = reason(("attributo " + name + " non mantenuto").c_str(), errno);
            return false;
        }
    }
    return true;
}

bool CommittedFile::take_a_name(std::string& error)
{
    if (!unnamed_) return true;
    // An open file without a name can be linked through its /proc entry; AT_SYMLINK_FOLLOW makes
    // linkat take the file behind that entry, not the entry itself.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int tries = 0;; ++tries) {
        const std::string name = target_.folder + "/" + temporary_prefix(target_) + random_suffix();
        // Remembered first: a signal between the link and the next line
        // must find it.
        const int slot = removal::remember(name);
        if (calls_.linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            name_ = name;
            removal_slot_ = slot;
            unnamed_ = false;
            return true;
        }
        const int saved = errno;
        removal::forget(slot);
        if (saved != EEXIST || tries == 100) {
            error = tbeam::system_error(saved);
            return false;
        }
    }
}

void CommittedFile::drop_name()
{
    // Unlinked before it is forgotten, so that a signal in between still finds the path. A file
    // without a name needs no unlink: it goes when `fd_` is closed.
    if (!name_.empty()) calls_.unlink(name_.c_str());
    name_.clear();
    removal::forget(removal_slot_);
    removal_slot_ = -1;
}

CommittedFile::Outcome CommittedFile::commit(const std::optional<FileIdentity>& expected, std::string& error)
{
    if (stream_ == nullptr) {
        error = "non aperto";
        return Outcome::failed;
    }
    auto failed = [&](std::string why) {
        error = std::move(why);
        abandon();
        return Outcome::failed;
    };
    if (std::fflush(stream_) != 0 || write_error_ != 0) return failed(tbeam::system_error(write_error_ != 0 ? write_error_ : EIO));
    if (!keep_attributes(error)) return failed(error);
    // The bytes and the attributes on the disk before any name points at them.
    if (calls_.fsync(fd_) != 0) return failed(tbeam::system_error(errno));
    if (!take_a_name(error)) return failed(error);
    if (expected && FileIdentity::at(target_.path) != *expected) {
        abandon();
        return Outcome::changed;
    }
    if (calls_.rename(name_.c_str(), target_.path.c_str()) != 0) return failed(tbeam::system_error(errno));
    // What the target is now, from the file itself: a change after the
    // rename by another program is then a change of it.
    struct stat made {};
    committed_ = ::fstat(fd_, &made) == 0 ? FileIdentity::of(made) : FileIdentity{};
    name_.clear();
    removal::forget(removal_slot_);
    removal_slot_ = -1;
    std::fclose(stream_);
    stream_ = nullptr;
    calls_.close(fd_);
    fd_ = -1;
    // The rename itself made lasting.
    const int folder = calls_.open(target_.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (folder < 0 || calls_.fsync(folder) != 0) {
        error = reason("cartella non scritta sul disco", errno);
        if (folder >= 0) calls_.close(folder);
        return Outcome::failed;
    }
    calls_.close(folder);
    return Outcome::replaced;
}

void CommittedFile::abandon()
{
    // fclose may still push buffered bytes through CookieWriter, so `fd_` must be open until after
    // it. The name goes before the descriptor, so the lock covers the file as long as it has a
    // name. In the closed state nothing happens.
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
    drop_name();
    if (fd_ >= 0) calls_.close(fd_);
    fd_ = -1;
    unnamed_ = false;
}

void remove_stale_temporaries(const Target& target)
{
    DIR* folder = ::opendir(target.folder.c_str());
    if (folder == nullptr) return;
    const std::string prefix = temporary_prefix(target);
    const int dir = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        if (!is_temporary_of(entry->d_name, prefix)) continue;
        // O_NONBLOCK keeps a pipe with such a name from blocking the open, and O_NOFOLLOW refuses
        // a link.
        const int fd = ::openat(dir, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // A live run holds its lock: only a dead one's file is free.
        struct stat opened, named;
        // The inode and device are compared because the name may have passed to another file since
        // the open; only the file that was locked is unlinked.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)
            && ::fstatat(dir, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == opened.st_ino
            && named.st_dev == opened.st_dev) {
            ::unlinkat(dir, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(folder);
}

}  // namespace tbeam::commit
