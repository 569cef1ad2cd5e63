#include "platform/EndingCleanUp.h"

#include <signal.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <mutex>

namespace platform {
namespace {

// The entries as the signal handler sees them: paths in fixed buffers,
// published by an atomic state so that the handler reads only complete ones.
enum SlotState : int { kFree, kFilling, kLive };
struct Slot {
    std::atomic<int> state{kFree};
    pid_t owner = 0;
    char file[sizeof(sockaddr_un::sun_path)] = {};
    char folder[sizeof(sockaddr_un::sun_path)] = {};
    char outerFolder[sizeof(sockaddr_un::sun_path)] = {};
};
std::array<Slot, 32> g_slots;

// The signals that end a program by default.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The signals a hold keeps back (not the quit signal), and for each the
// action the hold took the place of, put back when it is released.
constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct HeldAction {
    bool replaced = false;
    struct sigaction previous {};
};
std::array<HeldAction, std::size(kHeldSignals)> g_held;
int g_holdDepth = 0;                     // the holding thread's only
volatile sig_atomic_t g_heldSignal = 0;  // the first signal that came during the hold; 0: none

void NoteHeldSignal(int sig) {
    if (g_heldSignal == 0) g_heldSignal = sig;
}

// Async-signal-safe: unlink, rmdir, getpid, signal and raise only. Every
// file goes before any folder and every folder before any outer folder, so a
// folder that held two entries (an endpoint and a lock file), or an outer
// folder that held two folders, is empty by the time it is removed.
void RemoveEntries(int sig) {
    const int savedErrno = errno;  // the interrupted code's, should the program go on
    const pid_t self = ::getpid();
    auto mine = [self](const Slot& slot) {
        return slot.state.load(std::memory_order_acquire) == kLive && slot.owner == self;
    };
    for (const Slot& slot : g_slots)
        if (mine(slot)) ::unlink(slot.file);
    for (const Slot& slot : g_slots)
        if (mine(slot) && slot.folder[0] != '\0') ::rmdir(slot.folder);  // fails while anything is left in it
    for (const Slot& slot : g_slots)
        if (mine(slot) && slot.outerFolder[0] != '\0') ::rmdir(slot.outerFolder);
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered when the handler returns: the program ends as it would have
    errno = savedErrno;
}

bool IsDefault(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_DFL;
}

// The action stands for a hold that took the place of `sig`'s action.
HeldAction* HeldInPlaceOf(int sig, const struct sigaction& action) {
    if ((action.sa_flags & SA_SIGINFO) || action.sa_handler != NoteHeldSignal) return nullptr;
    for (size_t i = 0; i < std::size(kHeldSignals); ++i)
        if (kHeldSignals[i] == sig && g_held[i].replaced) return &g_held[i];
    return nullptr;
}

void InstallHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int sig : kEndingSignals) {
            struct sigaction old {};
            if (::sigaction(sig, nullptr, &old) != 0) continue;
            struct sigaction action {};
            action.sa_handler = RemoveEntries;
            sigemptyset(&action.sa_mask);
            for (int other : kEndingSignals) sigaddset(&action.sa_mask, other);
            // During a hold the removal goes where the hold's release puts
            // it, in place of the default action the hold keeps.
            if (HeldAction* held = HeldInPlaceOf(sig, old)) {
                if (IsDefault(held->previous)) held->previous = action;
                continue;
            }
            if (!IsDefault(old)) continue;  // ignored or the program's own
            ::sigaction(sig, &action, nullptr);
        }
    });
}

}  // namespace

int RemoveAtEndingSignal(const std::string& file, const std::string& folder, const std::string& outerFolder) {
    InstallHandlers();
    for (size_t i = 0; i < g_slots.size(); ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) continue;
        Slot& slot = g_slots[i];
        slot.owner = ::getpid();
        std::snprintf(slot.file, sizeof slot.file, "%s", file.c_str());
        std::snprintf(slot.folder, sizeof slot.folder, "%s", folder.c_str());
        std::snprintf(slot.outerFolder, sizeof slot.outerFolder, "%s", outerFolder.c_str());
        slot.state.store(kLive, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

void ForgetAtEndingSignal(int ticket) {
    if (ticket < 0 || static_cast<size_t>(ticket) >= g_slots.size()) return;
    g_slots[static_cast<size_t>(ticket)].state.store(kFree, std::memory_order_release);
}

void HoldEndingSignals() {
    if (g_holdDepth++ > 0) return;
    g_heldSignal = 0;
    for (size_t i = 0; i < std::size(kHeldSignals); ++i) {
        const int sig = kHeldSignals[i];
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0) continue;
        // Only what would end the program: its default action or the removal
        // of its entries, which ends with the default action.
        const bool ends = IsDefault(old) || (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == RemoveEntries);
        if (!ends) continue;
        struct sigaction note {};
        note.sa_handler = NoteHeldSignal;
        sigemptyset(&note.sa_mask);
        note.sa_flags = SA_RESTART;
        g_held[i].previous = old;
        g_held[i].replaced = ::sigaction(sig, &note, nullptr) == 0;
    }
}

void ReleaseEndingSignals() {
    if (g_holdDepth == 0 || --g_holdDepth > 0) return;
    for (size_t i = 0; i < std::size(kHeldSignals); ++i) {
        if (!g_held[i].replaced) continue;
        ::sigaction(kHeldSignals[i], &g_held[i].previous, nullptr);
        g_held[i].replaced = false;
    }
    // A signal that came meanwhile meets the action it would have met then
    // (one that comes from here on meets it by itself): the program ends.
    const int sig = g_heldSignal;
    g_heldSignal = 0;
    if (sig != 0) ::raise(sig);
}

}  // namespace platform
