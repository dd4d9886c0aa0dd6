// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the program from outside its window: SIGTERM, SIGINT and SIGHUP, and the end of the
// session, close the main window the ordinary way so that its settings are saved.
#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the three signals into the received() signal on the GUI thread: the handler only writes
// a byte into a pipe, whose reading end the event loop watches. One instance at a time; the
// previous handlers come back when it is destroyed. It also sets SIGXFSZ to be ignored, so that
// a file-size limit fails the save's write instead of ending the program, and SIGPIPE, so that
// a write to a standard error nobody reads any more does not end it either. While it lives, an
// exit() from elsewhere (Qt's, when the X server connection breaks) still saves the settings
// of a window that was not closed.
class ShutdownSignals : public QObject {
    Q_OBJECT

public:
    explicit ShutdownSignals(QObject* parent = nullptr);
    ~ShutdownSignals() override;
    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

    // True once a signal has been received.
    bool caught() const { return caught_; }

    // Sets SIGXFSZ and SIGPIPE to be ignored for good, as the constructor does. Called first,
    // before the application object, whose warnings (no runtime folder, say) would otherwise end
    // the program by SIGPIPE when standard error is a pipe nobody reads.
    static void ignoreWriteSignals();

signals:
    void received(int signalNumber);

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
