#include "commit/table_lock.h"

#include "commit/removal.h"
#include "format/system_error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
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

std::unique_ptr<TableLock> TableLock::take(const Target& target, std::string& error, bool* held)
{
    bool held_here = false;
    if (held == nullptr) held = &held_here;
    *held = false;
    const std::string lock_path = target.folder + "/." + target.name + ".tbeam-lock";
    int fd = -1;
    bool made = false;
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
            return nullptr;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int saved = errno;
            ::close(fd);
            *held = saved == EWOULDBLOCK;
            error = *held ? "tabella gia' aperta da un altro tbeam" : tbeam::system_error(saved);
            return nullptr;
        }
        struct stat locked, named;
        if (::fstat(fd, &locked) != 0 || ::lstat(lock_path.c_str(), &named) != 0 || locked.st_ino != named.st_ino
            || locked.st_dev != named.st_dev) {
            ::close(fd);
            fd = -1;
            if (tries == 10) {
                *held = true;
                error = "tabella gia' aperta da un altro tbeam";
                return nullptr;
            }
        }
    }
    std::unique_ptr<TableLock> lock(new TableLock(lock_path, fd, office_lock_name(target)));
    lock->remove_lock_file_ = made;
    std::string text;
    if (read_small(lock->office_path_, text)) {
        // One of ours is stale: its program would hold the lock just taken.
        if (!office_lock_is_ours(text)) {
            *held = true;
            error = "tabella aperta in un foglio di calcolo (.~lock." + target.name + "#): chiuderla prima";
            return nullptr;
        }
        ::unlink(lock->office_path_.c_str());
    }
    return lock;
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
