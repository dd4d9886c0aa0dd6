// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Real-time priority for one of our threads, asked of the system's RealtimeKit service on the
// system bus, for the desktop user who may not raise a thread's priority alone.
#pragma once

#include <chrono>

#include <sys/types.h>

namespace RealtimeKit {

// Asks the service to run `thread` (a thread of this process, as gettid() names it) at
// real-time `priority`, lowered to the service's ceiling. The service requires the process to
// bound the processor time a real-time thread may take without sleeping, so that limit is set
// to the service's own first, if it is not already lower. Blocks the caller for at most
// `timeout`; false when libdbus, the bus or the service is missing or the service refuses.
bool makeThreadRealtime(pid_t thread, int priority, std::chrono::milliseconds timeout);

} // namespace RealtimeKit
