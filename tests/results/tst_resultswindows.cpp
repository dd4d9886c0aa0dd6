// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the look and handling of the results window and the name-entry box.
#include "ResultsDriving.h"
#include "support/TestSupport.h"

#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

using namespace ResultsDriving;
using namespace TestSupport;

class ResultsWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void topFormControlsSitWhereTheyBelong_data();
    void topFormControlsSitWhereTheyBelong();
    void topFormIsAFixedDialogWithOnlyOkFocusable();
    void rowsShowOnlyScoresAboveZero();
    void boldRowIsNotCarriedIntoTheNextShowing();
    void topFormClosesByOkAndCloseBoxButNotEsc_data();
    void topFormClosesByOkAndCloseBoxButNotEsc();
    void menuCommandWithoutResultsWindowDoesNothing();
    void nameBoxHoldsItsLayoutAndTexts();
    void enterInTheNameBoxPressesTheFocusedButton_data();
    void enterInTheNameBoxPressesTheFocusedButton();
    void rightToLeftNamesStayAtTheLeftEdge_data();
    void rightToLeftNamesStayAtTheLeftEdge();
    void dialogsShowTheFacesTheyAskFor();
};

namespace {

// Where the face a widget asks for is not the one it shows: empty when it shows the family it
// asks for, or the metric twin that stands in for it.
QString faceFallback(const QWidget* widget, const char* what) {
    const QString asked = widget->font().family();
    const QString shown = QFontInfo(widget->font()).family();
    if (shown == asked || QFont::substitutes(asked).contains(shown, Qt::CaseInsensitive))
        return {};
    return QStringLiteral("%1 asks for %2 and shows %3").arg(QLatin1String(what), asked, shown);
}

} // namespace

void ResultsWindowsTest::topFormControlsSitWhereTheyBelong_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("alignment"); // horizontal alignment; 0 for the button
    // Absolute: a right-to-left name or score is not flipped to the other edge.
    const int right = int(Qt::AlignRight | Qt::AlignAbsolute);
    const int left = int(Qt::AlignLeft | Qt::AlignAbsolute);

    QTest::newRow("L1") << "L1" << QRect(4, 24, 17, 17) << right;
    QTest::newRow("N1") << "N1" << QRect(28, 24, 185, 17) << left;
    QTest::newRow("C1") << "C1" << QRect(220, 24, 45, 17) << right;
    QTest::newRow("L5") << "L5" << QRect(4, 104, 17, 17) << right;
    QTest::newRow("N10") << "N10" << QRect(28, 204, 185, 17) << left;
    QTest::newRow("C10") << "C10" << QRect(220, 204, 45, 17) << right;
    QTest::newRow("BitBtn1") << "BitBtn1" << QRect(112, 232, 75, 25) << 0;
}

// Catches a row misplaced or sized to its text (which would let a long name run on), and a
// column with the wrong alignment.
void ResultsWindowsTest::topFormControlsSitWhereTheyBelong() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(int, alignment);

    Windows w;
    auto* control = w.top->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(int(label->alignment() & Qt::AlignHorizontal_Mask), alignment);
        QVERIFY(!label->wordWrap());
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
}

// Catches a resizable frame, a window that is not the 280 x 263 dialog, headers not bold and
// underlined, and focus reaching anything but OK (so that Enter presses OK).
void ResultsWindowsTest::topFormIsAFixedDialogWithOnlyOkFocusable() {
    Windows w;
    tTopForm& top = *w.top;
    QVERIFY(!top.isVisible()); // created hidden
    QCOMPARE(top.windowTitle(), QStringLiteral("A legjobb eredmények"));
    QCOMPARE(top.size(), QSize(280, 263));
    QCOMPARE(top.minimumSize(), top.maximumSize());
    const Qt::WindowFlags flags = top.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                       Qt::WindowContextHelpButtonHint)));
    QCOMPARE(top.backgroundRole(), QPalette::Button);
    QVERIFY(top.autoFillBackground());
    QCOMPARE(top.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(top.font().pixelSize(), 11);

    for (QLabel* header : {top.Label2, top.Label3}) {
        QVERIFY(header->font().bold());
        QVERIFY(header->font().underline());
        QCOMPARE(header->font().pixelSize(), 11);
    }
    QCOMPARE(top.Label2->text(), QStringLiteral("Név"));
    QCOMPARE(top.Label2->pos(), QPoint(68, 8));
    QCOMPARE(top.Label3->text(), QStringLiteral("Pontszám"));
    QCOMPARE(top.Label3->pos(), QPoint(216, 8));
    QVERIFY(!top.L[1]->font().underline());

    QCOMPARE(top.BitBtn1->text(), QStringLiteral("OK"));
    QVERIFY(top.BitBtn1->isDefault());
    QVERIFY(!top.BitBtn1->icon().isNull());
    for (QWidget* child : top.findChildren<QWidget*>())
        QCOMPARE(child->focusPolicy() != Qt::NoFocus, child == top.BitBtn1);

    w.form->show(); // its frame tells how large the results window's frame will be
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QPoint centre;
    QWidget* focus = nullptr;
    TopSeen seen;
    answerTopForm(seen, [&](tTopForm* shown) {
        centre = shown->frameGeometry().center();
        focus = shown->focusWidget();
    });
    top.ShowResults(0);
    QCOMPARE(focus, top.BitBtn1);
    const QPoint screenCentre = w.form->screen()->geometry().center();
    QVERIFY2((centre - screenCentre).manhattanLength() <= 2, "centred on the desktop");
}

// Catches names of empty rows (score 0 or below) being shown, a rank missing, and a long name
// shortened or wrapped instead of being cut by the column's edge.
void ResultsWindowsTest::rowsShowOnlyScoresAboveZero() {
    Windows w;
    const QString longName = QString(80, QLatin1Char('W'));
    w.setTable({QStringLiteral("Ann:7"), QStringLiteral("Ghost:0"), QStringLiteral("Minus:-3"),
                longName + QStringLiteral(":2")});
    TopSeen seen;
    QSize nameSize;
    answerTopForm(seen, [&](tTopForm* top) { nameSize = top->N[4]->size(); });
    w.form->mTopClick();

    QCOMPARE(seen.shown, 1);
    QStringList ranks;
    for (int r = 1; r <= TopRows; ++r)
        ranks.append(QStringLiteral("%1.").arg(r));
    QCOMPARE(seen.ranks, ranks);
    QStringList names(TopRows), scores(TopRows);
    names[0] = QStringLiteral("Ann");
    scores[0] = QStringLiteral("7");
    names[3] = longName;
    scores[3] = QStringLiteral("2");
    QCOMPARE(seen.names, names);
    QCOMPARE(seen.scores, scores);
    QCOMPARE(nameSize, QSize(185, 17));
}

// Catches FillRow setting bold without clearing it, so that an earlier new row stays bold.
void ResultsWindowsTest::boldRowIsNotCarriedIntoTheNextShowing() {
    Windows w;
    w.setTable({QStringLiteral("A:9"), QStringLiteral("B:8"), QStringLiteral("C:7")});
    QList<QList<int>> bold;
    const auto show = [&](int row) {
        TopSeen seen;
        answerTopForm(seen);
        w.top->ShowResults(row);
        QVERIFY(!seen.mixedStyle);
        bold.append(seen.boldRows);
    };
    show(3);
    show(0);
    show(10); // an empty row in bold shows only its bold rank
    show(5);
    show(11);
    QCOMPARE(bold, (QList<QList<int>>{{3}, {}, {10}, {5}, {}}));
}

void ResultsWindowsTest::topFormClosesByOkAndCloseBoxButNotEsc_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Esc") << "Esc" << false;
    QTest::newRow("Enter") << "Enter" << true;
    QTest::newRow("Space on OK") << "Space" << true;
    QTest::newRow("OK clicked") << "Click" << true;
    QTest::newRow("close box") << "Close" << true;
}

// Catches Esc closing the window (a dialog's default), and OK or the close box failing to.
void ResultsWindowsTest::topFormClosesByOkAndCloseBoxButNotEsc() {
    QFETCH(QString, action);
    QFETCH(bool, closes);

    Windows w;
    bool closed = false;
    TopSeen seen;
    answerTopForm(seen, [&](tTopForm* top) {
        QWidget* focus = top->focusWidget() ? top->focusWidget() : top;
        if (action == QLatin1String("Esc"))
            QTest::keyClick(focus, Qt::Key_Escape);
        else if (action == QLatin1String("Enter"))
            QTest::keyClick(focus, Qt::Key_Return);
        else if (action == QLatin1String("Space"))
            QTest::keyClick(focus, Qt::Key_Space);
        else if (action == QLatin1String("Click"))
            QTest::mouseClick(top->BitBtn1, Qt::LeftButton);
        else
            top->close();
        closed = !top->isVisible();
    });
    w.top->ShowResults(1);
    QCOMPARE(closed, closes);
}

// Catches the menu command dereferencing a results window that does not exist.
void ResultsWindowsTest::menuCommandWithoutResultsWindowDoesNothing() {
    Windows w;
    TopForm = nullptr;
    DialogWatch watch;
    w.form->mTopClick();
    QCOMPARE(watch.shownTitles, QStringList{});
}

// Catches the desktop's button order or texts leaking in, a field without the 255 limit or
// whose offered text is not selected, a resizable box, and a box placed over the main window
// instead of the screen's centre.
void ResultsWindowsTest::nameBoxHoldsItsLayoutAndTexts() {
    Windows w;
    struct Seen {
        QString okText, cancelText;
        bool okLeftOfCancel = false, sameRow = false, okDefault = false, cancelDefault = true;
        bool promptAboveField = false, buttonsBelowField = false, fixedSize = false;
        bool modal = false;
        int maxLength = 0;
        QString selected;
        QString fontFamily;
        int fontPixels = 0;
        Qt::WindowFlags flags;
        QPoint centre;
    } seen;
    NameBoxSeen box;
    answerNameBox(box, QString(), Answer::Ok, [&](NameEntryDialog* dialog) {
        const QRect ok = dialog->okButton()->geometry();
        const QRect cancel = dialog->cancelButton()->geometry();
        const QRect field = dialog->nameEdit()->geometry();
        seen.okText = dialog->okButton()->text();
        seen.cancelText = dialog->cancelButton()->text();
        seen.okLeftOfCancel = ok.right() < cancel.left();
        seen.sameRow = ok.top() == cancel.top();
        seen.okDefault = dialog->okButton()->isDefault();
        seen.cancelDefault = dialog->cancelButton()->isDefault();
        seen.promptAboveField = dialog->promptLabel()->geometry().bottom() < field.top();
        seen.buttonsBelowField = field.bottom() < ok.top();
        seen.fixedSize = dialog->minimumSize() == dialog->maximumSize();
        seen.modal = dialog->windowModality() == Qt::ApplicationModal;
        seen.maxLength = dialog->nameEdit()->maxLength();
        seen.selected = dialog->nameEdit()->selectedText();
        seen.fontFamily = dialog->font().family();
        seen.fontPixels = dialog->font().pixelSize();
        seen.flags = dialog->windowFlags();
        seen.centre = dialog->frameGeometry().center();
    });
    w.form->move(0, 0); // away from the centre, so a box centred on it would show
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    const QString offered = QStringLiteral("Kovács Éva");
    NameEntryDialog::ask(w.form.get(), QStringLiteral("Gratulálunk! 3 pont!"),
                         QStringLiteral("Az EDDIGI LEGJOBB! Neve:"), offered);

    QCOMPARE(box.shown, 1);
    QCOMPARE(box.title, QStringLiteral("Gratulálunk! 3 pont!"));
    QCOMPARE(box.prompt, QStringLiteral("Az EDDIGI LEGJOBB! Neve:"));
    QCOMPARE(seen.okText, QStringLiteral("OK"));
    QCOMPARE(seen.cancelText, QStringLiteral("Cancel"));
    QVERIFY(seen.okLeftOfCancel);
    QVERIFY(seen.sameRow);
    QVERIFY(seen.okDefault);
    QVERIFY(!seen.cancelDefault);
    QVERIFY(seen.promptAboveField);
    QVERIFY(seen.buttonsBelowField);
    QVERIFY(seen.fixedSize);
    QVERIFY(seen.modal);
    QCOMPARE(seen.maxLength, NameEntryDialog::MaxUnits);
    QCOMPARE(seen.selected, offered);
    QCOMPARE(seen.fontFamily, QStringLiteral("MS Sans Serif"));
    QCOMPARE(seen.fontPixels, 11);
    QVERIFY(seen.flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(seen.flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                            Qt::WindowContextHelpButtonHint)));
    const QPoint screenCentre = w.form->screen()->geometry().center();
    QVERIFY2((seen.centre - screenCentre).manhattanLength() <= 2, "centred on the screen");
}

void ResultsWindowsTest::enterInTheNameBoxPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Return in the field") << "field" << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter in the field") << "field" << int(Qt::Key_Enter) << true;
    QTest::newRow("Return on OK") << "OK" << int(Qt::Key_Return) << true;
    QTest::newRow("Return on Cancel") << "Cancel" << int(Qt::Key_Return) << false;
    QTest::newRow("keypad Enter on Cancel") << "Cancel" << int(Qt::Key_Enter) << false;
}

// Catches Enter pressing OK while the focus is on Cancel (the input box it stands for moves the
// default to the focused button).
void ResultsWindowsTest::enterInTheNameBoxPressesTheFocusedButton() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, accepted);
    Windows w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    const QString offered = QStringLiteral("Régi Név");
    const QString typed = QStringLiteral("Új Név");
    whenModal([&](QWidget* widget) {
        auto* box = qobject_cast<NameEntryDialog*>(widget);
        if (!box) {
            widget->close();
            return;
        }
        box->nameEdit()->setText(typed);
        QWidget* target = box->nameEdit();
        if (focus == QLatin1String("OK"))
            target = box->okButton();
        else if (focus == QLatin1String("Cancel"))
            target = box->cancelButton();
        box->activateWindow();
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target, static_cast<Qt::Key>(key));
        if (box->isVisible()) // a box that did not react would hang the test
            box->reject();
    });
    const QString name = NameEntryDialog::ask(w.form.get(), QStringLiteral("Gratulálunk! 2 pont!"),
                                              QStringLiteral("Az EDDIGI LEGJOBB! Neve:"), offered);
    QCOMPARE(name, accepted ? typed : offered);
}

void ResultsWindowsTest::rightToLeftNamesStayAtTheLeftEdge_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("Latin") << QStringLiteral("Kovács");
    QTest::newRow("Hebrew") << QStringLiteral("שלום");
    QTest::newRow("Arabic") << QStringLiteral("مرحبا");
}

// Catches a right-to-left name flipped to the right edge of the name column.
void ResultsWindowsTest::rightToLeftNamesStayAtTheLeftEdge() {
    QFETCH(QString, name);
    Windows w;
    w.setTable({name + QStringLiteral(":5")});
    w.top->FillRow(1, false);
    const QImage image = w.top->N[1]->grab().toImage();
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    QVERIFY2(right >= 0, "the name was drawn");
    QVERIFY2(left <= 3, qPrintable(QStringLiteral("starts at %1").arg(left)));
    QVERIFY2(right < image.width() / 2, qPrintable(QStringLiteral("ends at %1").arg(right)));
}

// Catches a dialog drawn in a fallback face because the face it asks for is missing and no
// stand-in was set up for it: its texts would run wider than the boxes made for them.
void ResultsWindowsTest::dialogsShowTheFacesTheyAskFor() {
    Windows w;
    QStringList fallbacks;
    NameBoxSeen box;
    answerNameBox(box, QString(), Answer::Ok, [&](NameEntryDialog* dialog) {
        fallbacks << faceFallback(dialog, "the name box")
                  << faceFallback(dialog->nameEdit(), "its field")
                  << faceFallback(dialog->promptLabel(), "its prompt")
                  << faceFallback(dialog->okButton(), "its OK button");
    });
    w.form->show();
    NameEntryDialog::ask(w.form.get(), QStringLiteral("Gratulálunk! 3 pont!"),
                         QStringLiteral("Az EDDIGI LEGJOBB! Neve:"), QStringLiteral("Éva"));
    w.top->FillRow(1, true);
    fallbacks << faceFallback(w.top, "the results window")
              << faceFallback(w.top->Label2, "its header")
              << faceFallback(w.top->N[1], "its bold row")
              << faceFallback(w.top->BitBtn1, "its OK button");
    fallbacks.removeAll(QString());

    QCOMPARE(box.shown, 1);
    QVERIFY2(fallbacks.isEmpty(), qPrintable(fallbacks.join(QStringLiteral("; "))));
}

MNEMORA_TEST_MAIN(ResultsWindowsTest)
#include "tst_resultswindows.moc"
