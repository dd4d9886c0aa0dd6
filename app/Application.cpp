// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The application object, its style and window icon, and the error box for exceptions.
#include "app/Application.h"

#include "app/Faces.h"
#include "pads/KeyRepeat.h"

#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <initializer_list>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
std::function<void(const QString&)>& sinkSlot() {
    static std::function<void(const QString&)> sink;
    return sink;
}

ErrorBox::Mode& modeSlot() {
    static ErrorBox::Mode mode = ErrorBox::Mode::Box;
    return mode;
}
} // namespace

void ErrorBox::writeLine(const QString& text) {
    const QByteArray line =
        QString::fromUtf8(ApplicationTitle).toUtf8() + ": " + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}

// The icon lives in the core library, whose resources a static link does not register by itself.
static void initResources() {
#if !defined(Q_OS_WIN)
    Q_INIT_RESOURCE(app);
#endif
}

namespace {

// Sees the first paint event of any widget, then runs its function from a posted event of low
// priority, that is after the paint has been flushed and after the events posted meanwhile.
class FirstFrameHook : public QObject {
public:
    FirstFrameHook(QObject* context, std::function<void()> fn)
        : QObject(context), fn_(std::move(fn)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !posted_) {
            posted_ = true;
            qApp->removeEventFilter(this);
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
        }
        return QObject::eventFilter(watched, event);
    }
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        deleteLater();
        fn_();
        return true;
    }

private:
    std::function<void()> fn_;
    bool posted_ = false;
};

#if !defined(Q_OS_WIN)
// Read as BMP by name, a decoder built into Qt: a theme lookup could pick the scalable icon and
// load the SVG module, and a reader left to guess the format loads every image plugin.
void addIconSizes(QIcon& icon, std::initializer_list<int> sizes) {
    for (const int size : sizes) {
        QImageReader reader(QStringLiteral(":/mnemora/icon-%1.bmp").arg(size), "bmp");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
}

#endif

// An icon that is made the first time it is drawn or measured.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make) : make_(std::move(make)) {}

    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(size / scale, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    // Not made for the question: an icon asked for is drawn when not null.
    bool isNull() override { return made_ && icon_.isNull(); }
    QString key() const override { return QStringLiteral("mnemora-deferred"); }

private:
    const QIcon& icon() {
        if (!made_) {
            icon_ = make_();
            made_ = true;
        }
        return icon_;
    }

    std::function<QIcon()> make_;
    QIcon icon_;
    bool made_ = false;
};

// The desktop's style (or the one chosen with -style), but the icon of the overflow button that
// every menu bar makes is read only when the button is first drawn: reading it makes Qt try each
// image plugin on it, and the button shows only in a window too narrow for its menu.
class StartUpStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (option || (standardIcon != SP_ToolBarHorizontalExtensionButton &&
                       standardIcon != SP_ToolBarVerticalExtensionButton))
            return QProxyStyle::standardIcon(standardIcon, option, widget);
        return QIcon(
            new DeferredIconEngine([style = QPointer<const StartUpStyle>(this), standardIcon,
                                    target = QPointer<const QWidget>(widget)] {
                return style ? style->baseStyle()->standardIcon(standardIcon, nullptr, target)
                             : QIcon();
            }));
    }
};

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    initResources();
    // The menu stays in the window on every desktop. Said before the menu bar exists, this spares
    // the question that a menu bar otherwise asks the session bus at start-up: whether a global
    // menu bar is there to take it.
    setAttribute(Qt::AA_DontUseNativeMenuBar);
    setStyle(new StartUpStyle);
    // The title-bar and task-bar sizes are set before any window exists, so that the window
    // manager has the icon when the window maps.
#if !defined(Q_OS_WIN)
    QIcon icon;
    addIconSizes(icon, {16, 32, 48, 64});
    setWindowIcon(icon);
    // 128, for task switchers, comes after the first frame. Larger sizes come from the icon
    // theme through the desktop entry; held here they would cost a quarter of a megabyte.
    afterFirstFrame(this, [] {
        QIcon withLarge = windowIcon();
        addIconSizes(withLarge, {128});
        setWindowIcon(withLarge);
    });
#endif
    // On Windows every window takes the program's icon resource, with no drawing at all.
    // The application name gives the X11 window its class "mnemora", which the desktop entry
    // names as StartupWMClass; Wayland compositors match the window by the entry's ID instead.
    setApplicationName(QStringLiteral("mnemora"));
    setDesktopFileName(QStringLiteral(MNEMORA_APP_ID));
    substituteMissingFaces();
    // A held control key presses its pad again and again and is judged once, at its key-up.
    // Asked once the first frame is out: the request waits for the X server's answer, and no key
    // can reach a window that is not shown yet.
    afterFirstFrame(this, [] { requestDetectableAutoRepeat(); });
}

void shareOneHeapAmongThreads() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

void afterFirstFrame(QObject* context, std::function<void()> fn) {
    new FirstFrameHook(context, std::move(fn));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ErrorBox::showCurrentException();
        return true;
    }
}

bool Application::event(QEvent* event) {
    if (event->type() == QEvent::Quit)
        ErrorBox::setMode(ErrorBox::Mode::StandardError);
    return QApplication::event(event);
}

namespace ErrorBox {

void setMode(Mode mode) {
    modeSlot() = mode;
}

Mode mode() {
    return modeSlot();
}

QString messageText(const QString& text) {
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void show(const QString& text) {
    const QString message = messageText(text);
    if (mode() == Mode::StandardError) {
        writeLine(message);
        return;
    }
    if (sinkSlot()) {
        sinkSlot()(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(ApplicationTitle), message,
                    QMessageBox::NoButton);
    // The platform's own text, kept in English whatever translation is loaded.
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    // The classic desktop's message face, as in the game's own dialogs, rather than whatever
    // the desktop's generic default resolves to.
    box.setFont(windowFace());
    box.exec();
    // A box that a close from outside ended was never read: its text goes where later ones go.
    if (mode() == Mode::StandardError)
        writeLine(message);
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
