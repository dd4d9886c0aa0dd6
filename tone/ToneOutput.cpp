// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tone output's share of tMainForm: opening and closing the device and sounding the pads.
#include "app/MainForm.h"
#include "tone/MidiPort.h"
#include "tone/ToneMessages.h"

#include <QAction>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

namespace {

// Calls `then` once control is back in the event loop after the window's first paint, that is
// after its first frame was flushed to the display.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget* window, std::function<void()> then)
        : QObject(window), then_(std::move(then)) {
        window->installEventFilter(this);
        for (QWidget* child : window->findChildren<QWidget*>())
            child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, this, [this] {
                then_();
                deleteLater();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> then_;
    bool seen_ = false;
};

} // namespace

void tMainForm::OpenTone() {
    // At start-up the device opens just after the first frame. Until then the check marks stay
    // as stored, so a close meanwhile saves "Sound" as it was; switching sound off cancels.
    if (devices_.openToneAfterFirstFrame && !shown_) {
        if (!tonePending_) {
            tonePending_ = true;
            new FirstFrameWatch(this, [this] {
                if (!tonePending_)
                    return;
                tonePending_ = false;
                OpenTone();
            });
        }
        return;
    }
    tonePending_ = false;
    // The device object is made once and opened again each time sound is switched on.
    if (!midiDevice_ && devices_.midiPort)
        midiDevice_ = devices_.midiPort();
    MidiOut = nullptr;
    if (midiDevice_) {
        // A device still loading may find later that it cannot play. Its report comes from
        // another thread and only counts while this opening is the current one.
        const std::uint64_t session = ++toneSession_;
        midiDevice_->setFailureHandler([this, session] {
            QMetaObject::invokeMethod(
                this,
                [this, session] {
                    if (MidiOut && toneSession_ == session)
                        CloseTone();
                },
                Qt::QueuedConnection);
        });
        if (midiDevice_->open())
            MidiOut = midiDevice_.get();
    }
    showSoundState(MidiOut != nullptr);
}

void tMainForm::CloseTone() {
    tonePending_ = false;
    if (MidiOut)
        MidiOut->close();
    MidiOut = nullptr;
    showSoundState(false);
}

void tMainForm::PlayTone(PadIndex pad) {
    if (!MidiOut || pad < 0 || pad > PadCount)
        return;
    if (pad == 0) {
        MidiOut->send(Tone::Silence);
        return;
    }
    MidiOut->send(Tone::InstrumentChange);
    const std::uint8_t key = mSoundDif->isChecked() ? Tone::PadNotes[static_cast<std::size_t>(pad)]
                                                    : Tone::SinglePitchKey;
    MidiOut->send(Tone::noteOn(key));
}
