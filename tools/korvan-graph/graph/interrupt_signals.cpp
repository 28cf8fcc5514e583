#include "graph/interrupt_signals.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace korvan::host {
namespace {

// An entry goes free -> filling -> armed -> spent, once; the handler reads only armed ones, whose
// path no thread changes any more.
enum SlotState : int { kFree, kFilling, kArmed, kSpent };

struct CleanupSlot {
    std::atomic<int> state{kFree};
    char path[4096] = {};
};

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free atomics");

constexpr int kSlots = 64;
CleanupSlot g_slots[kSlots];
std::atomic<int> g_signals{0};

const char kAbortLine[] = "korvan-graph: interrupted again: stopped at once, nothing written\n";

void OnInterruptSignal(int) {
    if (g_signals.fetch_add(1) == 0)
        return; // the run sees InterruptRequested and ends its stream
    for (CleanupSlot& slot : g_slots)
        if (slot.state.load() == kArmed)
            unlink(slot.path);
    if (write(STDERR_FILENO, kAbortLine, sizeof(kAbortLine) - 1) < 0) {
        // nothing more can be said
    }
    _exit(kInterruptedExitCode);
}

} // namespace

void InstallInterruptHandlers() {
    struct sigaction action = {};
    action.sa_handler = OnInterruptSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() {
    return g_signals.load() > 0;
}

void CAbortCleanup::Arm(const std::string& path) {
    Disarm();
    if (path.empty() || path.size() >= sizeof(CleanupSlot::path))
        return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kFilling))
            continue;
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
        g_slots[i].state.store(kArmed);
        m_slot = i;
        return;
    }
}

void CAbortCleanup::Disarm() {
    if (m_slot < 0)
        return;
    g_slots[m_slot].state.store(kSpent);
    m_slot = -1;
}

} // namespace korvan::host
