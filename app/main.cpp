// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: the application, its two windows, and the event loop.
#include "app/Application.h"
#include "app/ExitSave.h"
#include "app/Faces.h"
#include "app/MainForm.h"
#include "app/ShutdownSignals.h"

#include <cstdio>
#include <cstring>

// A program of the Windows GUI subsystem has no console to answer or complain on: there every
// argument that is not Qt's own is ignored and the game starts as usual.
#if !defined(Q_OS_WIN)
namespace {
constexpr const char* UsageText =
    "Usage: mnemora [-h | --help | -v | --version] [Qt options]\n"
    "A game that tests short-term memory: repeat the growing sequence of lit pads.\n"
    "\n"
    "  -h, --help     print this text and exit\n"
    "  -v, --version  print the version and exit\n"
    "\n"
    "The options that Qt takes in every application work too (-platform, -display, -style,\n"
    "-session and the rest).\n"
    "\n"
    "F2 starts a new test, Alt+X quits. With keyboard control on (Beállítások > Billentyűk)\n"
    "the arrow keys, 8/6/2/4 and the keypad press the pads.\n"
    "Settings and best results: $XDG_CONFIG_HOME/mnemora/settings.reg.\n";
constexpr const char* VersionText = "mnemora " MNEMORA_VERSION "\n";

// The options that Qt documents for every application, and how each takes its value: none, the
// next argument, after '=' (as in -style=fusion), or either.
enum class Value { None, Next, Attached, Either };
struct QtOption {
    const char* name;
    Value value;
};
constexpr QtOption QtOptions[] = {
    {"platform", Value::Next},
    {"platformpluginpath", Value::Next},
    {"platformtheme", Value::Next},
    {"plugin", Value::Next},
    {"qwindowgeometry", Value::Next},
    {"qwindowicon", Value::Next},
    {"qwindowtitle", Value::Next},
    {"session", Value::Next},
    {"display", Value::Next},
    {"geometry", Value::Next},
    {"style", Value::Either},
    {"stylesheet", Value::Either},
    {"qmljsdebugger", Value::Attached},
    {"dialogs", Value::Attached},
    {"fontengine", Value::Attached},
    {"darkmode", Value::Attached},
    {"widgetcount", Value::None},
    {"reverse", Value::None},
    {"nograb", Value::None},
    {"dograb", Value::None},
    {"sync", Value::None},
};

// How many arguments from argv[i] on make one of Qt's options (Qt reads "--name" as "-name"):
// 1 or 2; 0 when it is none of them, -1 when its value is missing.
int qtOptionLength(int i, int argc, char** argv) {
    const char* argument = argv[i];
    if (argument[0] != '-')
        return 0;
    const char* name = argument + (argument[1] == '-' ? 2 : 1);
    const char* equals = std::strchr(name, '=');
    const std::size_t length = equals ? static_cast<std::size_t>(equals - name) : std::strlen(name);
    for (const QtOption& option : QtOptions) {
        if (std::strlen(option.name) != length || std::strncmp(name, option.name, length) != 0)
            continue;
        if (equals)
            return option.value == Value::Attached || option.value == Value::Either ? 1 : 0;
        if (option.value == Value::None)
            return 1;
        if (option.value == Value::Attached)
            return 0;
        return i + 1 < argc ? 2 : -1;
    }
    return 0;
}

bool writeAndFlush(std::FILE* stream, const char* first, const char* second = "") {
    std::fputs(first, stream);
    std::fputs(second, stream);
    return std::fflush(stream) == 0 && !std::ferror(stream);
}

// The command line is read before the application object opens a display, so that the answers
// and the complaints come without one. Returns the exit status, or -1 to start the game: 0 after
// the help or the version, 2 for an argument that is neither ours nor Qt's.
int answerCommandLine(int argc, char** argv) {
    const char* answer = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
            answer = answer ? answer : UsageText;
            continue;
        }
        if (std::strcmp(argument, "-v") == 0 || std::strcmp(argument, "--version") == 0) {
            answer = answer ? answer : VersionText;
            continue;
        }
        const int length = qtOptionLength(i, argc, argv);
        if (length < 0) {
            std::fprintf(stderr, "mnemora: option '%s' needs a value\n", argument);
            writeAndFlush(stderr, UsageText);
            return 2;
        }
        if (length == 0) {
            std::fprintf(stderr,
                         argument[0] == '-' ? "mnemora: unknown option '%s'\n"
                                            : "mnemora: unexpected argument '%s'\n",
                         argument);
            writeAndFlush(stderr, UsageText);
            return 2;
        }
        i += length - 1;
    }
    if (!answer)
        return -1;
    return writeAndFlush(stdout, answer) ? 0 : 1;
}
} // namespace
#endif

int main(int argc, char** argv) {
#if !defined(Q_OS_WIN)
    if (const int status = answerCommandLine(argc, argv); status >= 0)
        return status;
#endif
    ignoreSignalsOfFailedWrites();
    shareOneHeapAmongThreads();
    // While the application object connects to the display, another core reads the font
    // configuration that the window's first text needs.
    FontSetUpAhead fontSetUp;
    Application app(argc, argv);
    fontSetUp.wait();
    ExitTimeSave exitTimeSave;
    // Installed before the window loads the settings, so that from then on a signal closes the
    // window as its close box does, and the settings are saved.
    ShutdownSignals shutdownSignals;
    QObject::connect(&shutdownSignals, &ShutdownSignals::received, &app,
                     [] { closeFromOutside(); });

    tMainForm mainForm;
    MainForm = &mainForm;
    // The results window is made when a result or the menu first shows it, owned by the main
    // window: most starts never show it, and making it loads a face and takes memory that the
    // game's window does not need.
    mainForm.makeResultsWindowOnFirstUse();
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
