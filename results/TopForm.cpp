// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The best-results window tTopForm: the ten best rows as rank, name and score, one maybe in bold.
#include "results/TopForm.h"

#include "app/Faces.h"
#include "app/MainForm.h"
#include "results/DialogLook.h"
#include "results/NameEntryDialog.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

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
// Absolute alignment: a right-to-left name stays at the left edge of its column.
constexpr Column RankColumn{4, 17, Qt::AlignRight | Qt::AlignAbsolute};
constexpr Column NameColumn{28, 185, Qt::AlignLeft | Qt::AlignAbsolute};
constexpr Column ScoreColumn{220, 45, Qt::AlignRight | Qt::AlignAbsolute};

// The window as a screen reader sees it: the headers, one object per row and the OK button.
// Each row is read as one text (the rank label carries it), so the name and score labels are
// left out rather than read a second time.
class TopFormAccessible : public QAccessibleWidget {
public:
    explicit TopFormAccessible(tTopForm* form) : QAccessibleWidget(form, QAccessible::Dialog) {}

    int childCount() const override { return static_cast<int>(children().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> shown = children();
        if (index < 0 || index >= shown.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(shown[index]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        return children().indexOf(qobject_cast<QWidget*>(child->object()));
    }

private:
    QList<QWidget*> children() const {
        const auto* form = static_cast<const tTopForm*>(object());
        QList<QWidget*> shown;
        for (QObject* o : form->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow())
                continue;
            const bool rowPart = std::find(form->N.begin(), form->N.end(), w) != form->N.end() ||
                                 std::find(form->C.begin(), form->C.end(), w) != form->C.end();
            if (!rowPart)
                shown.append(w);
        }
        return shown;
    }
};

QAccessibleInterface* topFormAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(tTopForm::staticMetaObject.className()))
        return new TopFormAccessible(static_cast<tTopForm*>(object));
    return nullptr;
}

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
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(topFormAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("TopForm"));
    setWindowTitle(QStringLiteral("A legjobb eredmények"));
    setFont(windowFace());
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
        N[i]->setText(NameEntryDialog::shownOnOneLine(mainForm_->TopNames[i]));
        C[i]->setText(QString::number(mainForm_->TopScores[i]));
    }
    QFont font = this->font();
    font.setBold(bold);
    for (QLabel* label : {L[i], N[i], C[i]})
        label->setFont(font);

    // The whole row as one text for a screen reader, the new row marked as such.
    QString row = L[i]->text();
    if (mainForm_->TopScores[i] < 1)
        row += QStringLiteral(" üres");
    else
        row += QStringLiteral(" %1, %2 pont").arg(N[i]->text(), C[i]->text());
    if (bold)
        row += QStringLiteral(", új eredmény");
    L[i]->setAccessibleName(row);
}

void tTopForm::ShowResults(int row) {
    for (int r = 1; r <= TopRows; ++r)
        FillRow(r, r == row);
    centreOnScreen(this, mainForm_);
    // The focus starts on OK, so a screen reader tells the player's own row along with it.
    BitBtn1->setAccessibleDescription(row >= 1 && row <= TopRows
                                          ? L[static_cast<std::size_t>(row)]->accessibleName()
                                          : QString());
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
