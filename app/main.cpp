// Program entry: the application, its two windows, and the event loop.
#include "app/Application.h"
#include "app/MainForm.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/mnemora/mnemora.svg")));
    tMainForm mainForm;
    MainForm = &mainForm;
    mainForm.show();
    return app.exec();
}
