// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the program from outside its window: SIGTERM, SIGINT and SIGHUP, and the end of the
// session, close the main window the ordinary way so that its settings are saved.
#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the three signals into the received() signal on the GUI thread: the handler only writes
// a byte into a pipe, whose reading end the event loop watches. One instance at a time; the
// previous handlers come back when it is destroyed. Which signal came does not matter: each asks
// for the same close.
class ShutdownSignals : public QObject {
    Q_OBJECT

public:
    explicit ShutdownSignals(QObject* parent = nullptr);
    ~ShutdownSignals() override;
    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

    // True once a signal has been received.
    bool caught() const { return caught_; }

signals:
    void received();

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
    bool caught_ = false;
};

// Ends every modal dialog that is up as its Cancel button or close box would.
void endModalDialogs();

// Closes the main window as its close box does, for a request from outside it. Errors from here
// on go to standard error, and modal dialogs that are up end as Cancel would; during the
// end-of-game dialogs the window closes once the game has ended.
void closeFromOutside();
