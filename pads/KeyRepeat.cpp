// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Held keys on X11: the XKB per-client flag that drops the releases between repeated presses.
#include "pads/KeyRepeat.h"

#include <QGuiApplication>

#if defined(MNEMORA_HAVE_XCB_XKB)
#include <xcb/xcb.h>

#include <cstdlib>
// The XKB header names two fields "explicit", a keyword in C++; included last, with the name
// changed for it alone.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#endif

bool requestDetectableAutoRepeat() {
#if defined(MNEMORA_HAVE_XCB_XKB)
    // Wayland compositors leave repeating to the client, and Qt marks the repeats it makes.
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // Qt's xcb platform has already enabled XKB on its connection, as the request needs; the
    // flag belongs to this client (this connection) alone.
    constexpr uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    const xcb_xkb_per_client_flags_cookie_t cookie =
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0);
    xcb_generic_error_t* error = nullptr;
    xcb_xkb_per_client_flags_reply_t* reply =
        xcb_xkb_per_client_flags_reply(connection, cookie, &error);
    const bool granted = reply && (reply->supported & flag) && (reply->value & flag);
    std::free(reply);
    std::free(error);
    return granted;
#else
    return false;
#endif
}
