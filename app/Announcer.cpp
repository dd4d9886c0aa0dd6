// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Short spoken messages for a screen reader: what the screen shows that no focus change tells.
#include "app/Announcer.h"

#include "app/AccessibleFactory.h"

#include <QAccessibleWidget>

namespace {

class AnnouncerAccessible : public QAccessibleWidget {
public:
    explicit AnnouncerAccessible(Announcer* announcer)
        : QAccessibleWidget(announcer, QAccessible::StatusBar) {}
};

class NoticeAccessible : public QAccessibleWidget {
public:
    explicit NoticeAccessible(AnnouncerNotice* notice)
        : QAccessibleWidget(notice, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<const AnnouncerNotice*>(object())->message;
        return QAccessibleWidget::text(t);
    }
};

void makeSilentAndEmpty(QWidget* widget) {
    widget->setGeometry(0, 0, 0, 0);
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace

AnnouncerNotice::AnnouncerNotice(QWidget* parent) : QWidget(parent) {
    installAccessibleFactoryOnce<AnnouncerNotice, NoticeAccessible>();
    makeSilentAndEmpty(this);
}

Announcer::Announcer(QWidget* parent) : QWidget(parent) {
    installAccessibleFactoryOnce<Announcer, AnnouncerAccessible>();
    makeSilentAndEmpty(this);
}

void Announcer::announce(const QString& text) {
    lastMessage_ = text;
    emit announced(text);
    if (!QAccessible::isActive())
        return;
    // Made when first needed, so that a game without a screen reader makes none.
    last_ = (last_ + 1) % Turns;
    AnnouncerNotice*& notice = notices_[last_];
    if (!notice) {
        notice = new AnnouncerNotice(this);
        notice->show();
    }
    notice->message = text;
    QAccessibleEvent shown(notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

QString Announcer::lastMessage() const {
    return lastMessage_;
}

QWidget* Announcer::notice() const {
    return notices_[last_];
}
