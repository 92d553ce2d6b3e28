#include "commit/removal.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace tbeam::commit::removal {

namespace {

struct Slot {
    volatile std::sig_atomic_t used = 0;
    char path[PATH_MAX] = {};
};
// A table's save, the results and the booklet, the spreadsheet's lock.
Slot slots[6];

void on_signal(int signo)
{
    remove_now();
    // The handler was reset on entry: this ends the program as the signal
    // would have.
    std::raise(signo);
}

}  // namespace

int remember(const std::string& path)
{
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < static_cast<int>(std::size(slots)); ++i) {
        Slot& slot = slots[i];
        if (slot.used) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        // The path is whole before a handler may read it.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot.used = 1;
        return i;
    }
    return -1;
}

void forget(int slot)
{
    if (slot >= 0 && slot < static_cast<int>(std::size(slots))) slots[slot].used = 0;
}

void remove_now()
{
    for (Slot& slot : slots) {
        if (slot.used) {
            ::unlink(slot.path);
            slot.used = 0;
        }
    }
}

void on_ending_signals()
{
    for (const int signo : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ}) {
        // A signal the caller ignores (nohup, a background job) stays ignored.
        struct sigaction found {};
        if (sigaction(signo, nullptr, &found) != 0 || found.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        sigaction(signo, &sa, nullptr);
    }
}

}  // namespace tbeam::commit::removal
