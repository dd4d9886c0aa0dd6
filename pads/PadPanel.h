// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A pad: a bevelled coloured panel with a one-character caption that reports presses and releases.
#pragma once

#include <QColor>
#include <QWidget>

class PadPanel : public QWidget {
    Q_OBJECT

public:
    PadPanel(int tag, QWidget* parent);

    int Tag() const { return tag_; }

    QColor color() const { return color_; }
    void setColor(QColor color);
    bool lowered() const { return lowered_; }
    void setLowered(bool lowered);
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

    static constexpr int BevelWidth = 2;

signals:
    // Any mouse button pressed on this pad.
    void mouseDown(PadPanel* pad, Qt::MouseButton button);
    // A button released over this pad, or the left button released anywhere after it was
    // pressed here.
    void mouseUp(PadPanel* pad);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int tag_;
    QColor color_;
    bool lowered_ = false;
    QString caption_;
};
