// Program entry: the application, its two windows, and the event loop.
#include "app/Application.h"
#include "app/MainForm.h"
#include "results/TopForm.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/mnemora/mnemora.svg")));
    tMainForm mainForm;
    MainForm = &mainForm;
    // Created after the main window and hidden until a result or the menu shows it; the main
    // window owns it.
    TopForm = new tTopForm(&mainForm);
    mainForm.show();
    return app.exec();
}
