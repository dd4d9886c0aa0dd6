// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A main window whose MIDI output is the built-in synthesizer, made with the test's options and
// kept at hand, so that a test can look into the port the game opens.
#pragma once

#include "app/Title.h"
#include "support/TestSupport.h"
#include "tone/FluidSynthPort.h"

#include <memory>

struct FluidSynthGame {
    FluidSynthPort* port = nullptr; // set once the game has opened its tone output
    std::unique_ptr<tMainForm> form;

    // Without outputs of the test's own, the game's.
    explicit FluidSynthGame(FluidSynthPort::Options options = {}) {
        if (options.outputs.empty())
            options.outputs = FluidSynthPort::systemOutputs(ApplicationTitle);
        MainFormDevices devices = TestSupport::silentDevices();
        devices.midiPort = [this, options] {
            auto device = std::make_unique<FluidSynthPort>(options);
            port = device.get();
            return device;
        };
        form = TestSupport::makeForm(std::move(devices));
    }
};
