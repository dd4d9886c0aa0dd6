// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader learns through QAccessible: the pads, the score, the name box, the results.
#include "pads/PadPanel.h"
#include "pads/PadTable.h"
#include "results/ResultsDriving.h"
#include "support/AccessibilityRecording.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

using namespace ResultsDriving;
using namespace TestSupport;

namespace {

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// Qt's recorder forgets its copies of the events when cleared without deleting them.
void clearRecordedEvents() {
    qDeleteAll(QTestAccessibility::events());
    QTestAccessibility::clearEvents();
}

// The accessibility events recorded since the last call whose object is one of the pads.
int padEvents(const tMainForm& form) {
    int count = 0;
    for (const QAccessibleEvent* event : QTestAccessibility::events())
        for (PadIndex pad = 1; pad <= PadCount; ++pad)
            if (event->object() == form.Pads[static_cast<std::size_t>(pad)])
                ++count;
    clearRecordedEvents();
    return count;
}

// The names of a window's accessible children, in order.
QStringList childNames(QAccessibleInterface* window) {
    QStringList names;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* child = window->child(i);
        names.append(child ? child->text(QAccessible::Name) : QStringLiteral("(none)"));
        if (child && window->indexOfChild(child) != i)
            names.last() += QStringLiteral(" (index mismatch)");
    }
    return names;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { recordAccessibilityEvents(); }
    void init() {
        clearErrors();
        clearRecordedEvents();
    }
    void cleanupTestCase() { clearRecordedEvents(); }

    // Catches an unnamed pad, one without the button role, or the key hint missing or left over.
    void padsAreNamedButtons_data() {
        QTest::addColumn<int>("pad");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("keys");
        QTest::newRow("top") << 1 << "Felső, piros mező"
                             << "Billentyű: 8 vagy felfelé nyíl";
        QTest::newRow("right") << 2 << "Jobb, kék mező"
                               << "Billentyű: 6 vagy jobbra nyíl";
        QTest::newRow("bottom") << 3 << "Alsó, zöld mező"
                                << "Billentyű: 2 vagy lefelé nyíl";
        QTest::newRow("left") << 4 << "Bal, sárga mező"
                              << "Billentyű: 4 vagy balra nyíl";
    }
    void padsAreNamedButtons() {
        QFETCH(int, pad);
        QFETCH(QString, name);
        QFETCH(QString, keys);
        auto form = makeForm();
        QAccessibleInterface* iface = accessible(form->Pads[pad]);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Description), QString());
        QVERIFY(!iface->state().pressed);

        form->mKeys->trigger();
        QCOMPARE(iface->text(QAccessible::Description), keys);
        form->mKeys->trigger();
        QCOMPARE(iface->text(QAccessible::Description), QString());

        // The pad is one of the window's accessible objects.
        QAccessibleInterface* parent = iface->parent();
        QVERIFY(parent);
        QVERIFY(parent->indexOfChild(iface) >= 0);
    }

    // Catches a lowered pad not shown as pressed.
    void loweredPadIsPressed() {
        auto form = makeForm();
        form->StartClick();
        QVERIFY(tickUntilAnswer(*form) > 0);
        const PadIndex pad = wrongPad(*form, 1);
        QAccessibleInterface* iface = accessible(form->Pads[pad]);

        QTest::mousePress(pointerWindow(*form), Qt::RightButton, {}, padPoint(*form, pad));
        QVERIFY(iface->state().pressed);
        form->ReleasePad(form->Pads[pad]);
        QVERIFY(!iface->state().pressed);
        QTest::mouseRelease(pointerWindow(*form), Qt::RightButton, {}, QPoint(2, 380));
    }

    // Catches the idle cycle's lights chattering to a screen reader on every tick, and a press or
    // a score change that it is not told of.
    void screenReaderIsToldOfPressesAndScoresOnly() {
        if (!QAccessible::isActive())
            QSKIP("no accessibility bridge on this platform; tests/app/run-with-atspi.sh has one");
        auto form = makeForm();
        padEvents(*form);
        const QColor before = padColor(form->Btn1);
        tick(*form, 24);
        QVERIFY(padColor(form->Btn1) != before || padColor(form->Btn2) != before); // it did run
        QCOMPARE(padEvents(*form), 0);
        // A game's shown sequence does not either: only the player's own presses are told.
        form->StartClick();
        padEvents(*form);
        QVERIFY(tickUntilAnswer(*form) > 0);
        QCOMPARE(padEvents(*form), 0);

        const PadIndex pad = rightPad(*form, 1);
        QTest::mousePress(pointerWindow(*form), Qt::LeftButton, {}, padPoint(*form, pad));
        QAccessible::State pressed;
        pressed.pressed = true;
        QAccessibleStateChangeEvent lowered(form->Pads[pad], pressed);
        QVERIFY(QTestAccessibility::containsEvent(&lowered));
        QTest::mouseRelease(pointerWindow(*form), Qt::LeftButton, {}, padPoint(*form, pad));
        QAccessibleValueChangeEvent scored(form->CtrLbl, QStringLiteral("1"));
        QVERIFY(QTestAccessibility::containsEvent(&scored));
    }

    // Catches a main window read as a bare client area: a screen reader announces a window by its
    // title when it opens, and finds the menu bar and the controls inside it.
    void mainWindowIsAWindowWithItsMenuAndControls() {
        auto form = makeForm();
        QAccessibleInterface* iface = accessible(form.get());
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Window);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Rövid távú memória tesztje"));
        for (QObject* part :
             {static_cast<QObject*>(form->menuBar()), static_cast<QObject*>(form->centralWidget())})
            QVERIFY(iface->indexOfChild(accessible(part)) >= 0);
    }

    // Catches a score label read as its text alone.
    void scoreLabelHasANameAndTheScoreAsValue() {
        auto form = makeForm();
        QAccessibleInterface* iface = accessible(form->CtrLbl);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::StaticText);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Pontszám"));
        QVERIFY(iface->text(QAccessible::Value).startsWith(QStringLiteral("Rövid távú")));

        form->StartClick();
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("0"));
        QVERIFY(tickUntilAnswer(*form) > 0);
        clickPad(*form, rightPad(*form, 1));
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("1"));

        QAccessibleInterface* start = accessible(form->StartBtn);
        QCOMPARE(start->role(), QAccessible::Button);
        QCOMPARE(start->text(QAccessible::Name), QStringLiteral("Start!"));
    }

    // Catches a name field that a screen reader announces without its prompt.
    void namePromptLabelsTheField() {
        Windows w;
        QString fieldName;
        QAccessible::Role fieldRole = QAccessible::NoRole;
        bool labelled = false;
        NameBoxSeen seen;
        answerNameBox(seen, QString(), Answer::Ok, [&](NameEntryDialog* box) {
            QAccessibleInterface* field = accessible(box->nameEdit());
            fieldName = field->text(QAccessible::Name);
            fieldRole = field->role();
            QAccessibleInterface* prompt = accessible(box->promptLabel());
            const auto labels = field->relations(QAccessible::Label);
            for (const auto& relation : labels)
                labelled = labelled || relation.first == prompt;
        });
        NameEntryDialog::ask(w.form.get(), QStringLiteral("Gratulálunk! 4 pont!"),
                             QStringLiteral("2. legjobb! Neve:"), QStringLiteral("Névtelen"));
        QCOMPARE(seen.shown, 1);
        QCOMPARE(fieldRole, QAccessible::EditableText);
        QCOMPARE(fieldName, QStringLiteral("2. legjobb! Neve:"));
        QVERIFY(labelled);
    }

    // Catches a row read as three loose texts, or the new row not told apart.
    void resultsRowsReadAsOneText() {
        Windows w;
        w.setTable({QStringLiteral("Névtelen:12"), QStringLiteral("Kovács Éva:7"),
                    QStringLiteral("Régi:0")});
        QStringList names;
        TopSeen seen;
        answerTopForm(seen, [&](tTopForm* top) { names = childNames(accessible(top)); });
        w.top->ShowResults(2);
        QCOMPARE(seen.shown, 1);
        QStringList expected{QStringLiteral("Név"), QStringLiteral("Pontszám"),
                             QStringLiteral("1. Névtelen, 12 pont"),
                             QStringLiteral("2. Kovács Éva, 7 pont, új eredmény"),
                             QStringLiteral("3. üres")};
        for (int r = 4; r <= TopRows; ++r)
            expected.append(QStringLiteral("%1. üres").arg(r));
        expected.append(QStringLiteral("OK"));
        QCOMPARE(names, expected);

        // Shown again from the menu, no row is new.
        answerTopForm(seen, [&](tTopForm* top) { names = childNames(accessible(top)); });
        w.top->ShowResults(0);
        QCOMPARE(names[3], QStringLiteral("2. Kovács Éva, 7 pont"));
    }
};

MNEMORA_TEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
