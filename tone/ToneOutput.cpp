// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tone output's share of tMainForm: opening and closing the device and sounding the pads.
#include "app/MainForm.h"
#include "tone/MidiPort.h"
#include "tone/ToneMessages.h"

#include <QAction>
#include <QMetaObject>

void tMainForm::OpenTone() {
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
    mSound->setChecked(MidiOut != nullptr);
    mSoundDif->setEnabled(MidiOut != nullptr);
}

void tMainForm::CloseTone() {
    if (MidiOut)
        MidiOut->close();
    MidiOut = nullptr;
    mSound->setChecked(false);
    mSoundDif->setEnabled(false);
}

void tMainForm::PlayTone(PadIndex pad) {
    if (!MidiOut || pad < 0 || pad > PadCount)
        return;
    if (pad == 0) {
        MidiOut->send(Tone::Silence);
        return;
    }
    MidiOut->send(Tone::Instrument);
    const std::uint8_t key = mSoundDif->isChecked() ? Tone::PadKeys[static_cast<std::size_t>(pad)]
                                                    : Tone::SinglePitchKey;
    MidiOut->send(Tone::noteOn(key));
}
