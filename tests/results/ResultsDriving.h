// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers for the end-of-game dialogs: a window pair, and answers from queued single-shots.
#pragma once

#include "app/MainForm.h"
#include "results/NameEntryDialog.h"
#include "results/TopForm.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

namespace ResultsDriving {

// A main window and its results window, set as MainForm and TopForm while the fixture lives.
struct Windows {
    Windows();
    ~Windows();
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    // Rows 1.. from "name:score" texts; the rest of the table empty.
    void setTable(const QStringList& rows);
    // The table as "name:score" texts, trailing empty rows left out.
    QStringList table() const;

    std::unique_ptr<tMainForm> form;
    tTopForm* top = nullptr; // owned by form
};

enum class Answer { Ok, Enter, Cancel, Escape, CloseBox };

// What the name box showed when it came up.
struct NameBoxSeen {
    int shown = 0;
    QString title;
    QString prompt;
    QString offered;
    bool offeredSelected = false;
};

// What the results window showed when it came up.
struct TopSeen {
    int shown = 0;
    QStringList ranks;
    QStringList names;
    QStringList scores;
    QList<int> boldRows;     // rows whose rank, name and score are all bold
    bool mixedStyle = false; // a row with some of its labels bold and some not
};

// Queues the answer to the next modal dialog, which must be the name box: notes what it shows,
// runs `during` (while it is still up), types `keys` into the field ("\b" is Backspace) and ends
// it with `answer`. Any other dialog is rejected, so a wrong one fails the test instead of
// hanging it.
void answerNameBox(NameBoxSeen& seen, const QString& keys, Answer answer,
                   std::function<void(NameEntryDialog*)> during = {});

// Reads every row of a results window.
TopSeen readTopForm(const tTopForm& top);

// Queues the answer to the next modal dialog, which must be the results window: notes its rows,
// runs `during`, then presses OK (unless `during` closed it already).
void answerTopForm(TopSeen& seen, std::function<void(tTopForm*)> during = {});

// Notes the title of every dialog that shows while it lives, and rejects those that closeIf
// picks, so that a dialog that must not open fails a test instead of hanging it.
class DialogWatch : public QObject {
public:
    explicit DialogWatch(std::function<bool(QDialog*)> closeIf = [](QDialog*) { return true; });
    ~DialogWatch() override;

    QStringList shownTitles;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(QDialog*)> closeIf_;
};

} // namespace ResultsDriving
