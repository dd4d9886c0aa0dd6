// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Real-time priority for one of our threads: set directly where the user may, otherwise asked of
// the system's RealtimeKit service on the system bus, as a desktop user must.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace RealtimeKit {

// Asks the service to run `thread` (a thread of this process, as gettid() names it) at
// real-time `priority`, lowered to the service's ceiling. The service requires the process to
// bound the processor time a real-time thread may take without sleeping, so that limit is set
// to the service's own first, if it is not already lower. Blocks the caller for at most
// `timeout`; false when libdbus, the bus or the service is missing or the service refuses.
bool makeThreadRealtime(pid_t thread, int priority, std::chrono::milliseconds timeout);

} // namespace RealtimeKit

// The real-time priority of one thread, raised once from that thread. Where it cannot be set
// directly, the service is asked from a thread of its own, since its answer can take a while and
// the caller must go on meanwhile; without an answer the thread keeps its ordinary priority, and
// nothing is reported. The request is waited for when this object goes, so the thread it names
// must have ended before then.
class RealtimePriority {
public:
    RealtimePriority(bool wanted, int priority) : wanted_(wanted), priority_(priority) {}
    ~RealtimePriority();
    RealtimePriority(const RealtimePriority&) = delete;
    RealtimePriority& operator=(const RealtimePriority&) = delete;

    // Raises the calling thread's priority; only the first call does anything.
    void raiseCallingThread();

private:
    const bool wanted_;
    const int priority_;
    std::atomic<bool> raised_ = false;
    std::thread request_;
};
