// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Recording the accessibility events a suite checks, with Qt's test recorder.
#pragma once

// Qt's recorder header defines a function out of line: include it in one file of a suite only.
#include <QAccessible>
#include <QGuiApplication>
#include <QTest>
#include <QtTest/qtestaccessible.h>

namespace TestSupport {

// Starts recording. Under X11 the AT-SPI bridge turns itself on once the accessibility bus says
// a screen reader runs (run-with-atspi.sh arranges that), so this waits for it; the offscreen
// platform has no bridge.
inline void recordAccessibilityEvents() {
    QTestAccessibility::initialize();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const bool active = QTest::qWaitFor([] { return QAccessible::isActive(); }, 5000);
        Q_UNUSED(active);
    }
}

} // namespace TestSupport
