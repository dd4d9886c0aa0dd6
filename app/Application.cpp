// The application object and the error box that reports exceptions from any handler.
#include "app/Application.h"

#include <QFont>
#include <QMessageBox>
#include <QPushButton>

#include <exception>

namespace {
std::function<void(const QString&)>& sinkSlot() {
    static std::function<void(const QString&)> sink;
    return sink;
}
} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("mnemora"));
    setDesktopFileName(QStringLiteral("mnemora"));
    // The dialog face of the old Windows desktop is rarely installed; Liberation Sans stands in.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ErrorBox::showCurrentException();
        return true;
    }
}

namespace ErrorBox {

QString messageText(const QString& text) {
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void show(const QString& text) {
    const QString message = messageText(text);
    if (sinkSlot()) {
        sinkSlot()(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(ApplicationTitle), message,
                    QMessageBox::NoButton);
    // The platform's own text, kept in English whatever translation is loaded.
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

void showCurrentException() {
    try {
        throw;
    } catch (const std::exception& e) {
        show(QString::fromUtf8(e.what()));
    } catch (...) {
        show(QStringLiteral("Unknown error"));
    }
}

void guard(const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
        showCurrentException();
    }
}

void setSink(std::function<void(const QString&)> sink) {
    sinkSlot() = std::move(sink);
}

} // namespace ErrorBox
