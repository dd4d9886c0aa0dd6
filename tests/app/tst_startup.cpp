// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: what the first frame loads, the window icon's sizes, and the deferred overflow icon.
#include "support/TestSupport.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>

using namespace TestSupport;

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // First, while nothing has asked for an image plugin yet. Catches a window icon drawn from
    // the SVG (the SVG module and icon engine), an image read without its format named (Qt then
    // tries every image plugin on it), and the menu bar's overflow icon read at start-up.
    void firstFrameLoadsNoSvgModuleOrImagePlugin() {
#if defined(Q_OS_LINUX)
        auto form = makeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QStringList loaded;
        for (const QByteArray& line : maps.readAll().split('\n'))
            if (line.contains("/imageformats/") || line.contains("/iconengines/") ||
                line.contains("libQt6Svg"))
                loaded << QString::fromLatin1(line.mid(line.indexOf('/')));
        loaded.removeDuplicates();
        QVERIFY2(loaded.isEmpty(), qPrintable(loaded.join(QLatin1Char(' '))));
#else
        QSKIP("reads the process's map list from /proc");
#endif
    }

    // The window manager has the title-bar and task-bar sizes when the window maps, and the
    // task switcher's once the first frame is out.
    void windowIconHasItsSizes() {
#if defined(Q_OS_WIN)
        QSKIP("the windows take the program's icon resource");
#else
        const QList<QSize> early = QApplication::windowIcon().availableSizes();
        for (const int size : {16, 32, 48, 64})
            QVERIFY2(early.contains(QSize(size, size)), qPrintable(QString::number(size)));
        auto form = makeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(QApplication::windowIcon().availableSizes().contains(QSize(128, 128)));
        QVERIFY(!form->windowIcon().pixmap(128).toImage().isNull());
        // Drawn, not blank: the icon's middle is opaque at every size.
        for (const QSize& size : QApplication::windowIcon().availableSizes()) {
            const QImage image = QApplication::windowIcon().pixmap(size).toImage();
            QCOMPARE(image.size(), size);
            QCOMPARE(image.pixelColor(size.width() / 2, size.height() / 2).alpha(), 255);
        }
#endif
    }

    // Catches built-in bitmaps left behind when the icon's PNGs are rendered again.
    void windowIconIsTheThemesIcon_data() {
        QTest::addColumn<int>("size");
        for (const int size : {16, 32, 48, 64, 128})
            QTest::addRow("%d", size) << size;
    }
    void windowIconIsTheThemesIcon() {
#if defined(Q_OS_WIN)
        QSKIP("the windows take the program's icon resource");
#else
        QFETCH(int, size);
        auto form = makeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(QApplication::windowIcon().availableSizes().contains(QSize(size, size)));
        const QImage theme(
            QStringLiteral(MNEMORA_ICON_DIR "/%1x%1/" MNEMORA_APP_ID ".png").arg(size));
        QVERIFY(!theme.isNull());
        const QImage window = QApplication::windowIcon().pixmap(size).toImage().convertToFormat(
            QImage::Format_ARGB32);
        // Both through a pixmap, which keeps its colours premultiplied by their opacity.
        QCOMPARE(window,
                 QPixmap::fromImage(theme).toImage().convertToFormat(QImage::Format_ARGB32));
#endif
    }

    // The overflow button's icon, made only when drawn, is the style's own.
    void overflowIconIsTheStylesOwn_data() {
        QTest::addColumn<int>("standardPixmap");
        QTest::newRow("horizontal") << int(QStyle::SP_ToolBarHorizontalExtensionButton);
        QTest::newRow("vertical") << int(QStyle::SP_ToolBarVerticalExtensionButton);
    }
    void overflowIconIsTheStylesOwn() {
        QFETCH(int, standardPixmap);
        const auto which = QStyle::StandardPixmap(standardPixmap);
        auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
        QVERIFY(proxy);
        const QIcon deferred = proxy->standardIcon(which);
        const QIcon own = proxy->baseStyle()->standardIcon(which);
        QVERIFY(!own.isNull());
        QVERIFY(!deferred.isNull());
        QCOMPARE(deferred.availableSizes(), own.availableSizes());
        QCOMPARE(deferred.pixmap(16).toImage(), own.pixmap(16).toImage());
        // A copy made before the first drawing draws the same.
        const QIcon copy = proxy->standardIcon(which);
        QIcon detached = copy;
        detached.detach();
        QCOMPARE(detached.pixmap(16).toImage(), own.pixmap(16).toImage());
    }
};

MNEMORA_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
