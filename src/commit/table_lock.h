// One writer per table. The program's own lock is an flock on
// `.NAME.tbeam-lock` beside the real file (a lock on the table itself
// would be lost at the first rename, and one beside a link's name would
// not be met by another path to the same file). A spreadsheet keeps a lock
// of its own, `.~lock.NAME#`, that it only reads and writes: the program
// refuses a table that has one, and keeps one of its own in the same
// format while it holds the table, so that a spreadsheet opening the table
// says that it is in use.
//
//     auto lock = TableLock::take(target, error);  // the program's lock, then the spreadsheet's
//     lock->announce(error);                       // our own .~lock, for the spreadsheets
//     lock->hold(error);                           // before every save: still ours?
//     lock.reset();                                // the .~lock gone, the flock released
//
// The rules the lock keeps:
// 1. While a TableLock lives, its descriptor holds an exclusive flock on a
//    file that was named `.NAME.tbeam-lock` when the flock was taken.
// 2. Only the holder of that flock writes the table. A lock file removed
//    or replaced meanwhile breaks rule 1 for the name: `hold` finds it
//    (device and inode of the name against the descriptor's) and takes
//    the flock of the file the name has now, or gives the table up.
// 3. A `.~lock.NAME#` of ours is stale only when the flock is free and its
//    process is gone: no tbeam of this host runs under its pid.
#pragma once

#include "commit/target.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tbeam::commit {

class TableLock {
public:
    // Nothing, and `error` set, when another tbeam holds the table
    // ("tabella gia' aperta da un altro tbeam"), when a spreadsheet has it
    // open ("tabella aperta in un foglio di calcolo (.~lock.NAME#):
    // chiuderla prima"), or when the lock cannot be made. A spreadsheet's
    // lock of the program's own is stale once the program's lock is free,
    // and is removed.
    // A lock file this run made is removed at the end, unless it is kept.
    // `held` says which: another holds the table, or the lock could not be
    // made at all.
    static std::unique_ptr<TableLock> take(const Target& target, std::string& error, bool* held = nullptr);
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    ~TableLock();

    // The program's own `.~lock.NAME#`, kept until the lock is released
    // (and removed on every ending signal); false, with `error`, when it
    // cannot be made or a spreadsheet made its own just now.
    bool announce(std::string& error);
    // The lock file stays for the next run, which then only opens it: what
    // a table of cases in use does.
    void keep_lock_file() { remove_lock_file_ = false; }

    // Before a save: whether the flock is still that of the file named
    // `.NAME.tbeam-lock`. A lock file removed or replaced is made again and
    // its flock taken. `taken` when another tbeam holds the new one (for
    // good: the table is that program's now); `failed`, with `error`, when
    // the lock file cannot be made or locked.
    enum class Hold { held, taken, failed };
    Hold hold(std::string& error);

private:
    TableLock(std::string lock_path, int fd, std::string office_path)
        : lock_path_(std::move(lock_path)), fd_(fd), office_path_(std::move(office_path))
    {
    }
    // The lock file opened (made where it is not there) and its flock
    // taken, with the name checked to still lead to it: -1, with `held` or
    // `error`, when it cannot be.
    static int open_locked(const std::string& lock_path, bool& made, bool& held, std::string& error);

    std::string lock_path_;
    int fd_;
    std::string office_path_;
    std::string announced_;  // what our own .~lock says, once made
    bool remove_lock_file_ = false;
    int removal_slot_ = -1;
};

// The spreadsheet's lock of a file: `.~lock.NAME#` in the same folder.
std::string office_lock_name(const Target& target);
// What the program writes in its own, in the format LibreOffice writes:
// the user's name, the system's user, the host, the time, the profile, each
// field's ',' ';' and '\' escaped with '\'.
std::string office_lock_text(std::string_view system_user, std::string_view host, std::string_view when, long pid);
// Whether a lock file's text is one of the program's.
bool office_lock_is_ours(std::string_view text);
// The pid and the host a lock of ours names; nothing when it names none.
std::optional<long> office_lock_pid(std::string_view text);
std::string office_lock_host(std::string_view text);

// What is known of the process a lock of ours names.
struct LockOwner {
    bool flock_free = false;   // our flock on `.NAME.tbeam-lock` was taken
    bool this_host = true;     // the lock names this host (a pid elsewhere says nothing here)
    bool is_this_process = false;
    int kill_error = 0;        // what kill(pid, 0) set errno to: 0 when it could signal
    // The target of /proc/PID/exe, when it could be read.
    std::optional<std::string> executable;
};
// Whether a lock of ours is left by a program that is gone, so that it may
// be removed: the flock free, and no tbeam running under its pid. A
// process that cannot be signalled (EPERM) or whose program cannot be read
// runs, for all anyone knows.
bool office_lock_is_stale(const LockOwner& owner);
// The owner of a lock of ours as the system says it now.
LockOwner office_lock_owner(std::string_view text, bool flock_free);

}  // namespace tbeam::commit
