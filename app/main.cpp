// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: the application, its two windows, and the event loop.
#include "app/Application.h"
#include "app/MainForm.h"
#include "app/ShutdownSignals.h"
#include "results/TopForm.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr const char* UsageText =
    "Usage: mnemora [--help | --version]\n"
    "A game that tests short-term memory: repeat the growing sequence of lit pads.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "F2 starts a new test, Alt+X quits. With keyboard control on (Beállítások > Billentyűk)\n"
    "the arrow keys, 8/6/2/4 and the keypad press the pads.\n"
    "Settings and best results: $XDG_CONFIG_HOME/mnemora/settings.reg.\n";
constexpr const char* VersionText = "mnemora " MNEMORA_VERSION "\n";

// --help and --version are answered before the application object opens a display, so they
// work without one; any other argument starts the game. Returns the exit status, or -1.
int answerInformationRequest(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const bool help = std::strcmp(argv[i], "--help") == 0;
        if (help || std::strcmp(argv[i], "--version") == 0) {
            std::fputs(help ? UsageText : VersionText, stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
    }
    return -1;
}
} // namespace

int main(int argc, char** argv) {
    if (const int status = answerInformationRequest(argc, argv); status >= 0)
        return status;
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
