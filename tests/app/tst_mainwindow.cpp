// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window shell: layout, fonts, menu tree, start-up and shutdown, and the error box.
#include "pads/PadPanel.h"
#include "settings/RegistryKey.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

using namespace TestSupport;

namespace {

// A settings store that opens for reading as an empty one and cannot be opened for writing.
class UnwritableKey : public RegistryKey {
public:
    // Fails while openError() is still empty, the pair of answers that stands for a missing key,
    // so reading the settings at start-up has no error to report.
    bool openKeyReadOnly(const std::string&) override { return false; }
    // Sets the flag before failing, so that openError() has a reason to give from then on. The
    // flag is never cleared: one try at writing marks the object for the rest of its life.
    bool openKey(const std::string&, bool) override {
        triedWrite_ = true;
        return false;
    }
    // The text has no full stop of its own; the one that windowIsHiddenBeforeTheSettingsAreSaved()
    // expects is added on the way to the error box.
    std::string openError() const override { return triedWrite_ ? "Access denied" : ""; }
    // From here on the answers are those of an empty store: no value exists, reads give 0, false
    // or an empty string, and writes are dropped.
    bool valueExists(const std::string&) override { return false; }
    RegType getDataType(const std::string&) override { return RegType::None; }
    std::int32_t readInteger(const std::string&) override { return 0; }
    bool readBool(const std::string&) override { return false; }
    std::string readString(const std::string&) override { return {}; }
    void writeInteger(const std::string&, std::int32_t) override {}
    void writeBool(const std::string&, bool) override {}
    void writeString(const std::string&, const std::string&) override {}
    bool deleteValue(const std::string&) override { return false; }
    void closeKey() override {}

private:
    bool triedWrite_ = false;
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and its namesake
// runs once for each row, fetching the columns by name. Tests that need a window make their own.
// What they share is the error sink, so a test that replaces it has to call installErrorSink()
// afterwards.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so a check on errors() sees just the messages of
    // its own test.
    void init() { clearErrors(); }

    void controlsStandWhereTheyShould_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("geometry");
        // The rectangles are x, y, width and height. Btn3, the lowest control, ends at 284 + 89 =
        // 373, within the height of 376 that windowIsFixedWithItsCaption() expects of the central
        // widget.
        QTest::newRow("CtrLbl") << "CtrLbl" << QRect(32, 0, 293, 85);
        QTest::newRow("StartBtn") << "StartBtn" << QRect(128, 204, 93, 53);
        QTest::newRow("Btn1") << "Btn1" << QRect(120, 92, 109, 89);
        QTest::newRow("Btn2") << "Btn2" << QRect(240, 188, 109, 89);
        QTest::newRow("Btn3") << "Btn3" << QRect(124, 284, 109, 89);
        QTest::newRow("Btn4") << "Btn4" << QRect(4, 188, 109, 89);
    }
    void controlsStandWhereTheyShould() {
        QFETCH(QString, control);
        QFETCH(QRect, geometry);
        auto form = makeForm();
        const std::map<QString, QWidget*> controls{
            {"CtrLbl", form->CtrLbl}, {"StartBtn", form->StartBtn}, {"Btn1", form->Btn1},
            {"Btn2", form->Btn2},     {"Btn3", form->Btn3},         {"Btn4", form->Btn4}};
        // at() throws for a name that is not in the map, so a new row in the table needs an entry
        // there as well.
        QWidget* widget = controls.at(control);
        // A widget's geometry counts from its parent, so the rectangle below means something only
        // once the parent is known to be the central widget.
        QCOMPARE(widget->parentWidget(), form->centralWidget());
        QCOMPARE(widget->geometry(), geometry);
    }

    void windowIsFixedWithItsCaption() {
        auto form = makeForm();
        form->show();
        QCOMPARE(form->windowTitle(), QStringLiteral("Rövid távú memória tesztje"));
        QCOMPARE(form->centralWidget()->size(), QSize(353, 376));
        // The central widget begins right under the menu bar, so the 353 by 376 pixels are the
        // room for the controls, with the bar's height on top of that.
        QCOMPARE(form->centralWidget()->geometry().top(), form->menuBar()->height());
        // Equal minimum and maximum sizes are what keep a Qt window from being resized.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
#if !defined(Q_OS_WIN)
        // On Windows the windows take the program's icon resource instead, which the Windows
        // stage looks for in the built program.
        QTRY_VERIFY(!form->windowIcon().isNull());
#endif
        // Pads counts from 1, which is why the loops over the pads run from 1 to PadCount
        // inclusive.
        QCOMPARE(form->Pads[1], form->Btn1);
        QCOMPARE(form->Pads[4], form->Btn4);
    }

    // Catches a missing font package: the faces actually used, not the ones asked for.
    void fontsAreTheFacesAskedFor_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        QTest::newRow("window") << "window"
                                << "Liberation Sans" << 11 << false;
        QTest::newRow("CtrLbl") << "CtrLbl"
                                << "Liberation Serif" << 13 << false;
        QTest::newRow("StartBtn") << "StartBtn"
                                  << "Liberation Serif" << 27 << true;
    }
    void fontsAreTheFacesAskedFor() {
        QFETCH(QString, control);
        QFETCH(QString, family);
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        auto form = makeForm();
        // A name other than "window" and "CtrLbl" selects the Start button, so a row for another
        // control needs its own branch here.
        QWidget* widget = control == "window"   ? static_cast<QWidget*>(form.get())
                          : control == "CtrLbl" ? static_cast<QWidget*>(form->CtrLbl)
                                                : form->StartBtn;
        // widget->font() only repeats the request; QFontInfo gives the family and size that the
        // system matched to it.
        const QFontInfo info(widget->font());
        QCOMPARE(info.family(), family);
        QCOMPARE(info.pixelSize(), pixels);
        QCOMPARE(info.bold(), bold);
    }

    void startsIdleWithTheStartUpText() {
        auto form = makeForm();
        // The label holds its lines in one text, parted by a carriage return and a line feed.
        // Splitting at a bare line feed would leave the carriage return at the end of each line
        // and break the comparisons below.
        const QStringList lines = form->CtrLbl->text().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("Rövid távú memória tesztje"));
        QCOMPARE(lines[1], QStringLiteral("v1.0"));
        QCOMPARE(form->CtrLbl->alignment(), Qt::AlignHCenter | Qt::AlignTop);
        QVERIFY(!form->CtrLbl->wordWrap());
        QCOMPARE(form->Phase, gpIdle);
        QVERIFY(form->Tmr->isActive());
        QCOMPARE(form->Tmr->interval(), 100);
        // Qt's default coarse timer may be off by 5 percent, which is 5 ms at this interval; a
        // precise one keeps to the millisecond where the system can.
        QCOMPARE(form->Tmr->timerType(), Qt::PreciseTimer);
        // The window's own focusWidget() names the child that has or will get the focus, so this
        // holds even while the window is not active.
        QCOMPARE(form->focusWidget(), form->StartBtn);
        for (PadIndex pad = 1; pad <= PadCount; ++pad)
            QVERIFY(!form->Pads[pad]->lowered());
    }

    void enterOnTheFocusedStartButtonStartsAGame() {
        auto form = makeForm();
        QTest::keyClick(form->StartBtn, Qt::Key_Return);
        QCOMPARE(form->Phase, gpShowDark);
        // isHidden() tells that the button itself was hidden. isVisible() is also false for a
        // button in a window that is not on screen, so it would prove nothing here.
        QVERIFY(form->StartBtn->isHidden());
    }

    void menuTreeAsDefined_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("checked");
        // A path is made of the captions from the menu bar down, with their & mnemonics, since the
        // test compares the actions' text unchanged. Neither a caption nor a mnemonic may
        // therefore contain a slash.
        QTest::newRow("new game") << "&Teszt/Ú&j teszt"
                                  << "F2" << 0 << false;
        QTest::newRow("best results") << "&Teszt/&Legjobbak..."
                                      << "" << 0 << false;
        QTest::newRow("exit") << "&Teszt/&Kilépés"
                              << "Alt+X" << 0 << false;
        QTest::newRow("slow") << "&Beállítások/&Sebesség/&Lassú"
                              << "" << 1 << false;
        QTest::newRow("medium") << "&Beállítások/&Sebesség/&Közepes"
                                << "" << 2 << true;
        QTest::newRow("fast") << "&Beállítások/&Sebesség/&Gyors"
                              << "" << 3 << false;
        QTest::newRow("keys") << "&Beállítások/&Billentyűk"
                              << "" << 0 << false;
        QTest::newRow("sound") << "&Beállítások/&Hangjelzés"
                               << "" << 0 << false;
        QTest::newRow("pitches") << "&Beállítások/&Különböző hangmagasság"
                                 << "" << 0 << false;
    }
    void menuTreeAsDefined() {
        QFETCH(QString, path);
        QFETCH(QString, shortcut);
        QFETCH(int, tag);
        QFETCH(bool, checked);
        auto form = makeForm();
        QList<QAction*> actions = form->menuBar()->actions();
        QAction* found = nullptr;
        // Walks down one menu level for each caption. For "&Beállítások/&Sebesség/&Lassú" the list
        // of actions is first the bar's, then that of the options menu, then that of the speed
        // menu, where the last caption is found.
        for (const QString& caption : path.split('/')) {
            // Cleared at each level, or a caption missing further down would leave the parent's
            // action in place and pass for a match.
            found = nullptr;
            for (QAction* action : actions)
                if (action->text() == caption)
                    found = action;
            // A failing check returns from the test, so found is not null from here on.
            QVERIFY2(found, qPrintable(caption));
            if (found->menu())
                actions = found->menu()->actions();
        }
        QCOMPARE(found->shortcut().toString(QKeySequence::NativeText), shortcut);
        // An action without data gives an invalid QVariant, which toInt() turns into 0; the rows
        // with tag 0 therefore also fit items that carry no tag.
        QCOMPARE(found->data().toInt(), tag);
        QCOMPARE(found->isChecked(), checked);
    }

    // Catches a check mark that Qt flips by itself when the item is chosen.
    void checkMarksBelongToTheHandlers() {
        auto form = makeForm();
        form->mSpeedMid->trigger(); // choosing the checked speed leaves it checked
        QVERIFY(form->mSpeedMid->isChecked());
        // Each mark counts as 0 or 1. With the medium speed known to be checked, a sum of 1 means
        // that neither of the other two is.
        QCOMPARE(int(form->mSpeedLow->isChecked()) + int(form->mSpeedMid->isChecked()) +
                     int(form->mSpeedHigh->isChecked()),
                 1);
    }

    void closingMidGameFreesTheSequence() {
        auto form = makeForm();
        form->show();
        form->StartClick();
        tick(*form, 12);
        // Makes sure that there is a sequence to free; without it the null check after closing
        // would pass for a game that never got going.
        QVERIFY(form->SeqHead);
        QVERIFY(form->close());
        // Closing runs the form's shutdown but leaves the object alive in this test's pointer, so
        // its fields can still be read below.
        QVERIFY(form->formDestroyed());
        QCOMPARE(form->Phase, gpIdle);
        QVERIFY(!form->SeqHead);
        QCOMPARE(form->SeqLength, 0);
        QVERIFY(errors().isEmpty());
    }

    // Catches the error box about saving shown over a window that still looks alive.
    void windowIsHiddenBeforeTheSettingsAreSaved() {
        MainFormDevices devices = silentDevices();
        // The form gets its settings store from this factory, so the save on exit meets a key that
        // refuses to open for writing.
        devices.registryKey = [] { return std::unique_ptr<RegistryKey>(new UnwritableKey); };
        auto form = makeForm(std::move(devices));
        // The window has to be visible first, or "window hidden" would be true whether or not the
        // exit hides it.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QStringList seen;
        // The sink is called while the exit is still running, so isVisible() is sampled at the
        // very moment the error is reported.
        ErrorBox::setSink([&](const QString& text) {
            seen.append(text + (form->isVisible() ? " (window shown)" : " (window hidden)"));
        });
        form->mExit->trigger();
        // Put back before the checks: a failing QCOMPARE returns at once and would leave behind a
        // sink that refers to this test's dead locals.
        installErrorSink();
        // The list has a single entry, so the failed save is reported once, and the line after it
        // shows that the failure does not stop the shutdown.
        QCOMPARE(seen, QStringList{"Access denied. (window hidden)"});
        QVERIFY(form->formDestroyed());
    }

    // Catches the window pushed away from its place on a screen where it fits.
    void windowOpensAtItsPlaceWhenItFits() {
        auto form = makeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The frame's corner is compared, title bar and borders included, once the window system
        // has had the chance to place the window.
        QCOMPARE(form->frameGeometry().topLeft(), QPoint(192, 114));
    }

    // Catches the bar drawn in the window's 11-pixel face while its menus use the desktop's.
    void menuBarAndMenusShareTheDesktopMenuFace() {
        const QFont desktopMenus = QApplication::font("QMenu");
        // A family and size that both differ from the window's own, Liberation Sans at 11 pixels,
        // so a menu that took its font from the window cannot pass.
        QFont face(QStringLiteral("Liberation Serif"));
        face.setPixelSize(15);
        QApplication::setFont(face, "QMenu");
        auto form = makeForm();
        // Restored before the checks, because a failing one returns at once and would leave this
        // face to later tests. The form's menus are expected to keep the face they got while it
        // was made.
        QApplication::setFont(desktopMenus, "QMenu");
        for (QWidget* menu :
             {static_cast<QWidget*>(form->MainMenu1), static_cast<QWidget*>(form->mGame),
              static_cast<QWidget*>(form->mOptions), static_cast<QWidget*>(form->mSpeed)}) {
            const QFontInfo info(menu->font());
            QCOMPARE(info.family(), QStringLiteral("Liberation Serif"));
            QCOMPARE(info.pixelSize(), 15);
        }
    }

    void exitCommandClosesTheWindow() {
        auto form = makeForm();
        form->show();
        form->mExit->trigger();
        QVERIFY(!form->isVisible());
        QVERIFY(form->formDestroyed());
    }

    void errorTextGetsAFullStopAfterLaterCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // The last character decides: a letter or a digit gets a full stop, while a full stop, a
        // quote or an exclamation mark is left as it is.
        QTest::newRow("letter") << "Disk full"
                                << "Disk full.";
        QTest::newRow("digit") << "Error 5"
                               << "Error 5.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("quote") << "Invalid data type for 'Sound'"
                               << "Invalid data type for 'Sound'";
        QTest::newRow("exclamation") << "Oops!"
                                     << "Oops!";
        // The text ends in a letter outside ASCII, so a test for a to z alone would miss it.
        QTest::newRow("non-ASCII letter") << "Hibás érték: ő"
                                          << "Hibás érték: ő.";
        // An empty text has no last character to look at and must stay empty, not become a lone
        // full stop.
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorTextGetsAFullStopAfterLaterCharacters() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ErrorBox::messageText(text), shown);
    }

    // Catches an exception escaping into Qt's event loop instead of reaching the error box.
    void exceptionInAHandlerReachesTheErrorBox() {
        bool after = false;
        QTimer::singleShot(0, qApp,
                           [] { throw std::runtime_error("Failed to set data for 'Keys'"); });
        // This second callback can run only if the event loop outlives the exception. QTRY_VERIFY
        // keeps that loop turning until the flag is set or its time runs out.
        QTimer::singleShot(0, qApp, [&after] { after = true; });
        QTRY_VERIFY(after); // the program goes on
        // The exception's own text arrives unchanged, since it ends in a quote.
        QCOMPARE(errors(), QStringList{"Failed to set data for 'Keys'"});
    }

    void errorBoxLooksAsTheSystemsDoes() {
        // With an empty sink ErrorBox::show() puts up the real message box instead of handing the
        // text to the test.
        ErrorBox::setSink({});
        QString title, text, buttons, asked, shown;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Has to be set up before ErrorBox::show(), which does not return while the box is open.
        // The callback copies what it sees into the locals, and they are compared once the box is
        // gone.
        whenModal([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            // The face of the message itself, as the platform's box chooses it.
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            asked = label->font().family();
            shown = QFontInfo(label->font()).family();
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            // Each caption is followed by a semicolon, so "OK;" also proves that there is just one
            // button.
            for (QAbstractButton* b : box->buttons())
                buttons += b->text() + ';';
            // Ends the box's modal loop, which lets ErrorBox::show() return.
            box->buttons().first()->click();
        });
        ErrorBox::show(QStringLiteral("Cannot read settings"));
        installErrorSink();
        QCOMPARE(title, QStringLiteral("Memória tesztje"));
        QCOMPARE(text, QStringLiteral("Cannot read settings."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QStringLiteral("OK;"));
        // Would catch the box's text drawn in a fallback face, not the one it asks for or its
        // metric twin.
        QVERIFY2(shown == asked || QFont::substitutes(asked).contains(shown, Qt::CaseInsensitive),
                 qPrintable(QStringLiteral("asks for %1, shows %2").arg(asked, shown)));
    }
};

// The class stands in a source file, so the moc output for its Q_OBJECT is included at the end,
// where the class is complete.
MNEMORA_TEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
