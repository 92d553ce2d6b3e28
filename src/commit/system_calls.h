// The calls that put a file on the disk, behind one interface, so that a
// test can make any of them fail in-process and see what is left. The
// program uses `SystemCalls::real()`, a thin forward to the kernel; every
// call has the kernel's signature and sets errno as the kernel does.
#pragma once

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

namespace tbeam::commit {

class SystemCalls {
public:
    virtual ~SystemCalls() = default;

    virtual int open(const char* path, int flags, mode_t mode);
    virtual ssize_t write(int fd, const void* data, std::size_t size);
    virtual int fsync(int fd);
    virtual int rename(const char* from, const char* to);
    virtual int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags);
    virtual int unlink(const char* path);
    virtual int fchmod(int fd, mode_t mode);
    virtual int fchown(int fd, uid_t owner, gid_t group);
    virtual ssize_t getxattr(const char* path, const char* name, void* value, std::size_t size);
    virtual ssize_t listxattr(const char* path, char* names, std::size_t size);
    virtual int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags);
    virtual int flock(int fd, int operation);
    // The kernel's copy between two files, from `*from_offset` on, to
    // where `to` stands.
    virtual ssize_t copy_file_range(int from, off_t* from_offset, int to, std::size_t size);
    virtual int close(int fd);

    // The one the program uses.
    static SystemCalls& real();
};

}  // namespace tbeam::commit
