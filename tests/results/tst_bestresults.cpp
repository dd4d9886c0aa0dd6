// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the best-results table: the rank rule, the name entry and a whole game that enters it.
#include "ResultsDriving.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

using namespace ResultsDriving;
using namespace TestSupport;

Q_DECLARE_METATYPE(ResultsDriving::Answer)

class BestResultsTest : public QObject {
    Q_OBJECT

private slots:
    void rankRuleInsertsTheRowAndShowsItInBold_data();
    void rankRuleInsertsTheRowAndShowsItInBold();
    void lastNameIsOfferedAndRecorded_data();
    void lastNameIsOfferedAndRecorded();
    void laterEntryOffersTheNameEnteredLast();
    void nameLimitCountsCharactersAndKeepsPairsWhole_data();
    void nameLimitCountsCharactersAndKeepsPairsWhole();
    void pastedNameKeepsItsFirstLineOfPrintableText_data();
    void pastedNameKeepsItsFirstLineOfPrintableText();
    void storedNamesShowOnOneLine();
    void closeRequestKeepsTheResultAndSkipsTheResultsWindow();
    void gamePlayedThroughTheMainWindowEntersTheTable();
    void resultsWindowIsMadeOnFirstUse_data();
    void resultsWindowIsMadeOnFirstUse();
};

namespace {
const QString Best = QStringLiteral("Az EDDIGI LEGJOBB! Neve:");
const QStringList FullTable{QStringLiteral("A:100"), QStringLiteral("B:90"), QStringLiteral("C:80"),
                            QStringLiteral("D:70"),  QStringLiteral("E:60"), QStringLiteral("F:50"),
                            QStringLiteral("G:40"),  QStringLiteral("H:30"), QStringLiteral("I:20"),
                            QStringLiteral("J:10")};
// Clicks the "&Teszt" menu title the way the window system delivers a click, so that a modal
// dialog blocks it; returns whether the menu opened (and closes it again).
bool clickGameMenu(tMainForm& form) {
    QMenuBar* bar = form.MainMenu1;
    const QPoint title = bar->actionGeometry(form.mGame->menuAction()).center();
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, bar->mapTo(&form, title));
    QWidget* popup = QApplication::activePopupWidget();
    if (popup)
        popup->close();
    return popup != nullptr;
}

} // namespace

void BestResultsTest::rankRuleInsertsTheRowAndShowsItInBold_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("rank"); // 0: the score does not enter, no dialog opens
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QStringList>("after");

    const QStringList equalTen(TopRows, QStringLiteral("X:5"));
    QStringList fullAtTen = FullTable.mid(0, 9);
    fullAtTen.append(QStringLiteral("Új:10"));

    QTest::newRow("empty table: row 1")
        << QStringList{} << 3 << 1 << Best << QStringList{QStringLiteral("Új:3")};
    QTest::newRow("better than all: row 1")
        << QStringList{QStringLiteral("A:10")} << 11 << 1 << Best
        << QStringList{QStringLiteral("Új:11"), QStringLiteral("A:10")};
    QTest::newRow("below all filled rows: first empty row")
        << QStringList{QStringLiteral("A:10"), QStringLiteral("B:7")} << 2 << 3
        << QStringLiteral("3. legjobb! Neve:")
        << QStringList{QStringLiteral("A:10"), QStringLiteral("B:7"), QStringLiteral("Új:2")};
    QTest::newRow("tie with one row goes above it")
        << QStringList{QStringLiteral("A:10"), QStringLiteral("B:5"), QStringLiteral("C:3")} << 5
        << 2 << QStringLiteral("2. legjobb! Neve:")
        << QStringList{QStringLiteral("A:10"), QStringLiteral("Új:5"), QStringLiteral("B:5"),
                       QStringLiteral("C:3")};
    QTest::newRow("tie with several rows goes above all of them")
        << QStringList{QStringLiteral("A:10"), QStringLiteral("B:5"), QStringLiteral("C:5"),
                       QStringLiteral("D:5"), QStringLiteral("E:2")}
        << 5 << 2 << QStringLiteral("2. legjobb! Neve:")
        << QStringList{QStringLiteral("A:10"), QStringLiteral("Új:5"), QStringLiteral("B:5"),
                       QStringLiteral("C:5"),  QStringLiteral("D:5"),  QStringLiteral("E:2")};
    QTest::newRow("full table, equal to row 10: enters at 10, old 10 dropped")
        << FullTable << 10 << 10 << QStringLiteral("10. legjobb! Neve:") << fullAtTen;
    QTest::newRow("full table of equal scores: row 1, last row dropped")
        << equalTen << 5 << 1 << Best << (QStringList{QStringLiteral("Új:5")} + equalTen.mid(0, 9));
    QTest::newRow("stored table with a gap: the empty row is taken")
        << QStringList{QStringLiteral("A:10"), QStringLiteral("Old:0"), QStringLiteral("C:7")} << 4
        << 2 << QStringLiteral("2. legjobb! Neve:")
        << QStringList{QStringLiteral("A:10"), QStringLiteral("Új:4"), QStringLiteral("Old:0"),
                       QStringLiteral("C:7")};
    QTest::newRow("below all ten: nothing happens")
        << FullTable << 9 << 0 << QString() << FullTable;
}

// Catches a wrong rank (a tie placed below, a full table entered or not entered), rows shifted
// the wrong way or row 10 kept, the wrong prompt or title, and a dialog for a score that does not
// enter.
void BestResultsTest::rankRuleInsertsTheRowAndShowsItInBold() {
    QFETCH(QStringList, before);
    QFETCH(int, score);
    QFETCH(int, rank);
    QFETCH(QString, prompt);
    QFETCH(QStringList, after);

    Windows w;
    w.setTable(before);
    w.form->Phase = gpGameOver;
    NameBoxSeen box;
    TopSeen top;
    QStringList tableWhileShown;
    std::unique_ptr<DialogWatch> watch;
    if (rank > 0) {
        answerNameBox(box, QStringLiteral("Új"), Answer::Ok, [&](NameEntryDialog*) {
            answerTopForm(top, [&](tTopForm*) { tableWhileShown = w.table(); });
        });
    } else {
        watch = std::make_unique<DialogWatch>();
    }

    w.form->RecordResult(score);

    QCOMPARE(w.table(), after);
    if (rank == 0) {
        QCOMPARE(watch->shownTitles, QStringList{});
        return;
    }
    QCOMPARE(box.shown, 1);
    QCOMPARE(box.prompt, prompt);
    QCOMPARE(box.title, QStringLiteral("Gratulálunk! %1 pont!").arg(score));
    QCOMPARE(top.shown, 1);
    QCOMPARE(tableWhileShown, after); // the window shows the table already updated
    QCOMPARE(top.boldRows, QList<int>{rank});
    QCOMPARE(top.names[rank - 1], QStringLiteral("Új"));
    QCOMPARE(top.scores[rank - 1], QString::number(score));
}

void BestResultsTest::lastNameIsOfferedAndRecorded_data() {
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("recorded");

    const QString anna = QStringLiteral("Anna");
    const QString anonymous = QStringLiteral("Névtelen");
    const QString spaces = QStringLiteral("   ");
    // The offered text starts selected, so the first key typed replaces it.
    QTest::newRow("first entry offers Névtelen")
        << QString() << anna << Answer::Ok << anonymous << anna;
    QTest::newRow("later entry offers the last name")
        << anna << QStringLiteral("Béla") << Answer::Ok << anna << QStringLiteral("Béla");
    QTest::newRow("Enter accepts")
        << anna << QStringLiteral("Cili") << Answer::Enter << anna << QStringLiteral("Cili");
    QTest::newRow("OK without typing records the default")
        << anna << QString() << Answer::Ok << anna << anna;
    QTest::newRow("Cancel records the default, not the edit")
        << anna << QStringLiteral("xyz") << Answer::Cancel << anna << anna;
    QTest::newRow("Cancel on the first entry records Névtelen")
        << QString() << QString() << Answer::Cancel << anonymous << anonymous;
    QTest::newRow("Esc cancels") << anna << QStringLiteral("xyz") << Answer::Escape << anna << anna;
    QTest::newRow("close box cancels")
        << anna << QStringLiteral("xyz") << Answer::CloseBox << anna << anna;
    QTest::newRow("empty name recorded as Névtelen")
        << anna << QStringLiteral("\b") << Answer::Ok << anna << anonymous;
    QTest::newRow("name of spaces kept") << anna << spaces << Answer::Ok << anna << spaces;
    QTest::newRow("name of spaces offered next time")
        << spaces << QString() << Answer::Ok << spaces << spaces;
    QTest::newRow("at most 255 characters") << anna << QString(300, QLatin1Char('x')) << Answer::Ok
                                            << anna << QString(255, QLatin1Char('x'));
}

// Catches a wrong default, an edit kept after Cancel, an empty name recorded as empty, spaces
// trimmed, and no length limit.
void BestResultsTest::lastNameIsOfferedAndRecorded() {
    QFETCH(QString, lastName);
    QFETCH(QString, keys);
    QFETCH(Answer, answer);
    QFETCH(QString, offered);
    QFETCH(QString, recorded);

    Windows w;
    w.form->LastName = lastName;
    w.form->Phase = gpGameOver;
    NameBoxSeen box;
    TopSeen top;
    answerNameBox(box, keys, answer, [&](NameEntryDialog*) { answerTopForm(top); });

    w.form->RecordResult(7);

    QCOMPARE(box.shown, 1);
    QCOMPARE(box.offered, offered);
    QVERIFY(box.offeredSelected);
    QCOMPARE(w.form->TopNames[1], recorded);
    QCOMPARE(w.form->TopScores[1], 7);
    QCOMPARE(w.form->LastName, recorded);
    QCOMPARE(top.shown, 1); // shown after Cancel as after OK
    QCOMPARE(top.names[0], recorded);
}

// Catches LastName not kept between entries of one run (each entry offering Névtelen again).
void BestResultsTest::laterEntryOffersTheNameEnteredLast() {
    Windows w;
    NameBoxSeen first, second, third;
    TopSeen top;
    const auto record = [&](NameBoxSeen& seen, const QString& keys, Answer answer, int score) {
        w.form->Phase = gpGameOver;
        answerNameBox(seen, keys, answer, [&](NameEntryDialog*) { answerTopForm(top); });
        w.form->RecordResult(score);
    };
    record(first, QStringLiteral("Dóra"), Answer::Ok, 3);
    record(second, QStringLiteral("xyz"), Answer::Cancel, 5);
    record(third, QString(), Answer::Ok, 4);

    QCOMPARE(first.offered, QStringLiteral("Névtelen"));
    QCOMPARE(second.offered, QStringLiteral("Dóra"));
    QCOMPARE(third.offered, QStringLiteral("Dóra"));
    QCOMPARE(w.table(), (QStringList{QStringLiteral("Dóra:5"), QStringLiteral("Dóra:4"),
                                     QStringLiteral("Dóra:3")}));
}

void BestResultsTest::nameLimitCountsCharactersAndKeepsPairsWhole_data() {
    QTest::addColumn<QString>("before"); // typed first
    QTest::addColumn<int>("emoji");      // then this many, each two UTF-16 units
    QTest::addColumn<bool>("pasted");    // all at once, else typed one by one
    QTest::addColumn<int>("kept");

    QTest::newRow("130 typed") << QString() << 130 << false << 130;
    QTest::newRow("130 pasted") << QString() << 130 << true << 130;
    QTest::newRow("300 typed") << QString() << 300 << false << 255;
    QTest::newRow("300 pasted") << QString() << 300 << true << 255;
    // The field's own limit in units would cut the paste inside a pair.
    QTest::newRow("after one letter, pasted") << QStringLiteral("a") << 300 << true << 254;
    QTest::newRow("after one letter, typed") << QStringLiteral("a") << 300 << false << 254;
}

// A name is at most 255 characters, counted as characters: catches the limit counted in UTF-16
// units (130 emoji stored as 127 and a broken half, shown as "?").
void BestResultsTest::nameLimitCountsCharactersAndKeepsPairsWhole() {
    QFETCH(QString, before);
    QFETCH(int, emoji);
    QFETCH(bool, pasted);
    QFETCH(int, kept);
    const QString grin = QString::fromUcs4(U"\U0001F600");

    Windows w;
    w.form->Phase = gpGameOver;
    NameBoxSeen box;
    TopSeen top;
    answerNameBox(box, before, Answer::Ok, [&](NameEntryDialog* dialog) {
        answerTopForm(top);
        QLineEdit* edit = dialog->nameEdit();
        QTest::keyClick(edit, Qt::Key_Backspace);
        for (const QChar c : before)
            QTest::keyClick(edit, c.toLatin1());
        if (pasted) {
            QGuiApplication::clipboard()->setText(grin.repeated(emoji));
            edit->paste();
        } else {
            for (int i = 0; i < emoji; ++i)
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, grin, Qt::NoModifier);
        }
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });

    w.form->RecordResult(7);

    QCOMPARE(box.shown, 1);
    QCOMPARE(w.form->TopNames[1], before + grin.repeated(kept));
}

void BestResultsTest::pastedNameKeepsItsFirstLineOfPrintableText_data() {
    QTest::addColumn<QString>("pasted"); // between "x" and "y" typed around it
    QTest::addColumn<QString>("name");
    QTest::newRow("zero character")
        << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd") << "xaby";
    QTest::newRow("CR LF") << "ab\r\ncd\r\nef"
                           << "xaby";
    QTest::newRow("LF at the end") << "ab\n"
                                   << "xaby";
    QTest::newRow("line separator")
        << QStringLiteral("ab") + QChar(0x2028) + QStringLiteral("cd") << "xaby";
    QTest::newRow("tab and escape dropped") << "a\tb\x1b"
                                            << "xaby";
    QTest::newRow("plain") << "Ádám"
                           << "xÁdámy";
}

// What the one-line box shows is what is stored: catches a zero character that shows as a box
// in this run and cuts the name after a restart, and line breaks that draw the name over the
// next rows of the results window.
void BestResultsTest::pastedNameKeepsItsFirstLineOfPrintableText() {
    QFETCH(QString, pasted);
    QFETCH(QString, name);
    Windows w;
    w.form->Phase = gpGameOver;
    NameBoxSeen box;
    TopSeen top;
    QString shown;
    answerNameBox(box, QStringLiteral("\b"), Answer::Ok, [&](NameEntryDialog* dialog) {
        answerTopForm(top);
        QLineEdit* edit = dialog->nameEdit();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QStringLiteral("xy"));
        QTest::keyClick(edit, Qt::Key_Left);
        QGuiApplication::clipboard()->setText(pasted);
        edit->paste();
        shown = edit->text();
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    w.form->RecordResult(7);
    QCOMPARE(shown, name);
    QCOMPARE(w.form->TopNames[1], name);
}

// A name from an older or edited settings file may hold line breaks and control characters:
// the results window shows it on its row's one line.
void BestResultsTest::storedNamesShowOnOneLine() {
    Windows w;
    w.setTable({QStringLiteral("első\r\nmásodik\tharmadik:9")});
    TopSeen top;
    answerTopForm(top);
    w.top->ShowResults(0);
    QCOMPARE(top.names.value(0), QStringLiteral("első  második harmadik"));
}

// A close request while the name box is up ends the box as Cancel does. Catches a result lost
// on that path, and the results window opened after it (it would hold the closing window open).
void BestResultsTest::closeRequestKeepsTheResultAndSkipsTheResultsWindow() {
    Windows w;
    w.setTable({QStringLiteral("A:10")});
    w.form->Phase = gpGameOver;
    DialogWatch watch([](QDialog* dialog) { return qobject_cast<tTopForm*>(dialog) != nullptr; });
    NameBoxSeen box;
    answerNameBox(box, QStringLiteral("xyz"), Answer::Cancel, [&](NameEntryDialog* dialog) {
        w.form->CloseRequested = true;
        dialog->reject();
    });

    w.form->RecordResult(12);

    QCOMPARE(box.shown, 1);
    QCOMPARE(w.table(), (QStringList{QStringLiteral("Névtelen:12"), QStringLiteral("A:10")}));
    QCOMPARE(watch.shownTitles, QStringList{QStringLiteral("Gratulálunk! 12 pont!")});
}

// The whole path: Start, the shown sequence on real ticks, pads clicked with the mouse, the
// wrong pad, the real name box and results window, and back to idle. Catches the dialogs not
// opening from EndGame, ticks acting while they are up, input reaching the main window behind
// them, and the game not returning to idle afterwards.
void BestResultsTest::gamePlayedThroughTheMainWindowEntersTheTable() {
    Windows w;
    tMainForm& form = *w.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    w.setTable({QStringLiteral("A:20"), QStringLiteral("B:5")});
    QVERIFY(clickGameMenu(form)); // the same click that the dialogs must block

    form.StartClick();
    for (int round = 1; round <= 3; ++round) {
        QVERIFY(tickUntilAnswer(form) > 0);
        playRound(form);
    }
    QVERIFY(tickUntilAnswer(form) > 0);
    clickPad(form, rightPad(form, 1));
    clickPad(form, rightPad(form, 2));
    QCOMPARE(form.Score, 1 + 2 + 3 + 2);

    struct Behind {
        GamePhase phase = gpIdle;
        bool ticksIdle = false;
        bool modal = false;
        bool menuBlocked = false;
    };
    Behind duringBox, duringTop;
    const auto lookBehind = [&form](QWidget* dialog, Behind& seen) {
        seen.phase = form.Phase;
        const PadIndex attract = form.AttractPad;
        const int countdown = form.Countdown;
        const int seqPos = form.SeqPos;
        tick(form, 25);
        seen.ticksIdle =
            form.AttractPad == attract && form.Countdown == countdown && form.SeqPos == seqPos;
        seen.modal = QApplication::activeModalWidget() == dialog &&
                     dialog->windowModality() == Qt::ApplicationModal;
        seen.menuBlocked = !clickGameMenu(form);
    };
    NameBoxSeen box;
    TopSeen top;
    answerNameBox(box, QStringLiteral("Edit"), Answer::Ok, [&](NameEntryDialog* dialog) {
        lookBehind(dialog, duringBox);
        answerTopForm(top, [&](tTopForm* window) { lookBehind(window, duringTop); });
    });

    clickPad(form, wrongPad(form, 3));

    QCOMPARE(box.shown, 1);
    QCOMPARE(box.title, QStringLiteral("Gratulálunk! 8 pont!"));
    QCOMPARE(box.prompt, QStringLiteral("2. legjobb! Neve:"));
    for (const Behind* seen : {&duringBox, &duringTop}) {
        QCOMPARE(seen->phase, gpGameOver);
        QVERIFY(seen->ticksIdle);
        QVERIFY(seen->modal);
        QVERIFY(seen->menuBlocked);
    }
    QCOMPARE(top.shown, 1);
    QCOMPARE(top.boldRows, QList<int>{2});
    QCOMPARE(top.names.mid(0, 3),
             (QStringList{QStringLiteral("A"), QStringLiteral("Edit"), QStringLiteral("B")}));
    QCOMPARE(top.scores.mid(0, 3),
             (QStringList{QStringLiteral("20"), QStringLiteral("8"), QStringLiteral("5")}));
    QCOMPARE(form.Phase, gpIdle);
    QVERIFY(form.StartBtn->isVisible());

    // Opened from the menu afterwards: the same table, no row in bold.
    TopSeen fromMenu;
    answerTopForm(fromMenu);
    form.mTop->trigger();
    QCOMPARE(fromMenu.shown, 1);
    QCOMPARE(fromMenu.names, top.names);
    QCOMPARE(fromMenu.boldRows, QList<int>{});
}

void BestResultsTest::resultsWindowIsMadeOnFirstUse_data() {
    QTest::addColumn<bool>("menuFirst");
    QTest::newRow("a result first") << false;
    QTest::newRow("the menu first") << true;
}

// The entry's way: no results window until a result or the menu shows it. Catches either of
// them showing nothing then, a new window made at every showing, one not owned by the main
// window, and TopForm left naming a window that is gone.
void BestResultsTest::resultsWindowIsMadeOnFirstUse() {
    QFETCH(bool, menuFirst);
    auto form = makeForm();
    MainForm = form.get();
    form->makeResultsWindowOnFirstUse();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(!TopForm);

    TopSeen fromResult, fromMenu;
    const auto showFromResult = [&] {
        form->Phase = gpGameOver;
        NameBoxSeen box;
        answerNameBox(box, QStringLiteral("Edit"), Answer::Ok,
                      [&](NameEntryDialog*) { answerTopForm(fromResult); });
        form->RecordResult(4);
        form->Phase = gpIdle;
    };
    const auto showFromMenu = [&] {
        answerTopForm(fromMenu);
        form->mTop->trigger();
    };
    if (menuFirst)
        showFromMenu();
    else
        showFromResult();
    QVERIFY(TopForm);
    QCOMPARE(TopForm->parent(), form.get());
    const tTopForm* made = TopForm;
    if (menuFirst)
        showFromResult();
    else
        showFromMenu();
    QCOMPARE(TopForm, made);

    QCOMPARE(fromResult.shown, 1);
    QCOMPARE(fromResult.boldRows, QList<int>{1});
    QCOMPARE(fromMenu.shown, 1);
    QCOMPARE(fromMenu.names.first(), menuFirst ? QString() : QStringLiteral("Edit"));
    form.reset();
    MainForm = nullptr;
    QVERIFY(!TopForm);
}

MNEMORA_TEST_MAIN(BestResultsTest)
#include "tst_bestresults.moc"
