// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A pad: a bevelled coloured panel with a one-character caption, shown to screen readers as a
// button.
#pragma once

#include <QColor>
#include <QWidget>

class PadPanel : public QWidget {
    Q_OBJECT

public:
    PadPanel(int tag, QWidget* parent);

    int Tag() const { return tag_; }

    void setColor(QColor color);
    bool lowered() const { return lowered_; }
    void setLowered(bool lowered);
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

    static constexpr int BevelWidth = 2;

    // The mouse reaches a pad through the main window, which applies the capture rule
    // (MouseCapture); the pad itself takes no mouse events.

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int tag_;
    QColor color_;
    bool lowered_ = false;
    QString caption_;
};
