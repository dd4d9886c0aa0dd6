// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers for the Qt test suites: the test entry, a fresh main window, and game driving.
#pragma once

#include "app/Application.h"
#include "app/MainForm.h"

#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

class PadPanel;

// Like QTEST_MAIN, but with the game's own application object, so an exception leaving a
// handler reaches the error handler as it does in the game; the error texts are collected in
// TestSupport::errors() instead of blocking in a box.
#define MNEMORA_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char** argv) {                                                              \
        Application app(argc, argv);                                                               \
        TestSupport::installErrorSink();                                                           \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

namespace TestSupport {

void installErrorSink();
// The error texts reported since the last clearErrors(), as the box would show them.
QStringList& errors();
void clearErrors();

// Devices that do nothing: no MIDI output opens and no settings are stored.
MainFormDevices silentDevices();

// A main window for one test, with MainForm pointing at it while it lives.
std::unique_ptr<tMainForm> makeForm(MainFormDevices devices = silentDevices());

// Runs the tick handler n times.
void tick(tMainForm& form, int n = 1);
// Ticks until the player's turn begins; returns the number of ticks it took (-1 if it never did
// within the limit).
int tickUntilAnswer(tMainForm& form, int limit = 100000);
// The pad that is right, and one that is wrong, at position p of the sequence.
PadIndex rightPad(const tMainForm& form, int p);
PadIndex wrongPad(const tMainForm& form, int p);
// The main window's own window, where a real pointer's events arrive; created (not shown) if the
// form has none yet. Mouse tests send their events here, never straight to a pad.
QWindow* pointerWindow(tMainForm& form);
// The colour a pad shows, read from its pixels inside the bevel and away from its caption.
QColor padColor(PadPanel* pad);
// The centre of a pad in the window's coordinates.
QPoint padPoint(const tMainForm& form, PadIndex pad);
// A pad press and release by the left mouse button, through the window.
void clickPad(tMainForm& form, PadIndex pad);
// Repeats the whole current round correctly by mouse (the phase must be gpAnswer).
void playRound(tMainForm& form);

// Runs fn on the next modal dialog once it is up, from a queued single-shot; it keeps looking
// until one appears. Use before the call that opens the dialog.
void whenModal(std::function<void(QWidget* dialog)> fn);

} // namespace TestSupport

namespace TestSupport {

// Closes every modal dialog that comes up while it lives, as its close box would, and counts
// them; for tests that end games with a score but are not about the results dialogs.
class DialogCloser {
public:
    DialogCloser();
    ~DialogCloser();
    int closed() const { return closed_; }

private:
    std::unique_ptr<QTimer> timer_;
    int closed_ = 0;
};

} // namespace TestSupport
