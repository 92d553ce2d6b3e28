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
//     lock.reset();                                // the .~lock gone, the flock released
#pragma once

#include "commit/target.h"

#include <memory>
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

private:
    TableLock(std::string lock_path, int fd, std::string office_path)
        : lock_path_(std::move(lock_path)), fd_(fd), office_path_(std::move(office_path))
    {
    }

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

}  // namespace tbeam::commit
