// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Real-time priority for a thread: directly, or the RealtimeKit request made through libdbus,
// which is opened only when it is needed.
#include "tone/RealtimeKit.h"

#include "tone/LibrarySymbol.h"

#include <dbus/dbus.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <system_error>

namespace {

// Raises a thread's priority through whichever of two routes works. RealtimePriority first tries
// the scheduler call itself; if that fails, it starts a helper thread that runs
// RealtimeKit::makeThreadRealtime. That function reads two limits from the service over a private
// bus connection, applies the time limit to this process, and only then sends the request. Its
// libdbus calls go through this table of function pointers, filled once on first use, so `loaded`
// must be checked before the table is used.
struct DBusLibrary {
    decltype(&::dbus_error_init) error_init = nullptr;
    decltype(&::dbus_error_free) error_free = nullptr;
    decltype(&::dbus_bus_get_private) bus_get_private = nullptr;
    decltype(&::dbus_connection_set_exit_on_disconnect) set_exit_on_disconnect = nullptr;
    decltype(&::dbus_connection_close) connection_close = nullptr;
    decltype(&::dbus_connection_unref) connection_unref = nullptr;
    decltype(&::dbus_connection_send_with_reply_and_block) send_with_reply_and_block = nullptr;
    decltype(&::dbus_message_new_method_call) message_new_method_call = nullptr;
    decltype(&::dbus_message_append_args) message_append_args = nullptr;
    decltype(&::dbus_message_unref) message_unref = nullptr;
    decltype(&::dbus_message_iter_init) iter_init = nullptr;
    decltype(&::dbus_message_iter_get_arg_type) iter_get_arg_type = nullptr;
    decltype(&::dbus_message_iter_recurse) iter_recurse = nullptr;
    decltype(&::dbus_message_iter_get_basic) iter_get_basic = nullptr;
    bool loaded = false;
};

const DBusLibrary& dbus() {
    // Initialised once, even when several threads arrive together, and a failed load is not
    // retried. The library handle is never closed, so the pointers stay valid until the process
    // ends.
    static const DBusLibrary library = [] {
        DBusLibrary d;
        void* lib = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
        bool ok = lib != nullptr;
        // Calling bindSymbol before `&& ok` means one missing symbol does not skip the later ones,
        // while a single failure still leaves `ok` false to the end.
        ok = bindSymbol(lib, "dbus_error_init", d.error_init) && ok;
        ok = bindSymbol(lib, "dbus_error_free", d.error_free) && ok;
        ok = bindSymbol(lib, "dbus_bus_get_private", d.bus_get_private) && ok;
        ok = bindSymbol(lib, "dbus_connection_set_exit_on_disconnect", d.set_exit_on_disconnect) &&
             ok;
        ok = bindSymbol(lib, "dbus_connection_close", d.connection_close) && ok;
        ok = bindSymbol(lib, "dbus_connection_unref", d.connection_unref) && ok;
        ok = bindSymbol(lib, "dbus_connection_send_with_reply_and_block",
                        d.send_with_reply_and_block) &&
             ok;
        ok = bindSymbol(lib, "dbus_message_new_method_call", d.message_new_method_call) && ok;
        ok = bindSymbol(lib, "dbus_message_append_args", d.message_append_args) && ok;
        ok = bindSymbol(lib, "dbus_message_unref", d.message_unref) && ok;
        ok = bindSymbol(lib, "dbus_message_iter_init", d.iter_init) && ok;
        ok = bindSymbol(lib, "dbus_message_iter_get_arg_type", d.iter_get_arg_type) && ok;
        ok = bindSymbol(lib, "dbus_message_iter_recurse", d.iter_recurse) && ok;
        ok = bindSymbol(lib, "dbus_message_iter_get_basic", d.iter_get_basic) && ok;
        d.loaded = ok;
        return d;
    }();
    return library;
}

// Also serves as the interface name, both for the property reads and for the MakeThreadRealtime
// call.
constexpr const char* Service = "org.freedesktop.RealtimeKit1";
constexpr const char* ObjectPath = "/org/freedesktop/RealtimeKit1";

// A private connection to the system bus, closed when it goes. The bus going away never ends
// the game, as it would by default.
class SystemBus {
public:
    SystemBus() {
        DBusError error;
        dbus().error_init(&error);
        connection_ = dbus().bus_get_private(DBUS_BUS_SYSTEM, &error);
        // The error text is not used; a null connection is the only sign of failure. Freeing is
        // harmless when no error was set.
        dbus().error_free(&error);
        if (connection_)
            dbus().set_exit_on_disconnect(connection_, false);
    }
    ~SystemBus() {
        if (!connection_)
            return;
        // libdbus requires a private connection to be closed before its last reference is dropped;
        // unref alone does not close it.
        dbus().connection_close(connection_);
        dbus().connection_unref(connection_);
    }
    SystemBus(const SystemBus&) = delete;
    SystemBus& operator=(const SystemBus&) = delete;

    explicit operator bool() const { return connection_ != nullptr; }

    // Sends `call` and returns the reply, or null for an error reply or none in time. Takes
    // `call` over.
    DBusMessage* exchange(DBusMessage* call, int timeoutMs) const {
        if (!call)
            return nullptr;
        DBusError error;
        dbus().error_init(&error);
        DBusMessage* reply = dbus().send_with_reply_and_block(connection_, call, timeoutMs, &error);
        dbus().error_free(&error);
        // Released whether or not a reply came, so callers must not touch `call` afterwards. A
        // non-null reply is theirs to unref.
        dbus().message_unref(call);
        return reply;
    }

private:
    DBusConnection* connection_ = nullptr;
};

// A property of the service that is a 32- or 64-bit integer.
std::optional<std::int64_t> integerProperty(const SystemBus& bus, const char* name, int timeoutMs) {
    DBusMessage* call = dbus().message_new_method_call(Service, ObjectPath,
                                                       "org.freedesktop.DBus.Properties", "Get");
    if (!call)
        return std::nullopt;
    const char* interface = Service;
    // libdbus takes the address of each argument, for strings the address of the `const char*`.
    // DBUS_TYPE_INVALID ends the list.
    if (!dbus().message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                                    DBUS_TYPE_INVALID)) {
        // exchange() has not taken the message over yet, so it is released here.
        dbus().message_unref(call);
        return std::nullopt;
    }
    DBusMessage* reply = bus.exchange(call, timeoutMs);
    if (!reply)
        return std::nullopt;
    std::optional<std::int64_t> value;
    DBusMessageIter iter;
    DBusMessageIter variant;
    // Properties.Get wraps its result in a variant, so the number has to be read through a second
    // iterator.
    if (dbus().iter_init(reply, &iter) && dbus().iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
        dbus().iter_recurse(&iter, &variant);
        const int type = dbus().iter_get_arg_type(&variant);
        if (type == DBUS_TYPE_INT32) {
            // iter_get_basic writes as many bytes as the wire type has, so each width needs a
            // variable of exactly that type. Any other type leaves `value` empty.
            dbus_int32_t number = 0;
            dbus().iter_get_basic(&variant, &number);
            value = number;
        } else if (type == DBUS_TYPE_INT64) {
            dbus_int64_t number = 0;
            dbus().iter_get_basic(&variant, &number);
            value = number;
        }
    }
    dbus().message_unref(reply);
    return value;
}

// The service grants real-time priority only to a process whose real-time threads cannot take
// the processor for longer than its limit without sleeping. Lowering the limit needs no right.
bool boundRealtimeTime(std::int64_t serviceLimitUs) {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0)
        return false;
    const auto wanted = static_cast<rlim_t>(serviceLimitUs);
    // A hard limit already at or below the service's is kept: with 200000 wanted and 100000 set,
    // nothing changes. An unlimited one goes on to be lowered.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= wanted)
        return true;
    limit.rlim_cur = wanted;
    // The limit covers the whole process, and an unprivileged process cannot raise its hard limit
    // again.
    limit.rlim_max = wanted;
    return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

} // namespace

bool RealtimeKit::makeThreadRealtime(pid_t thread, int priority,
                                     std::chrono::milliseconds timeout) {
    if (!dbus().loaded || thread <= 0 || priority <= 0)
        return false;
    // The three calls share the time allowed.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto remainingMs = [deadline] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Never below 1, because libdbus reads -1 as its own default timeout. Of 500 ms, a first
        // call taking 120 leaves 380 for the next; 30 ms past the deadline gives 1, not -30.
        return static_cast<int>(std::max<std::int64_t>(1, left.count()));
    };
    SystemBus bus;
    if (!bus)
        return false;
    const std::optional<std::int64_t> ceiling =
        integerProperty(bus, "MaxRealtimePriority", remainingMs());
    const std::optional<std::int64_t> timeLimit =
        integerProperty(bus, "RTTimeUSecMax", remainingMs());
    // Checked before the process limit is touched, so a service that does not answer leaves that
    // limit as it was. Positive values also keep the later unsigned casts sound.
    if (!ceiling || *ceiling <= 0 || !timeLimit || *timeLimit <= 0)
        return false;
    if (!boundRealtimeTime(*timeLimit))
        return false;

    DBusMessage* call =
        dbus().message_new_method_call(Service, ObjectPath, Service, "MakeThreadRealtime");
    if (!call)
        return false;
    const dbus_uint64_t threadId = static_cast<dbus_uint64_t>(thread);
    // With a ceiling of 20, a priority of 10 stays 10 and one of 30 becomes 20.
    const dbus_uint32_t granted =
        static_cast<dbus_uint32_t>(std::min<std::int64_t>(priority, *ceiling));
    if (!dbus().message_append_args(call, DBUS_TYPE_UINT64, &threadId, DBUS_TYPE_UINT32, &granted,
                                    DBUS_TYPE_INVALID)) {
        dbus().message_unref(call);
        return false;
    }
    DBusMessage* reply = bus.exchange(call, remainingMs());
    if (!reply)
        return false;
    // The reply's content is not needed: an error reply would have come back from exchange() as
    // null.
    dbus().message_unref(reply);
    return true;
}

namespace {

// How long the system's real-time service is given to answer.
constexpr std::chrono::milliseconds ServiceWait{500};

// Sets the calling thread's real-time priority where the user may (root, or a real-time limit);
// false where not.
bool setRealtimeDirectly(int priority) {
    sched_param param{};
    param.sched_priority = priority;
    // SCHED_RESET_ON_FORK keeps threads and processes started by this thread from inheriting its
    // real-time priority.
    return pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0;
}

} // namespace

// Destroying a std::thread that is still joinable ends the program, hence the join. It is skipped
// when no request was started.
RealtimePriority::~RealtimePriority() {
    if (request_.joinable())
        request_.join();
}

void RealtimePriority::raiseCallingThread() {
    // The order matters: exchange() returns the old value, so just one caller gets past it, and
    // the direct attempt runs only for that caller. The flag is set before the outcome is known,
    // so a failed attempt is not repeated.
    if (!wanted_ || raised_.exchange(true) || setRealtimeDirectly(priority_))
        return;
    // Taken here because gettid() inside the lambda would name the helper thread instead.
    const pid_t thread = gettid();
    try {
        // Both values are captured by copy, so the helper never reads this object.
        request_ = std::thread([thread, priority = priority_] {
            RealtimeKit::makeThreadRealtime(thread, priority, ServiceWait);
        });
    } catch (const std::system_error&) {
        // No thread to spare: the thread keeps its ordinary priority.
    }
}
