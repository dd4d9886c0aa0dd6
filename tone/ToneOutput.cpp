// The tone output's share of tMainForm: opening and closing the device and sounding the pads.
#include "app/MainForm.h"
#include "tone/MidiPort.h"

// No device yet: the game is silent.
std::unique_ptr<MidiPort> makeSystemMidiPort() {
    return nullptr;
}

void tMainForm::OpenTone() {}
void tMainForm::CloseTone() {}
void tMainForm::PlayTone(PadIndex) {}
