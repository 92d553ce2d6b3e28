// Files committed whole, in-process: every call of a commit made to fail
// in turn leaves the target as it was and says why; the order of the calls
// that make a commit last; the attributes kept; leftovers of killed runs;
// the spreadsheet's lock in the format LibreOffice writes; a table that
// another program rewrites while it is saved.
#include "analysis/stress_check.h"
#include "commit/committed_file.h"
#include "commit/system_calls.h"
#include "commit/table_lock.h"
#include "commit/target.h"
#include "format/system_error.h"
#include "table/row_edit.h"
#include "table/table_file.h"

#include "file_contents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace tbeam::commit {
namespace {

namespace fs = std::filesystem;

using testing::contents;

enum class Call { open, write, fsync, rename, linkat, fchmod, fchown, getxattr, listxattr, fsetxattr, flock, copy_file_range };

// The real calls, each one logged, one of them made to fail: the `nth` of
// its kind, with `error`.
class ScriptedCalls : public SystemCalls {
public:
    Call failing = Call::open;
    int nth = 0;  // none
    bool every_from_nth = false;
    int error = 0;
    // Calls in the order they were made, entered before the failure is decided, so a call that
    // fails is logged too. getxattr and listxattr leave no entry. Some entries carry a detail
    // after a colon, as in open:tmpfile or fsync:folder.
    std::vector<std::string> log;
    // Run before each fsync of a file being written (not a folder).
    std::function<void()> before_file_fsync;

    int open(const char* path, int flags, mode_t mode) override
    {
        const char* kind = (flags & O_TMPFILE) == O_TMPFILE ? "tmpfile" : (flags & O_DIRECTORY) != 0 ? "folder" : "named";
        log.push_back(std::string("open:") + kind);
        if (fails(Call::open)) return -1;
        const int fd = SystemCalls::open(path, flags, mode);
        if (fd >= 0) kinds_[fd] = kind;
        return fd;
    }
    ssize_t write(int fd, const void* data, std::size_t size) override
    {
        log.emplace_back("write");
        return fails(Call::write) ? -1 : SystemCalls::write(fd, data, size);
    }
    int fsync(int fd) override
    {
        const std::string kind = kinds_[fd] == "folder" ? "folder" : "file";
        log.push_back("fsync:" + kind);
        if (kind == "file" && before_file_fsync) before_file_fsync();
        return fails(Call::fsync) ? -1 : SystemCalls::fsync(fd);
    }
    int rename(const char* from, const char* to) override
    {
        log.emplace_back("rename");
        return fails(Call::rename) ? -1 : SystemCalls::rename(from, to);
    }
    int linkat(int a, const char* from, int b, const char* to, int flags) override
    {
        log.emplace_back("linkat");
        return fails(Call::linkat) ? -1 : SystemCalls::linkat(a, from, b, to, flags);
    }
    int fchmod(int fd, mode_t mode) override
    {
        log.emplace_back("fchmod");
        return fails(Call::fchmod) ? -1 : SystemCalls::fchmod(fd, mode);
    }
    int fchown(int fd, uid_t owner, gid_t group) override
    {
        log.emplace_back("fchown");
        return fails(Call::fchown) ? -1 : SystemCalls::fchown(fd, owner, group);
    }
    ssize_t getxattr(const char* path, const char* name, void* value, std::size_t size) override
    {
        return fails(Call::getxattr) ? -1 : SystemCalls::getxattr(path, name, value, size);
    }
    ssize_t listxattr(const char* path, char* names, std::size_t size) override
    {
        return fails(Call::listxattr) ? -1 : SystemCalls::listxattr(path, names, size);
    }
    int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) override
    {
        log.push_back(std::string("fsetxattr:") + name);
        return fails(Call::fsetxattr) ? -1 : SystemCalls::fsetxattr(fd, name, value, size, flags);
    }
    int flock(int fd, int operation) override
    {
        log.emplace_back("flock");
        return fails(Call::flock) ? -1 : SystemCalls::flock(fd, operation);
    }
    ssize_t copy_file_range(int from, off_t* from_offset, int to, std::size_t size) override
    {
        log.emplace_back("copy_file_range");
        return fails(Call::copy_file_range) ? -1 : SystemCalls::copy_file_range(from, from_offset, to, size);
    }
    std::size_t count(const std::string& entry) const { return static_cast<std::size_t>(std::count(log.begin(), log.end(), entry)); }

    // A missing entry gives log.size(), which is greater than every real position. In a comparison
    // it therefore looks like the last call, so a test of order must also check that its last
    // entry was found.
    std::size_t index_of(const std::string& entry, std::size_t from = 0) const
    {
        for (std::size_t i = from; i < log.size(); ++i) {
            if (log[i] == entry) return i;
        }
        return log.size();
    }

private:
    bool fails(Call call)
    {
        if (call != failing || nth == 0) return false;
        // Every one of its kind, from the nth on.
        if (every_from_nth && ++seen_ >= nth) {
            errno = error;
            return true;
        }
        if (every_from_nth || ++seen_ != nth) return false;
        errno = error;
        return true;
    }
    int seen_ = 0;
    std::map<int, std::string> kinds_;
};

class Commit : public ::testing::Test {
protected:
    // The process id and the test's name keep apart test processes that run at the same time. It
    // is declared before file, which is built from it: members are initialised in the order of
    // declaration.
    fs::path dir = fs::path(::testing::TempDir()) / ("tbeam-commit-" + std::to_string(getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path file = dir / "travi.csv";
    // The old and the new table have the same length, 18 bytes, so the tests compare the contents:
    // a size would not tell one from the other.
    const std::string old_bytes = "TRAVE;Mf\r\nT1;300\r\n";
    const std::string new_bytes = "TRAVE;Mf\r\nT1;350\r\n";

    void SetUp() override
    {
        fs::remove_all(dir);
        // A parameterised test has a slash in its name, which makes dir two levels deep.
        // create_directories makes both.
        fs::create_directories(dir);
        std::ofstream(file, std::ios::binary) << old_bytes;
        // Set explicitly so that the mode does not depend on the umask of whoever runs the tests.
        // 0640 also differs from 0644, which a new file gets under the common umask 022, so a mode
        // that was not carried over shows.
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    }
    void TearDown() override { fs::remove_all(dir); }

    Target target() const
    {
        std::string error;
        const auto t = resolve(file.string(), error);
        EXPECT_TRUE(t) << error;
        return *t;
    }
    // The names in the folder, the table's among them.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir)) found.push_back(e.path().filename().string());
        // A directory iterator has no fixed order. Sorted, the hidden names come before travi.csv,
        // because a dot sorts before letters, and tests rely on that when they take the first
        // name.
        std::sort(found.begin(), found.end());
        return found;
    }
    // open, write, commit with `calls`: whether the target was replaced.
    bool save(SystemCalls& calls, std::string& error, const std::optional<FileIdentity>& expected = std::nullopt)
    {
        // A local object, so it is destroyed before save returns. What the tests then see in the
        // folder is the state after any cleaning up it does.
        CommittedFile out(calls);
        if (!out.open(target(), error)) return false;
        // The result of fwrite is not looked at. The case AWrite therefore needs commit to report
        // bytes that the stream could not write.
        std::fwrite(new_bytes.data(), 1, new_bytes.size(), out.stream());
        // Outcome::changed counts as false here, like a failure. A test that must tell the two
        // apart calls commit itself.
        return out.commit(expected, error) == CommittedFile::Outcome::replaced;
    }
    // Not a mere question: on success the attribute stays on the table. The case AnAttribute needs
    // it there, since without an attribute to copy there might be no fsetxattr to fail.
    bool user_attributes() const { return ::setxattr(file.c_str(), "user.tbeam-probe", "1", 1, 0) == 0; }
};

TEST_F(Commit, ReplacesTheTargetWholeAndLeavesNothingBeside)
{
    ScriptedCalls calls;
    std::string error;
    ASSERT_TRUE(save(calls, error)) << error;
    EXPECT_EQ(contents(file), new_bytes);
    EXPECT_EQ(names(), std::vector<std::string>{"travi.csv"});
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
}

// The order that makes a commit last: the bytes and their attributes on
// the disk before any name points at them, the folder after the rename.
TEST_F(Commit, TheFileReachesTheDiskBeforeItsNameAndTheFolderAfterTheRename)
{
    ScriptedCalls calls;
    std::string error;
    ASSERT_TRUE(save(calls, error)) << error;
    const std::size_t file_sync = calls.index_of("fsync:file");
    const std::size_t link = calls.index_of("linkat");
    const std::size_t rename = calls.index_of("rename");
    const std::size_t folder_sync = calls.index_of("fsync:folder");
    // This closes the chain of comparisons below. Each entry must come before the next, and the
    // last one is shown to be in the log, so none of them can be a missing entry that index_of
    // places at the end.
    ASSERT_LT(folder_sync, calls.log.size()) << "the folder is flushed";
    EXPECT_LT(calls.index_of("fchmod"), file_sync) << "the mode is on the disk with the bytes";
    EXPECT_LT(file_sync, link);
    // linkat cannot replace a name that exists. The finished file first gets a name of its own,
    // and rename then puts it over the target in one step.
    EXPECT_LT(link, rename);
    EXPECT_LT(rename, folder_sync);
    EXPECT_EQ(calls.log.front(), "open:tmpfile") << "a file with no name while it is written";
}

// A file system without owners (vfat) refuses fchown even when the owner
// and group are already right: a table of the user's own is saved without
// asking for them.
TEST_F(Commit, TheOwnerIsNotAskedForWhereItIsAlreadyRight)
{
    ScriptedCalls calls;
    calls.failing = Call::fchown;
    calls.nth = 1;
    calls.error = ENOSYS;
    std::string error;
    ASSERT_TRUE(save(calls, error)) << error;
    EXPECT_EQ(calls.index_of("fchown"), calls.log.size()) << "no fchown at all";
    EXPECT_EQ(contents(file), new_bytes);
}

struct FailingCall {
    std::string name;
    Call call;
    int nth;
    int error;
    bool root_only = false;       // a call only root's commit makes
    bool needs_attribute = false; // the target has a user.* attribute
    // GoogleTest finds this function by its argument's type and prints the name of the case.
    // Without it a failure would show the bytes of the struct.
    friend void PrintTo(const FailingCall& c, std::ostream* os) { *os << c.name; }
};

class CommitFails : public Commit, public ::testing::WithParamInterface<FailingCall> {};

TEST_P(CommitFails, LeavesTheTargetAsItWasAndSaysWhy)
{
    const FailingCall& c = GetParam();
    if (c.root_only && ::geteuid() != 0) GTEST_SKIP() << "only root's commit changes the owner";
    if (c.needs_attribute && !user_attributes()) GTEST_SKIP() << "this file system keeps no user.* attributes";
    // The owner is given only where it differs: a table of another user.
    if (c.call == Call::fchown) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    ScriptedCalls calls;
    calls.failing = c.call;
    calls.nth = c.nth;
    calls.error = c.error;
    std::string error;
    EXPECT_FALSE(save(calls, error));
    EXPECT_NE(error.find(system_error(c.error)), std::string::npos) << error;
    EXPECT_EQ(contents(file), old_bytes);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
    EXPECT_EQ(names(), std::vector<std::string>{"travi.csv"}) << "no temporary file left";
}

// Every case fails the first call of its kind. For open the error is EMFILE because EOPNOTSUPP
// would not end the save: it leads to a file with a name instead. For fsync the first call is the
// one on the file; the folder's has its own test, since by then the target is already replaced.
// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    EachCall, CommitFails,
    ::testing::Values(FailingCall{"TheNewFile", Call::open, 1, EMFILE}, FailingCall{"ItsLock", Call::flock, 1, ENOLCK},
                      FailingCall{"AWrite", Call::write, 1, ENOSPC}, FailingCall{"TheOwner", Call::fchown, 1, EPERM, true},
                      FailingCall{"TheMode", Call::fchmod, 1, EPERM},
                      FailingCall{"TheAttributesList", Call::listxattr, 1, EIO},
                      FailingCall{"AnAttribute", Call::fsetxattr, 1, ENOSPC, false, true},
                      FailingCall{"TheFlushOfTheFile", Call::fsync, 1, EIO}, FailingCall{"TheLink", Call::linkat, 1, ENOSPC},
                      FailingCall{"TheRename", Call::rename, 1, EXDEV}),
    [](const auto& info) { return info.param.name; });

// After the rename nothing can put the old table back: the failure is
// said all the same, so that the case is written again.
TEST_F(Commit, AFolderThatDoesNotReachTheDiskIsAFailure)
{
    ScriptedCalls calls;
    calls.failing = Call::fsync;
    // The first fsync is the file's and passes, the second is the folder's and fails. An added
    // flush before the folder's would move the failure to another step.
    calls.nth = 2;
    calls.error = EIO;
    std::string error;
    EXPECT_FALSE(save(calls, error));
    EXPECT_EQ(error, std::string("cartella non scritta sul disco: ") + system_error(EIO));
    // save has returned false, yet the target holds the new bytes. A caller cannot take a failure
    // to mean that the old table is still there.
    EXPECT_EQ(contents(file), new_bytes);
    EXPECT_EQ(names(), std::vector<std::string>{"travi.csv"});
}

TEST_F(Commit, ANewFileGetsTheModeOfAnyNewFile)
{
    fs::remove(file);
    // The umask belongs to the whole process, so it is put back before the first ASSERT, which
    // would leave the function at once. With 027 a new file asked for with 0666 gets 0640.
    const mode_t mask = ::umask(027);
    std::string error;
    ScriptedCalls calls;
    const bool saved = save(calls, error);
    ::umask(mask);
    ASSERT_TRUE(saved) << error;
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
    EXPECT_EQ(contents(file), new_bytes);
}

TEST_F(Commit, ModeGroupAclAndUserAttributesAreKept)
{
    if (!user_attributes()) GTEST_SKIP() << "this file system keeps no user.* attributes";
    // The 15 bytes do not include a terminating NUL. The buffer read into later is zeroed for that
    // reason, so that it can be compared as a string.
    ASSERT_EQ(::setxattr(file.c_str(), "user.progetto", "Scuola via Roma", 15, 0), 0);
    // An ACL that lets one more user write the table: version 2, then
    // entries of tag, permissions and id, in the kernel's order.
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    // Only the second entry names a user; the others carry ~0u in place of an id. The struct is 8
    // bytes without padding, so the whole value is 4 + 5 * 8 = 44 bytes and fits the buffers of
    // 256.
    const Entry entries[] = {{0x01, 6, ~0u}, {0x02, 6, 65534}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}};
    std::string acl(4, '\0');
    acl[0] = 2;
    for (const Entry& e : entries) acl.append(reinterpret_cast<const char*>(&e), sizeof e);
    // A file system without ACLs refuses this. The test then goes on and leaves out just the
    // comparison of the ACL.
    const bool has_acl = ::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    struct stat before;
    // Taken after the attributes, the ACL and the owner are set, because setting an ACL can change
    // the mode bits. An earlier stat would compare against a state the commit never saw.
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    char acl_before[256];
    const ssize_t acl_size = ::getxattr(file.c_str(), "system.posix_acl_access", acl_before, sizeof acl_before);

    ScriptedCalls calls;
    std::string error;
    ASSERT_TRUE(save(calls, error)) << error;
    struct stat after;
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // The old file still exists while the new one is made, so the two cannot share an inode
    // number.
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file";
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_gid, before.st_gid);
    if (root) {
        EXPECT_EQ(after.st_uid, 65534u);
    }
    char value[64] = {};
    EXPECT_EQ(::getxattr(file.c_str(), "user.progetto", value, sizeof value), 15);
    EXPECT_STREQ(value, "Scuola via Roma");
    if (has_acl) {
        char acl_after[256];
        // The sizes must agree before the bytes are compared. ASSERT stops the test here, so
        // memcmp does not run over a value of another length.
        ASSERT_EQ(::getxattr(file.c_str(), "system.posix_acl_access", acl_after, sizeof acl_after), acl_size);
        EXPECT_EQ(std::memcmp(acl_before, acl_after, static_cast<std::size_t>(acl_size)), 0);
    }
}

// Where the file system refuses O_TMPFILE: a hidden name from the start,
// locked while it is written, so that no other run takes it for a
// leftover.
TEST_F(Commit, WithoutUnnamedFilesANamedOneIsLockedWhileItIsWritten)
{
    ScriptedCalls calls;
    calls.failing = Call::open;
    // Just the first open fails, the one for an unnamed file. The second, with a name, is counted
    // as 2 and goes to the real call.
    calls.nth = 1;
    calls.error = EOPNOTSUPP;
    // Driven step by step instead of through save, so that the folder can be looked at between
    // open and commit.
    CommittedFile out(calls);
    std::string error;
    ASSERT_TRUE(out.open(target(), error)) << error;
    std::fwrite(new_bytes.data(), 1, new_bytes.size(), out.stream());
    const auto during = names();
    ASSERT_EQ(during.size(), 2u);
    EXPECT_TRUE(during[0].starts_with(".travi.csv.tbeam-")) << during[0];
    // flock locks belong to the open file, not to the process. A second open of the same name
    // meets the lock even here, where writer and cleaner are one process.
    remove_stale_temporaries(target());
    EXPECT_EQ(names(), during) << "a live run's file stays";
    EXPECT_EQ(out.commit(std::nullopt, error), CommittedFile::Outcome::replaced) << error;
    EXPECT_EQ(names(), std::vector<std::string>{"travi.csv"});
    EXPECT_EQ(contents(file), new_bytes);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
}

TEST_F(Commit, ATargetChangedSinceItWasReadIsLeftAsTheOtherProgramMadeIt)
{
    const FileIdentity read = FileIdentity::at(file.string());
    const std::string theirs = "TRAVE;Mf\r\nT1;300\r\nT2;400\r\n";
    // Written in place, so the inode stays the same. The identity has to show the change by
    // something other than the inode number.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << theirs;
    CommittedFile out;
    std::string error;
    ASSERT_TRUE(out.open(target(), error));
    std::fwrite(new_bytes.data(), 1, new_bytes.size(), out.stream());
    EXPECT_EQ(out.commit(read, error), CommittedFile::Outcome::changed);
    EXPECT_EQ(contents(file), theirs);
    // out is still alive at this point, so the folder is already tidy when commit returns, without
    // waiting for the destructor.
    EXPECT_EQ(names(), std::vector<std::string>{"travi.csv"});
}

TEST_F(Commit, OnlyTheLeftoversWhoseLockIsFreeAreRemoved)
{
    auto make = [&](const std::string& name) {
        std::ofstream(dir / name) << "x";
        return dir / name;
    };
    make(".travi.csv.tbeam-Ab12Cd");                                // a killed run's
    const int held = ::open(make(".travi.csv.tbeam-Zz99Yy").c_str(), O_RDONLY);  // a live run's
    // Held through a descriptor opened by the test itself. It must stay open until the names are
    // compared, as closing it would free the lock.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    make(".travi.csv.tbeam-lock");    // the program's lock
    make(".travi.csv.tbeam-Ab12C");   // not one of its names
    make(".altra.csv.tbeam-Ab12Cd");  // another target's
    remove_stale_temporaries(target());
    // Of the five names made, one is gone: the one with the right prefix, six characters after it
    // and a free lock. The suffixes Ab12C and lock are shorter, with five and four characters.
    EXPECT_EQ(names(), (std::vector<std::string>{".altra.csv.tbeam-Ab12Cd", ".travi.csv.tbeam-Ab12C", ".travi.csv.tbeam-Zz99Yy",
                                                 ".travi.csv.tbeam-lock", "travi.csv"}));
    ::close(held);
}

// System errors in the program's words: a closed list, the rest by number.
TEST(SystemError, IsSaidInItalian)
{
    const std::pair<int, const char*> cases[] = {
        {ENOENT, "file inesistente"}, {EACCES, "permesso negato"}, {EPERM, "permesso negato"},
        {ENOSPC, "disco pieno"}, {EDQUOT, "quota del disco esaurita"}, {EISDIR, "e' una cartella"},
        {ENOTDIR, "percorso non valido"}, {EROFS, "file system in sola lettura"}, {EIO, "errore del disco"},
        {ENAMETOOLONG, "nome troppo lungo"}, {ELOOP, "troppi collegamenti simbolici"}, {EMFILE, "troppi file aperti"},
        {ENFILE, "troppi file aperti"}, {EBUSY, "file in uso"}, {EXDEV, "errore di sistema 18"},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(system_error(error), text) << error;
}

TEST(Target, ALinkLeadsToItsFileAndAMissingFileToItsFolder)
{
    const fs::path dir = fs::path(::testing::TempDir()) / ("tbeam-target-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "progetti");
    std::ofstream(dir / "progetti" / "travi.csv") << "x";
    fs::create_symlink("progetti/travi.csv", dir / "link.csv");
    fs::create_symlink("link.csv", dir / "chain.csv");
    fs::create_symlink("progetti/nuova.csv", dir / "dangling.csv");
    // The temporary folder may itself be reached through a link. The expected paths start from its
    // canonical form, because resolve gives paths with the links followed.
    const std::string real_dir = fs::canonical(dir).string();
    struct Case {
        std::string path, folder, name;
    };
    // chain.csv goes through link.csv to progetti/travi.csv, so links are followed one after
    // another, each relative to its own folder. For the two missing files the last name need not
    // exist, as long as its folder does.
    for (const Case& c : {Case{(dir / "chain.csv").string(), real_dir + "/progetti", "travi.csv"},
                          Case{(dir / "progetti/../link.csv").string(), real_dir + "/progetti", "travi.csv"},
                          Case{(dir / "dangling.csv").string(), real_dir + "/progetti", "nuova.csv"},
                          Case{(dir / "nuova.csv").string(), real_dir, "nuova.csv"}}) {
        std::string error;
        const auto t = resolve(c.path, error);
        ASSERT_TRUE(t) << c.path << ": " << error;
        EXPECT_EQ(t->folder, c.folder) << c.path;
        EXPECT_EQ(t->name, c.name) << c.path;
        EXPECT_EQ(t->path, c.folder + "/" + c.name) << c.path;
    }
    fs::create_symlink("loop.csv", dir / "loop.csv");
    std::string error;
    EXPECT_FALSE(resolve((dir / "loop.csv").string(), error));
    EXPECT_EQ(error, system_error(ELOOP));
    fs::remove_all(dir);
}

// One real lock, made by LibreOffice 7.4 holding a table open.
std::string libreoffice_lock() { return contents(fs::path(TBEAM_SOURCE_DIR) / "tests/fixtures/libreoffice-7.4-lock"); }

TEST(OfficeLock, TheProgramsOwnHasTheFormatLibreOfficeWrites)
{
    const std::string theirs = libreoffice_lock();
    ASSERT_EQ(theirs, ",root,vm,25.12.2026 04:16,file:///tmp/lo/profile;");
    // The same fields in the same places: only the user's name and the
    // profile stand for the program.
    const std::string ours = office_lock_text("root", "vm", "25.12.2026 04:16", 4242);
    // The lock starts with a comma, its first field being empty, so putting tbeam in front fills
    // that field. Cutting after the last comma drops the profile, and tbeam:4242; takes its place.
    EXPECT_EQ(ours, "tbeam" + theirs.substr(0, theirs.rfind(',') + 1) + "tbeam:4242;");
    EXPECT_TRUE(office_lock_is_ours(ours));
    EXPECT_FALSE(office_lock_is_ours(theirs));
    // A user's name or host with the separators in them, escaped.
    const std::string odd = office_lock_text("a,b", "h;1\\x", "01.01.2027 00:00", 7);
    // Comma, semicolon and backslash each get a backslash before them: h;1\x becomes h\;1\\x.
    // Unescaped, the comma in the user's name would shift the fields after it.
    EXPECT_EQ(odd, "tbeam,a\\,b,h\\;1\\\\x,01.01.2027 00:00,tbeam:7;");
    EXPECT_TRUE(office_lock_is_ours(odd));
    // A spreadsheet user who calls himself tbeam is still a spreadsheet.
    EXPECT_FALSE(office_lock_is_ours("tbeam,root,vm,25.12.2026 04:16,file:///home/tbeam/.config/libreoffice/4;"));
}

// A lock of ours is stale only when its program is gone: the flock free
// and no tbeam of this host under its pid.
TEST(OfficeLock, IsStaleOnlyWhenItsProgramIsGone)
{
    struct Case {
        const char* name;
        LockOwner owner;
        bool stale;
    };
    auto owner = [](bool flock_free, int kill_error, std::optional<std::string> exe, bool this_host = true, bool self = false) {
        LockOwner o;
        o.flock_free = flock_free;
        o.kill_error = kill_error;
        o.executable = std::move(exe);
        o.this_host = this_host;
        o.is_this_process = self;
        return o;
    };
    const Case cases[] = {
        {"its flock held", owner(false, ESRCH, std::nullopt), false},
        {"no such process", owner(true, ESRCH, std::nullopt), true},
        {"another user's process", owner(true, EPERM, std::nullopt), false},
        {"a tbeam runs under it", owner(true, 0, "/usr/bin/tbeam"), false},
        {"a tbeam replaced on disk", owner(true, 0, "/usr/local/bin/tbeam (deleted)"), false},
        {"its program cannot be read", owner(true, 0, std::nullopt), false},
        {"the pid taken by a shell", owner(true, 0, "/usr/bin/bash"), true},
        {"the pid taken by a program of a like name", owner(true, 0, "/opt/tbeam-tools/tbeam2"), true},
        {"another host's", owner(true, ESRCH, std::nullopt, false), false},
        {"this process's own pid", owner(true, 0, "/usr/bin/tbeam", true, true), true},
    };
    for (const Case& c : cases) EXPECT_EQ(office_lock_is_stale(c.owner), c.stale) << c.name;
}

TEST(OfficeLock, NamesItsProcessAndHost)
{
    EXPECT_EQ(office_lock_pid(office_lock_text("root", "vm", "25.12.2026 04:16", 4242)), 4242);
    EXPECT_EQ(office_lock_host(office_lock_text("root", "h;1", "25.12.2026 04:16", 4242)), "h;1");
    for (const char* text : {"tbeam,root,vm,25.12.2026 04:16,tbeam:;", "tbeam,root,vm,25.12.2026 04:16,tbeam:12x;",
                             "tbeam,root,vm,25.12.2026 04:16,tbeam:0;", ",root,vm,25.12.2026 04:16,file:///tmp/lo/profile;"}) {
        EXPECT_FALSE(office_lock_pid(text)) << text;
    }
    // This very process, asked as the program asks: it runs, and is no tbeam.
    const LockOwner self = office_lock_owner(office_lock_text("root", "elsewhere", "x", ::getpid()), true);
    EXPECT_TRUE(self.is_this_process);
    EXPECT_EQ(self.kill_error, 0);
    EXPECT_FALSE(self.this_host);
    ASSERT_TRUE(self.executable);
    EXPECT_EQ(*self.executable, fs::read_symlink("/proc/self/exe").string());
}

TEST(StickyFolder, LetsOnlyTheOwnersReplaceAFile)
{
    constexpr mode_t sticky = S_IFDIR | 01777;
    constexpr mode_t open = S_IFDIR | 0777;
    struct Case {
        mode_t folder;
        uid_t folder_owner, file_owner, user;
        bool may_own_any, forbids;
    };
    for (const Case& c : {Case{sticky, 0, 1000, 1001, false, true}, Case{sticky, 0, 1000, 1000, false, false},
                          Case{sticky, 1001, 1000, 1001, false, false}, Case{sticky, 5, 1000, 0, true, false},
                          Case{sticky, 5, 1000, 0, false, true}, Case{open, 0, 1000, 1001, false, false}}) {
        EXPECT_EQ(sticky_folder_forbids(c.folder, c.folder_owner, c.file_owner, c.user, c.may_own_any), c.forbids)
            << std::oct << c.folder << std::dec << " " << c.folder_owner << " " << c.file_owner << " " << c.user;
    }
}

// A program that rewrites the table while it is saved: its rows are kept
// and the case is written on what it left.
class TableRewritten : public ::testing::Test {
protected:
    fs::path dir = fs::path(::testing::TempDir()) / ("tbeam-rewritten-" + std::to_string(getpid()));
    fs::path file = dir / "travi.csv";
    const std::string header = "TRAVE;Piano;Mf;T;h;h';b;B;d;Af';Af\r\n";
    void SetUp() override
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(file, std::ios::binary) << header << "T1;terra;300;900;18;2;10;40;4;1;3\r\nT3;primo;300;900;18;2;10;40;4;1;3\r\n";
    }
    void TearDown() override { fs::remove_all(dir); }
    static CaseRecord t1_with_depth(float h)
    {
        CaseRecord record;
        record.set_identifier("T1");
        // In the order of the record's items, not of the table's columns: 900 comes last here but
        // fourth in a row. The first value, 30000, stands in the table as 300. The array needs a
        // value for every index up to item::shear.
        const float values[] = {30000, h, 2, 10, 40, 4, 1, 3, 900};
        for (int i = 0; i <= item::shear; ++i) record.set(i, values[i]);
        return record;
    }
    // Another program's save: its own new file renamed over the table.
    void rewrite(const std::string& bytes)
    {
        std::ofstream(dir / "other.tmp", std::ios::binary) << bytes;
        // The rename gives the table a new inode in one step, so a reader finds either the old
        // rows or the new ones. The temporary stream above is closed by then, with its bytes
        // written.
        fs::rename(dir / "other.tmp", file);
    }
};

TEST_F(TableRewritten, BetweenTheReadAndTheRenameItsRowsAreKept)
{
    ScriptedCalls calls;
    std::string error;
    auto table = table::TableFile::open(file.string(), error, calls);
    ASSERT_TRUE(table) << error;
    int rewrites = 0;
    calls.before_file_fsync = [&] {
        if (rewrites++ == 0) rewrite(header + "T1;terra;300;900;18;2;10;40;4;1;3\r\nT3;secondo;300;900;18;2;10;40;4;1;3\r\n");
    };
    const CaseRecord record = t1_with_depth(20);
    ASSERT_TRUE(table->save(record, check(record)).saved());
    const std::string now = contents(file);
    EXPECT_NE(now.find("T3;secondo;"), std::string::npos) << now;
    EXPECT_NE(now.find("T1;terra;300;900;20;"), std::string::npos) << now;
    EXPECT_EQ(rewrites, 2) << "read again once";
}

// Written in place, to the same size, within the same second, its time
// even set back: still seen, by the time of its last change.
TEST_F(TableRewritten, InPlaceToTheSameSizeWithItsTimeSetBackItsRowsAreKept)
{
    ScriptedCalls calls;
    std::string error;
    auto table = table::TableFile::open(file.string(), error, calls);
    ASSERT_TRUE(table) << error;
    int rewrites = 0;
    calls.before_file_fsync = [&] {
        if (rewrites++ > 0) return;
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        std::string bytes = contents(file);
        const std::size_t at = bytes.find("primo");
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, 5, "PRIMO");
        {
            std::ofstream in_place(file, std::ios::binary | std::ios::in | std::ios::out);
            in_place << bytes;
        }
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    };
    const CaseRecord record = t1_with_depth(20);
    ASSERT_TRUE(table->save(record, check(record)).saved());
    const std::string now = contents(file);
    EXPECT_NE(now.find("T3;PRIMO;"), std::string::npos) << now;
    EXPECT_NE(now.find("T1;terra;300;900;20;"), std::string::npos) << now;
    EXPECT_EQ(rewrites, 2) << "read again once";
}

TEST_F(TableRewritten, ByAProgramThatNeverStopsTheSaveFailsAndTakesNothingOfItsRows)
{
    ScriptedCalls calls;
    std::string error;
    auto table = table::TableFile::open(file.string(), error, calls);
    ASSERT_TRUE(table) << error;
    int rewrites = 0;
    std::string last;
    calls.before_file_fsync = [&] {
        last = header + "T1;terra;300;900;18;2;10;40;4;1;3\r\nT3;piano " + std::to_string(++rewrites) + ";300;900;18;2;10;40;4;1;3\r\n";
        rewrite(last);
    };
    const CaseRecord record = t1_with_depth(20);
    const CaseStore::Saving saving = table->save(record, check(record));
    EXPECT_FALSE(saving.saved());
    EXPECT_EQ(saving.reason, "tabella riscritta da un altro programma a ogni tentativo");
    EXPECT_EQ(rewrites, 4) << "the first try and three more";
    EXPECT_EQ(contents(file), last);
}

}  // namespace
}  // namespace tbeam::commit

namespace tbeam::commit {
namespace {

// A save while the table is the file indexed at start makes the case's row
// alone and copies the bytes around it: the file must come out as the
// whole edit of the same bytes makes it, step after step, each moving the
// rows after it, and a case added at the end.
struct Steps {
    const char* name;
    std::string table;
    std::size_t fast_from;  // the first step whose header has every column the case needs
    friend void PrintTo(const Steps& c, std::ostream* os) { *os << c.name; }
};

class SaveInPlace : public ::testing::TestWithParam<Steps> {
protected:
    fs::path dir = fs::path(::testing::TempDir()) / ("tbeam-in-place-" + std::to_string(getpid()));
    fs::path file = dir / "travi.csv";
    void SetUp() override
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    static CaseRecord beam(const std::string& identifier, float h, std::string title = {})
    {
        CaseRecord record;
        record.set_identifier(identifier);
        const float values[] = {30000, h, 2, 10, 40, 4, 1, 3, 900};
        for (int i = 0; i <= item::shear; ++i) record.set(i, values[i]);
        record.set_print_title(std::move(title));
        return record;
    }
};

TEST_P(SaveInPlace, WritesWhatAWholeEditWrites)
{
    std::ofstream(file, std::ios::binary) << GetParam().table;
    for (const bool kernel_copy : {true, false}) {
        std::ofstream(file, std::ios::binary) << GetParam().table;
        ScriptedCalls calls;
        if (!kernel_copy) {
            // Between file systems that cannot: read and written.
            calls.failing = Call::copy_file_range;
            calls.nth = 1;
            calls.every_from_nth = true;
            calls.error = EXDEV;
        }
        std::string error;
        auto table = table::TableFile::open(file.string(), error, calls);
        ASSERT_TRUE(table) << error;
        const CaseRecord steps[] = {beam("T1", 180), beam("T3", 18, "Copertura"), beam("T1", 1.5f), beam("T9", 20),
                                    beam("T3", 19, "Copertura"), beam("T9", 21), beam("T1", 1.5f)};
        for (std::size_t k = 0; k < std::size(steps); ++k) {
            const CaseRecord& step = steps[k];
            const std::string before = contents(file);
            std::string expected;
            ASSERT_TRUE(table::edit_table(before, step, check(step), [&](std::string_view piece) { expected += piece; }, error, {},
                                          table->units()))
                << error;
            const std::size_t copies = calls.count("copy_file_range");
            ASSERT_TRUE(table->save(step, check(step)).saved()) << step.identifier();
            EXPECT_EQ(contents(file), expected) << step.identifier() << " h " << step.get(item::depth);
            if (k >= GetParam().fast_from && kernel_copy && expected != before) {
                EXPECT_GT(calls.count("copy_file_range"), copies) << "the bytes around the row copied";
            }
        }
        // Found again where the saves left it.
        CaseRecord found;
        ASSERT_EQ(table->load("T3", found), CaseStore::Lookup::found);
        EXPECT_EQ(found.get(item::depth), 19.0f);
        EXPECT_EQ(found.print_title(), "Copertura");
        ASSERT_EQ(table->load("T9", found), CaseStore::Lookup::found);
        EXPECT_EQ(found.get(item::depth), 21.0f);
        // The units the table's result columns say, without asking: each
        // save above matched the whole edit in them.
        EXPECT_EQ(table->units(), GetParam().table.find("[N/mm2]") != std::string::npos ? UnitSystem::si : UnitSystem::kg);
    }
}

const std::string full_header = "TRAVE;Piano;Mf;T;h;h';b;B;d;Af';Af;n;TITOLO;X;SIGMA cls;Tau cls;SIGMA Af';SIGMA Af;Tau z=I/Sn;NOTE";

INSTANTIATE_TEST_SUITE_P(
    Tables, SaveInPlace,
    ::testing::Values(
        Steps{"QuotesAccentsAndAMark",
              "\xef\xbb\xbf" + full_header + "\r\nT1;terra;300;900;18;2;10;40;4;1;3;;;;;;;;;\r\n"
                  "T2;\"Citt\xe0\r\nalta\";2,5;900;25;2;10;40;8;1;3;;Solaio;;;;;;;\r\n;;;;;;;;;;;;;;;;;;;\r\n"
                  "T3;primo;\"1,5\";900;18;2;10;40;4;1;3;10;Vecchio;;;;;;;\r\n",
              0},
        Steps{"LfWithoutAFinalLineEnd", full_header + "\nT1;a;300;900;18;2;10;40;4;1;3;;;;;;;;;\nT3;b;300;900;18;2;10;40;4;1;3;;;;;;;;;", 0},
        Steps{"LoneCr", full_header + "\rT1;a;300;900;18;2;10;40;4;1;3;;;;;;;;;\rT3;b;300;900;18;2;10;40;4;1;3;;;;;;;;;\r\r", 0},
        Steps{"NoDecimalMarkYet", full_header + "\r\nT1;a;300;900;18;2;10;40;4;1;3;;;;;;;;;\r\nT3;b;300;900;18;2;10;40;4;1;3;;;;;;;;;\r\n",
              0},
        // Results in SI, as the table's columns say, and inputs in mm.
        Steps{"SiResultsAndMillimetres",
              "TRAVE;Piano;Mf [kNm];T [kN];h [mm];h' [mm];b [mm];B [mm];d [mm];Af' [cm2];Af [cm2];n;TITOLO;X [cm];SIGMA cls [N/mm2];"
              "Tau cls [N/mm2];SIGMA Af' [N/mm2];SIGMA Af [N/mm2];Tau z=I/Sn [N/mm2];NOTE\r\n"
              "T1;a;2,941995;8,825985;180;20;100;400;40;1;3;;;;;;;;;\r\nT3;b;2,941995;8,825985;180;20;100;400;40;1;3;;;;;;;;;\r\n",
              0},
        // Columns gained at the first save, and TITOLO at the second: whole
        // edits, then the index made again for the next.
        Steps{"ColumnsGainedFirst", "TRAVE;Mf;T;h;h';b;B;d;Af';Af\r\nT1;300;900;18;2;10;40;4;1;3\r\nT3;300;900;18;2;10;40;4;1;3\r\n",
              2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tbeam::commit
