// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings saved when the program ends by a way other than its window: an exit() from inside
// a library, and writes that fail instead of ending the program.
#pragma once

// Sets SIGXFSZ and SIGPIPE to be ignored for good. Called first, before the application object,
// whose start-up warnings (no runtime folder, say) would otherwise end the program by SIGPIPE
// when standard error is a pipe nobody reads. Nothing to do where these signals do not exist.
void ignoreSignalsOfFailedWrites();

// While it lives, an exit() from elsewhere still saves the settings of a main window that was
// not closed, its errors going to standard error; when Qt reports that the X server connection
// broke, the save comes at once and the program ends with Qt's status.
// One instance, made by main() once the application object exists.
class ExitTimeSave {
public:
    ExitTimeSave();
    ~ExitTimeSave();
    ExitTimeSave(const ExitTimeSave&) = delete;
    ExitTimeSave& operator=(const ExitTimeSave&) = delete;
};
