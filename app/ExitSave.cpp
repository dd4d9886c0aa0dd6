// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings saved when the program ends by a way other than its window.
#include "app/ExitSave.h"
#include "app/Application.h"
#include "app/MainForm.h"

#include <csignal>
#include <cstdlib>

namespace {

// True while an ExitTimeSave lives, that is while main() runs the program.
bool watching = false;

// Qt's X11 connection ends the process with exit(1) when the connection to the X server
// breaks, from inside the event loop: the window is never closed and FormDestroy never runs.
// Handlers registered with atexit still run then, before the libraries' own clean-up, so the
// settings and this run's results are saved here. After an ordinary end of main() the instance
// is gone and nothing happens.
void saveAtAnUnexpectedExit() {
    if (!watching || !MainForm || MainForm->formDestroyed())
        return;
    ErrorBox::setMode(ErrorBox::Mode::StandardError);
    ErrorBox::guard([] { MainForm->SaveSettings(); });
}

} // namespace

void ignoreSignalsOfFailedWrites() {
#ifdef SIGXFSZ
    // A file-size limit (ulimit -f) ends a process that writes past it with SIGXFSZ, in the
    // middle of a save and without a word. Ignored, the write fails with "File too large"
    // instead, and the save reports it as any other failed write.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGPIPE
    // Standard error may be a pipe whose reader has gone (a terminal closed, a log collector
    // stopped): a warning Qt writes at start-up, or its message when the display goes, would end
    // the program by SIGPIPE before the window shows or before the exit-time save. Ignored, the
    // write just fails.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

ExitTimeSave::ExitTimeSave() {
    static const bool registered = std::atexit(saveAtAnUnexpectedExit) == 0;
    watching = registered;
}

ExitTimeSave::~ExitTimeSave() {
    watching = false;
}
