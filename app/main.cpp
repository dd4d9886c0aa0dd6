// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: the application, its two windows, and the event loop.
#include "app/Application.h"
#include "app/MainForm.h"
#include "app/ShutdownSignals.h"
#include "results/TopForm.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    // Installed before the window loads the settings, so that from then on a signal closes the
    // window as its close box does, and the settings are saved.
    ShutdownSignals shutdownSignals;
    QObject::connect(&shutdownSignals, &ShutdownSignals::received, &app,
                     [] { closeFromOutside(); });

    tMainForm mainForm;
    MainForm = &mainForm;
    // Created after the main window and hidden until a result or the menu shows it; the main
    // window owns it.
    TopForm = new tTopForm(&mainForm);
    // Whatever else ends the event loop still saves the settings.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &mainForm, [] { closeFromOutside(); });

    // A signal during start-up (while a box about the settings was up, say) closes at once.
    if (shutdownSignals.caught()) {
        closeFromOutside();
        return 0;
    }
    mainForm.show();
    return app.exec();
}
