// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Mouse and keyboard input of the pads: which button event and which key reach which pad.
#include "app/MainForm.h"
#include "pads/PadPanel.h"
#include "pads/PadTable.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Qt::Key_unknown and 0 stand for no key: a key Qt cannot name arrives as one of them.
bool isKey(Qt::Key wanted, int got) {
    return wanted != Qt::Key_unknown && wanted != 0 && wanted == got;
}

[[maybe_unused]] bool isCode(quint32 wanted, quint32 got) {
    return wanted != 0 && wanted == got;
}

} // namespace

// Shift, Ctrl and Alt are not looked at: Shift turns the digit keys into other characters on
// most layouts, so those are matched by the physical key.
PadIndex padForKey(const QKeyEvent& key, std::span<const PadKeyboardKeys> keys) {
    const auto pads = static_cast<PadIndex>(keys.size());
    for (PadIndex pad = 1; pad < pads; ++pad) {
        const PadKeyboardKeys& row = keys[static_cast<std::size_t>(pad)];
        if (isKey(row.digit, key.key()) || isKey(row.arrow, key.key()))
            return pad;
    }
#if defined(Q_OS_WIN)
    const quint32 virtualKey = key.nativeVirtualKey();
    for (PadIndex pad = 1; pad < pads; ++pad)
        if (isCode(keys[static_cast<std::size_t>(pad)].windowsVirtualKey, virtualKey))
            return pad;
#elif defined(Q_OS_LINUX)
    // X11 and Wayland both report the kernel's key code plus 8.
    const quint32 scanCode = key.nativeScanCode();
    if (scanCode > 8 && !(key.modifiers() & Qt::KeypadModifier)) {
        for (PadIndex pad = 1; pad < pads; ++pad)
            if (isCode(keys[static_cast<std::size_t>(pad)].evdevCode, scanCode - 8))
                return pad;
    }
#endif
    return 0;
}

bool tMainForm::FormKeyDown(QKeyEvent* Key) {
    if (!mKeys->isChecked() || Phase != gpAnswer)
        return false;
    const PadIndex pad = padForKey(*Key);
    if (pad == 0)
        return false;
    PressPad(Pads[static_cast<std::size_t>(pad)]);
    return true;
}

bool tMainForm::FormKeyUp(QKeyEvent* Key) {
    if (!mKeys->isChecked() || Phase != gpAnswer)
        return false;
    const PadIndex pad = padForKey(*Key);
    if (pad == 0)
        return false;
    // The X server is asked to send no release between the repeated presses of a held key
    // (KeyRepeat.h); a server that refuses sends one before each, marked as a repeat when Qt can
    // tell. Only the last release counts.
    if (!Key->isAutoRepeat())
        ReleaseAndJudge(Pads[static_cast<std::size_t>(pad)]);
    return true;
}

void tMainForm::routeMouseButton(const QMouseEvent& event) {
    auto* pad = qobject_cast<PadPanel*>(mouseCapture_.receiver(this, event));
    if (!pad)
        return;
    if (event.type() == QEvent::MouseButtonPress)
        BtnMouseDown(pad, event.button());
    else
        BtnMouseUp(pad);
}
