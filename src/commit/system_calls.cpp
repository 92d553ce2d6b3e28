/*
 * Forwards each virtual call to the global function of the same name, where the leading `::` keeps
 * a member from calling itself, and hands out the one shared instance.
 */
#include "commit/system_calls.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tbeam::commit {

// `mode` counts only when `flags` has O_CREAT or O_TMPFILE; otherwise it is ignored.
int SystemCalls::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
// May write fewer than `size` bytes without failing, so the count returned matters.
ssize_t SystemCalls::write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int SystemCalls::fsync(int fd) { return ::fsync(fd); }
int SystemCalls::rename(const char* from, const char* to) { return ::rename(from, to); }
int SystemCalls::linkat(int from_dir, const char* from, int to_dir, const char* to, int flags)
{
    return ::linkat(from_dir, from, to_dir, to, flags);
}
int SystemCalls::unlink(const char* path) { return ::unlink(path); }
int SystemCalls::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int SystemCalls::fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
ssize_t SystemCalls::getxattr(const char* path, const char* name, void* value, std::size_t size)
{
    return ::getxattr(path, name, value, size);
}
ssize_t SystemCalls::listxattr(const char* path, char* names, std::size_t size) { return ::listxattr(path, names, size); }
int SystemCalls::fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags)
{
    return ::fsetxattr(fd, name, value, size, flags);
}
int SystemCalls::flock(int fd, int operation) { return ::flock(fd, operation); }
int SystemCalls::close(int fd) { return ::close(fd); }
ssize_t SystemCalls::copy_file_range(int from, off_t* from_offset, int to, std::size_t size)
{
    // The null offset makes the kernel write at `to`'s own position and advance it; `*from_offset`
    // moves by the bytes copied, which may be fewer than `size`.
    return ::copy_file_range(from, from_offset, to, nullptr, size, 0);
}

SystemCalls& SystemCalls::real()
{
    // Built at the first call, so even another static object's constructor can use it.
    static SystemCalls calls;
    return calls;
}

}  // namespace tbeam::commit
