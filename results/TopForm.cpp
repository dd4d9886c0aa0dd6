// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The best-results window tTopForm: the ten best rows as rank, name and score, one maybe in bold.
#include "results/TopForm.h"
#include "app/MainForm.h"
#include "results/DialogLook.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

constexpr int ClientWidth = 280;
constexpr int ClientHeight = 263;
constexpr int RowTop = 24;
constexpr int RowPitch = 20;
constexpr int RowHeight = 17;

struct Column {
    int x;
    int width;
    Qt::Alignment alignment;
};
constexpr Column RankColumn{4, 17, Qt::AlignRight};
constexpr Column NameColumn{28, 185, Qt::AlignLeft};
constexpr Column ScoreColumn{220, 45, Qt::AlignRight};

// The check mark of the OK button, drawn here so that it looks the same with or without an icon
// theme.
QPixmap checkMark(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 16.0, side / 16.0);
    QPainterPath tick;
    tick.moveTo(2.5, 8.5);
    tick.lineTo(6.0, 12.0);
    tick.lineTo(13.5, 3.5);
    painter.setPen(QPen(QColor(0, 128, 0), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
    return pixmap;
}

QIcon okGlyph() {
    QIcon icon;
    icon.addPixmap(checkMark(16));
    icon.addPixmap(checkMark(32));
    return icon;
}

QLabel* fixedLabel(QWidget* parent, const QString& name, const Column& column, int top) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(column.x, top, column.width, RowHeight);
    label->setAlignment(column.alignment | Qt::AlignTop);
    // A name is shown as typed, cut off at the column's edge: no markup, no wrap, no ellipsis.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    return label;
}

QLabel* headerLabel(QWidget* parent, const QString& name, const QString& caption, int x) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    font.setUnderline(true);
    label->setFont(font);
    label->move(x, 8);
    label->adjustSize();
    return label;
}

} // namespace

tTopForm::tTopForm(tMainForm* mainForm)
    : QDialog(mainForm, dialogFrameFlags()), mainForm_(mainForm) {
    setObjectName(QStringLiteral("TopForm"));
    setWindowTitle(QStringLiteral("A legjobb eredmények"));
    setFont(dialogFont());
    setFixedSize(ClientWidth, ClientHeight);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    Label2 = headerLabel(this, QStringLiteral("Label2"), QStringLiteral("Név"), 68);
    Label3 = headerLabel(this, QStringLiteral("Label3"), QStringLiteral("Pontszám"), 216);

    for (int r = 1; r <= TopRows; ++r) {
        const int top = RowTop + RowPitch * (r - 1);
        const auto i = static_cast<std::size_t>(r);
        L[i] = fixedLabel(this, QStringLiteral("L%1").arg(r), RankColumn, top);
        L[i]->setText(QStringLiteral("%1.").arg(r));
        N[i] = fixedLabel(this, QStringLiteral("N%1").arg(r), NameColumn, top);
        C[i] = fixedLabel(this, QStringLiteral("C%1").arg(r), ScoreColumn, top);
    }

    // The platform's OK button: "OK" in English whatever the translation, with its check mark.
    BitBtn1 = new QPushButton(okGlyph(), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(112, 232, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    BitBtn1->setFocus();
}

void tTopForm::FillRow(int r, bool bold) {
    const auto i = static_cast<std::size_t>(r);
    if (mainForm_->TopScores[i] < 1) {
        N[i]->clear();
        C[i]->clear();
    } else {
        N[i]->setText(mainForm_->TopNames[i]);
        C[i]->setText(QString::number(mainForm_->TopScores[i]));
    }
    QFont font = this->font();
    font.setBold(bold);
    for (QLabel* label : {L[i], N[i], C[i]})
        label->setFont(font);
}

void tTopForm::ShowResults(int row) {
    for (int r = 1; r <= TopRows; ++r)
        FillRow(r, r == row);
    centreOnScreen(this, mainForm_);
    BitBtn1->setFocus();
    exec();
}

void tTopForm::keyPressEvent(QKeyEvent* event) {
    // The window has no cancel button: Esc leaves it open, only OK and the close box end it.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
