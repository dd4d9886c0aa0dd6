// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for the start-up benchmark: the smallest Qt 6 Widgets window with a label and a button.
#include "FirstFrame.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Floor")));
    layout->addWidget(new QPushButton(QStringLiteral("Start!")));
    window.resize(353, 376);
    new FirstFrameReporter(&window);
    window.show();
    return app.exec();
}
