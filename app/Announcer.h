// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Short spoken messages for a screen reader: what the screen shows that no focus change tells.
#pragma once

#include <QString>
#include <QWidget>

#include <array>

class AnnouncerNotice;

// A status bar of no size that holds notifications. Each message becomes a notification's name
// and is sent as that notification being shown: Qt's AT-SPI bridge carries that event (it drops
// alerts and carries a name change without the new name), and a screen reader speaks a shown
// notification, the same text again too, and without its role when it sits in a status bar.
// The reader asks for the name only when it gets round to the event, which can be after the next
// messages on a busy machine; so the messages take turns among several notifications, and each
// keeps its text until its turn comes again. Nothing is drawn and nothing takes the mouse or the
// focus.
class Announcer : public QWidget {
    Q_OBJECT

public:
    explicit Announcer(QWidget* parent);

    // Tells a screen reader `text`, cutting short what it was saying. Does nothing while no
    // screen reader listens.
    void announce(const QString& text);
    // The last message, or empty.
    QString lastMessage() const;
    // The object whose showing carried the last message.
    QWidget* notice() const;

    // Messages that may wait for a screen reader at the same time.
    static constexpr std::size_t Turns = 16;

signals:
    // Every message, whether or not a screen reader listens.
    void announced(const QString& text);

private:
    std::array<AnnouncerNotice*, Turns> notices_{};
    std::size_t last_ = 0;
    QString lastMessage_;
};

class AnnouncerNotice : public QWidget {
    Q_OBJECT

public:
    explicit AnnouncerNotice(QWidget* parent);
    QString message;
};
