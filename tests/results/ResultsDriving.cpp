// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers for the end-of-game dialogs: a window pair, and answers from queued single-shots.
#include "ResultsDriving.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace ResultsDriving {

namespace {
// A dialog other than the one expected is ended, so that the test fails instead of hanging.
void rejectUnexpected(QWidget* widget) {
    if (auto* dialog = qobject_cast<QDialog*>(widget))
        dialog->reject();
    else
        widget->close();
}
} // namespace

// The form is passed as the results window's parent and so owns it, which is why `top` is a plain
// pointer that is never deleted here.
Windows::Windows() : form(TestSupport::makeForm()) {
    top = new tTopForm(form.get());
    TopForm = top;
}

// Order matters: deleting the form also deletes the results window, so TopForm is cleared first
// and never names a deleted window. MainForm is cleared last, once the form's destructor has run.
Windows::~Windows() {
    TopForm = nullptr;
    form.reset();
    MainForm = nullptr;
}

// The table counts from 1 and `rows` from 0. Each row is emptied before it is filled, so nothing
// stays from an earlier call; entries past TopRows are ignored.
void Windows::setTable(const QStringList& rows) {
    for (int r = 1; r <= TopRows; ++r) {
        const auto i = static_cast<std::size_t>(r);
        form->TopNames[i].clear();
        form->TopScores[i] = 0;
        if (r <= rows.size()) {
            const QString& row = rows[r - 1];
            // The last colon splits the text, so a name may hold colons itself: "A:B:7" gives the
            // name "A:B" and the score 7.
            const qsizetype colon = row.lastIndexOf(QLatin1Char(':'));
            form->TopNames[i] = row.left(colon);
            form->TopScores[i] = row.mid(colon + 1).toInt();
        }
    }
}

QStringList Windows::table() const {
    QStringList rows;
    for (int r = 1; r <= TopRows; ++r) {
        const auto i = static_cast<std::size_t>(r);
        rows.append(QStringLiteral("%1:%2").arg(form->TopNames[i]).arg(form->TopScores[i]));
    }
    // Only the tail is trimmed, and only rows with neither name nor score. "Old:0" stays, as does
    // an empty row between filled ones.
    while (!rows.isEmpty() && rows.last() == QStringLiteral(":0"))
        rows.removeLast();
    return rows;
}

void answerNameBox(NameBoxSeen& seen, const QString& keys, Answer answer,
                   std::function<void(NameEntryDialog*)> during) {
    // The lambda runs after this function has returned. `keys` is therefore copied, while `seen`
    // is held by reference and must outlive the dialog.
    TestSupport::whenModal([&seen, keys, answer, during = std::move(during)](QWidget* widget) {
        auto* box = qobject_cast<NameEntryDialog*>(widget);
        if (!box) {
            rejectUnexpected(widget);
            return;
        }
        ++seen.shown;
        seen.title = box->windowTitle();
        seen.prompt = box->promptLabel()->text();
        seen.offered = box->nameEdit()->text();
        seen.offeredSelected = box->nameEdit()->selectedText() == seen.offered;
        // Runs before any key is typed, so a test can call answerTopForm here and have that answer
        // queued before the name box closes and the results window follows.
        if (during)
            during(box);
        // `during` may have ended the box itself; keys and answer are then skipped.
        if (!box->isVisible())
            return;
        // The keys act on the field as it stands. With the offered name still selected, one "\b"
        // empties the field and a first letter replaces the name.
        for (const QChar c : keys) {
            if (c == QLatin1Char('\b'))
                QTest::keyClick(box->nameEdit(), Qt::Key_Backspace);
            else // as a keyboard delivers a character, accented ones included
                QTest::sendKeyEvent(QTest::Click, box->nameEdit(),
                                    static_cast<Qt::Key>(c.toUpper().unicode()), QString(c),
                                    Qt::NoModifier);
        }
        switch (answer) {
        case Answer::Ok:
            QTest::mouseClick(box->okButton(), Qt::LeftButton);
            break;
        case Answer::Enter:
            QTest::keyClick(box->nameEdit(), Qt::Key_Return);
            break;
        case Answer::Cancel:
            QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
            break;
        case Answer::Escape:
            QTest::keyClick(box->nameEdit(), Qt::Key_Escape);
            break;
        case Answer::CloseBox:
            box->close();
            break;
        }
        // A box that did not react would hang the test.
        if (box->isVisible())
            box->reject();
    });
}

// Labels count from 1 but the lists from 0, so row 2's name is names[1], while boldRows holds the
// row number 2 itself. `shown` stays 0 for the caller to set.
TopSeen readTopForm(const tTopForm& top) {
    TopSeen seen;
    for (int r = 1; r <= TopRows; ++r) {
        const auto i = static_cast<std::size_t>(r);
        seen.ranks.append(top.L[i]->text());
        seen.names.append(top.N[i]->text());
        seen.scores.append(top.C[i]->text());
        // Counts the bold labels of the row: 3 marks a bold row, 0 a plain one, and 1 or 2 a mixed
        // style.
        const int bold = int(top.L[i]->font().bold()) + int(top.N[i]->font().bold()) +
                         int(top.C[i]->font().bold());
        if (bold == 3)
            seen.boldRows.append(r);
        else if (bold != 0)
            seen.mixedStyle = true;
    }
    return seen;
}

void answerTopForm(TopSeen& seen, std::function<void(tTopForm*)> during) {
    TestSupport::whenModal([&seen, during = std::move(during)](QWidget* widget) {
        auto* top = qobject_cast<tTopForm*>(widget);
        if (!top) {
            rejectUnexpected(widget);
            return;
        }
        // The assignment below replaces the whole struct, with `shown` back at 0, so the running
        // count is carried across it.
        const int shown = seen.shown + 1;
        seen = readTopForm(*top);
        seen.shown = shown;
        if (during)
            during(top);
        if (top->isVisible())
            QTest::mouseClick(top->BitBtn1, Qt::LeftButton);
        if (top->isVisible())
            top->reject();
    });
}

// Filtering on the application object catches dialogs that do not exist yet, with no need to know
// who opens them.
DialogWatch::DialogWatch(std::function<bool(QDialog*)> closeIf) : closeIf_(std::move(closeIf)) {
    qApp->installEventFilter(this);
}

// Removed here because QObject's own destructor would drop the filter only after shownTitles and
// closeIf_ are gone.
DialogWatch::~DialogWatch() {
    qApp->removeEventFilter(this);
}

bool DialogWatch::eventFilter(QObject* watched, QEvent* event) {
    // Spontaneous show events come from the window system, as when a minimised window is restored,
    // and would note the same title again.
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        if (auto* dialog = qobject_cast<QDialog*>(watched)) {
            shownTitles.append(dialog->windowTitle());
            if (closeIf_(dialog)) {
                // The show event arrives inside exec(), before its event loop starts, so a
                // reject() made here would come too early to end that loop. The zero timer fires
                // once the loop runs.
                QTimer::singleShot(0, dialog, [dialog = QPointer<QDialog>(dialog)] {
                    if (dialog)
                        dialog->reject();
                });
            }
        }
    }
    // The base class returns false, so the event still reaches the dialog: the watch only
    // observes.
    return QObject::eventFilter(watched, event);
}

} // namespace ResultsDriving
