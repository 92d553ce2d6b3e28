#include "commit/table_lock.h"

#include "commit/removal.h"
#include "format/system_error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace tbeam::commit {

namespace {

// What a spreadsheet's user-name field says of the program's locks, and
// what stands in the place of its profile.
constexpr std::string_view our_user = "tbeam";
constexpr std::string_view our_profile = "tbeam:";

void append_field(std::string& out, std::string_view field)
{
    for (const char c : field) {
        if (c == ',' || c == ';' || c == '\\') out += '\\';
        out += c;
    }
}

// The fields of a lock's text, unescaped, up to its ';'.
std::vector<std::string> fields_of(std::string_view text)
{
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            fields.back() += text[++i];
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == ';') {
            break;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// A small file's text, or nothing when it is not there.
bool read_small(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    text.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    return true;
}

std::string system_user()
{
    for (const char* name : {"LOGNAME", "USER"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return value;
    }
    // Not the accounts' name: looking it up costs every start more than
    // the field is worth (the spreadsheet names the program, not the user).
    return std::to_string(::geteuid());
}

}  // namespace

std::string office_lock_name(const Target& target) { return target.folder + "/.~lock." + target.name + "#"; }

std::string office_lock_text(std::string_view user, std::string_view host, std::string_view when, long pid)
{
    std::string text;
    append_field(text, our_user);
    text += ',';
    append_field(text, user);
    text += ',';
    append_field(text, host);
    text += ',';
    append_field(text, when);
    text += ',';
    append_field(text, std::string(our_profile) + std::to_string(pid));
    text += ';';
    return text;
}

bool office_lock_is_ours(std::string_view text)
{
    const auto fields = fields_of(text);
    return fields.size() == 5 && fields[0] == our_user && fields[4].starts_with(our_profile);
}

std::optional<long> office_lock_pid(std::string_view text)
{
    const auto fields = fields_of(text);
    if (fields.size() != 5 || !fields[4].starts_with(our_profile)) return std::nullopt;
    const std::string digits = fields[4].substr(our_profile.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const long pid = std::stol(digits);
    if (pid <= 0) return std::nullopt;
    return pid;
}

std::string office_lock_host(std::string_view text)
{
    const auto fields = fields_of(text);
    return fields.size() == 5 ? fields[2] : std::string();
}

bool office_lock_is_stale(const LockOwner& owner)
{
    // Rule 3: a program that holds the table holds the flock too.
    if (!owner.flock_free) return false;
    // Our own pid, left by a program gone before this one had it.
    if (owner.is_this_process) return true;
    if (!owner.this_host) return false;
    if (owner.kill_error == ESRCH) return true;
    // EPERM: another user's process runs there.
    if (owner.kill_error != 0) return false;
    if (!owner.executable) return false;
    std::string_view program = *owner.executable;
    if (program.ends_with(" (deleted)")) program.remove_suffix(std::string_view(" (deleted)").size());
    if (const std::size_t slash = program.rfind('/'); slash != std::string_view::npos) program.remove_prefix(slash + 1);
    // The pid taken since by another program.
    return program != our_user;
}

LockOwner office_lock_owner(std::string_view text, bool flock_free)
{
    LockOwner owner;
    owner.flock_free = flock_free;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) owner.this_host = office_lock_host(text) == host;
    const auto pid = office_lock_pid(text);
    if (!pid) {
        // Ours by its form, naming no process: none can hold it.
        owner.kill_error = ESRCH;
        return owner;
    }
    owner.is_this_process = *pid == static_cast<long>(::getpid());
    owner.kill_error = ::kill(static_cast<pid_t>(*pid), 0) == 0 ? 0 : errno;
    char target[4096];
    const std::string link = "/proc/" + std::to_string(*pid) + "/exe";
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    if (n >= 0) owner.executable = std::string(target, static_cast<std::size_t>(n));
    return owner;
}

int TableLock::open_locked(const std::string& lock_path, bool& made, bool& held, std::string& error)
{
    held = false;
    int fd = -1;
    // A lock file not kept is removed at the end of the run that made it:
    // a run that opened it just before that holds a file no longer named,
    // and tries again.
    for (int tries = 0; fd < 0; ++tries) {
        made = false;
        fd = ::open(lock_path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        // Left by another user: a lock needs no write permission.
        if (fd < 0 && errno == EACCES) fd = ::open(lock_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            made = fd >= 0;
            if (fd < 0 && errno == EEXIST && tries < 10) continue;
        }
        if (fd < 0) {
            error = tbeam::system_error(errno);
            return -1;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int saved = errno;
            ::close(fd);
            held = saved == EWOULDBLOCK;
            error = held ? "tabella gia' aperta da un altro tbeam" : tbeam::system_error(saved);
            return -1;
        }
        struct stat locked, named;
        if (::fstat(fd, &locked) != 0 || ::lstat(lock_path.c_str(), &named) != 0 || locked.st_ino != named.st_ino
            || locked.st_dev != named.st_dev) {
            ::close(fd);
            fd = -1;
            if (tries == 10) {
                held = true;
                error = "tabella gia' aperta da un altro tbeam";
                return -1;
            }
        }
    }
    return fd;
}

std::unique_ptr<TableLock> TableLock::take(const Target& target, std::string& error, bool* held)
{
    bool held_here = false;
    if (held == nullptr) held = &held_here;
    const std::string lock_path = target.folder + "/." + target.name + ".tbeam-lock";
    bool made = false;
    const int fd = open_locked(lock_path, made, *held, error);
    if (fd < 0) return nullptr;
    std::unique_ptr<TableLock> lock(new TableLock(lock_path, fd, office_lock_name(target)));
    lock->remove_lock_file_ = made;
    std::string text;
    if (read_small(lock->office_path_, text)) {
        if (!office_lock_is_ours(text)) {
            *held = true;
            error = "tabella aperta in un foglio di calcolo (.~lock." + target.name + "#): chiuderla prima";
            return nullptr;
        }
        // Our flock is taken, but the program that wrote it may run still,
        // its own lock file removed from under it.
        if (!office_lock_is_stale(office_lock_owner(text, true))) {
            *held = true;
            error = "tabella gia' aperta da un altro tbeam";
            return nullptr;
        }
        ::unlink(lock->office_path_.c_str());
    }
    return lock;
}

TableLock::Hold TableLock::hold(std::string& error)
{
    struct stat locked, named;
    if (::fstat(fd_, &locked) == 0 && ::lstat(lock_path_.c_str(), &named) == 0 && locked.st_ino == named.st_ino
        && locked.st_dev == named.st_dev) {
        return Hold::held;
    }
    // Rule 2: the name lost; the flock of the file it has now, or none.
    bool made = false;
    bool held = false;
    const int fd = open_locked(lock_path_, made, held, error);
    if (fd < 0) {
        if (held) error = "tabella aperta da un altro tbeam";
        return held ? Hold::taken : Hold::failed;
    }
    ::close(fd_);
    fd_ = fd;
    // Our .~lock back where it went with it, for the spreadsheets.
    if (!announced_.empty()) {
        std::string text;
        if (!read_small(office_path_, text)) {
            removal::forget(removal_slot_);
            removal_slot_ = -1;
            announced_.clear();
            std::string ignored;
            announce(ignored);
        }
    }
    return Hold::held;
}

bool TableLock::announce(std::string& error)
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char when[32] = {};
    if (::localtime_r(&now, &local) != nullptr) std::strftime(when, sizeof when, "%d.%m.%Y %H:%M", &local);
    const std::string text = office_lock_text(system_user(), host, when, static_cast<long>(::getpid()));

    const int fd = ::open(office_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        const std::size_t hash = office_path_.rfind('/');
        error = errno == EEXIST ? "tabella aperta in un foglio di calcolo (" + office_path_.substr(hash + 1) + "): chiuderla prima"
                                : tbeam::system_error(errno);
        return false;
    }
    removal_slot_ = removal::remember(office_path_);
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int saved = errno;
    ::close(fd);
    announced_ = text;
    if (!written) {
        error = tbeam::system_error(saved);
        return false;
    }
    return true;
}

TableLock::~TableLock()
{
    if (!announced_.empty()) {
        // Only ours: a spreadsheet may have taken the name since.
        std::string text;
        if (read_small(office_path_, text) && text == announced_) ::unlink(office_path_.c_str());
        removal::forget(removal_slot_);
    }
    if (remove_lock_file_) ::unlink(lock_path_.c_str());
    ::close(fd_);
}

}  // namespace tbeam::commit
