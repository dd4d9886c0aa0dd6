// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in FluidSynth synthesizer that stands for the default MIDI output on Linux.
#include "tone/FluidSynthPort.h"

#include "tone/AlsaOutput.h"
#include "tone/LibrarySymbol.h"
#include "tone/PulseOutput.h"
#include "tone/ToneMessages.h"

#include <dlfcn.h>
#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// libfluidsynth is opened when sound is first wanted rather than linked: it brings some forty
// libraries of its own, which would slow every start and grow the process with sound off too.
struct FluidLibrary {
    decltype(&::new_fluid_settings) new_fluid_settings = nullptr;
    decltype(&::delete_fluid_settings) delete_fluid_settings = nullptr;
    decltype(&::fluid_settings_setint) fluid_settings_setint = nullptr;
    decltype(&::fluid_settings_setstr) fluid_settings_setstr = nullptr;
    decltype(&::fluid_settings_dupstr) fluid_settings_dupstr = nullptr;
    decltype(&::fluid_settings_getint) fluid_settings_getint = nullptr;
    decltype(&::fluid_settings_setnum) fluid_settings_setnum = nullptr;
    decltype(&::fluid_free) fluid_free = nullptr;
    decltype(&::new_fluid_synth) new_fluid_synth = nullptr;
    decltype(&::delete_fluid_synth) delete_fluid_synth = nullptr;
    decltype(&::fluid_synth_sfload) fluid_synth_sfload = nullptr;
    decltype(&::fluid_synth_program_change) fluid_synth_program_change = nullptr;
    decltype(&::fluid_synth_noteon) fluid_synth_noteon = nullptr;
    decltype(&::fluid_synth_cc) fluid_synth_cc = nullptr;
    decltype(&::fluid_synth_write_float) fluid_synth_write_float = nullptr;
    decltype(&::fluid_synth_get_active_voice_count) fluid_synth_get_active_voice_count = nullptr;
    decltype(&::fluid_set_log_function) fluid_set_log_function = nullptr;
    bool loaded = false;
};

const FluidLibrary& fluid() {
    static const FluidLibrary library = [] {
        FluidLibrary f;
        void* synth = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_LOCAL);
        f.loaded = synth != nullptr;
        f.loaded = bindSymbol(synth, "new_fluid_settings", f.new_fluid_settings) && f.loaded;
        f.loaded = bindSymbol(synth, "delete_fluid_settings", f.delete_fluid_settings) && f.loaded;
        f.loaded = bindSymbol(synth, "fluid_settings_setint", f.fluid_settings_setint) && f.loaded;
        f.loaded = bindSymbol(synth, "fluid_settings_setstr", f.fluid_settings_setstr) && f.loaded;
        f.loaded = bindSymbol(synth, "fluid_settings_dupstr", f.fluid_settings_dupstr) && f.loaded;
        f.loaded = bindSymbol(synth, "fluid_settings_getint", f.fluid_settings_getint) && f.loaded;
        f.loaded = bindSymbol(synth, "fluid_settings_setnum", f.fluid_settings_setnum) && f.loaded;
        f.loaded = bindSymbol(synth, "fluid_free", f.fluid_free) && f.loaded;
        f.loaded = bindSymbol(synth, "new_fluid_synth", f.new_fluid_synth) && f.loaded;
        f.loaded = bindSymbol(synth, "delete_fluid_synth", f.delete_fluid_synth) && f.loaded;
        f.loaded = bindSymbol(synth, "fluid_synth_sfload", f.fluid_synth_sfload) && f.loaded;
        f.loaded = bindSymbol(synth, "fluid_synth_program_change", f.fluid_synth_program_change) &&
                   f.loaded;
        f.loaded = bindSymbol(synth, "fluid_synth_noteon", f.fluid_synth_noteon) && f.loaded;
        f.loaded = bindSymbol(synth, "fluid_synth_cc", f.fluid_synth_cc) && f.loaded;
        f.loaded =
            bindSymbol(synth, "fluid_synth_write_float", f.fluid_synth_write_float) && f.loaded;
        f.loaded =
            bindSymbol(synth, "fluid_set_log_function", f.fluid_set_log_function) && f.loaded;
        f.loaded = bindSymbol(synth, "fluid_synth_get_active_voice_count",
                              f.fluid_synth_get_active_voice_count) &&
                   f.loaded;
        return f;
    }();
    return library;
}

// The synthesizer's and the stream's rate.
constexpr double SampleRate = 44100;
// The game sounds one tone at a time.
constexpr int Polyphony = 16;
// A channel that never sounds keeps the instrument selected, so that its samples are read once,
// on the loading thread, and not again with every program change on channel 1.
constexpr int HoldingChannel = 1;
// An output that has rendered nothing for this long when a tone is sent has stalled.
constexpr std::chrono::milliseconds StallLimit{2000};

std::int64_t steadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How long open() may block the interface in all. The sound server answers in 4 to 13 ms;
// PipeWire's readies a new stream 15 to 40 ms later still, so a stream being set up when the
// time is over counts as open, and a later failure of it is a loss.
constexpr std::chrono::milliseconds OpenBudget{45};

constexpr std::array<const char*, 2> DebianDefaultSoundFonts{
    "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf2/default-GM.sf2",
};

// The game is a windowed program: FluidSynth, which would report on the console, keeps its
// messages to itself.
void silenceLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!fluid().loaded)
            return;
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid().fluid_set_log_function(level, nullptr, nullptr);
    });
}

bool isReadableFile(const std::string& path) {
    if (path.empty())
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

struct SettingsDeleter {
    void operator()(fluid_settings_t* settings) const { fluid().delete_fluid_settings(settings); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* synth) const { fluid().delete_fluid_synth(synth); }
};
using Settings = std::unique_ptr<fluid_settings_t, SettingsDeleter>;
using Synth = std::unique_ptr<fluid_synth_t, SynthDeleter>;

} // namespace

std::unique_ptr<MidiPort> makeSystemMidiPort(const std::string& title) {
    FluidSynthPort::Options options;
    options.outputs = FluidSynthPort::systemOutputs(title);
    return std::make_unique<FluidSynthPort>(std::move(options));
}

std::vector<std::shared_ptr<AudioOutput>> FluidSynthPort::systemOutputs(const std::string& title) {
    return {std::make_shared<PulseOutput>(title), std::make_shared<AlsaOutput>()};
}

struct FluidSynthPort::Fluid {
    Settings settings; // kept for the life of the port: the synthesizer reads it
    Synth synth;
};

namespace {

void applyTo(fluid_synth_t* synth, std::uint32_t message) {
    const unsigned status = message & 0xFF;
    const int first = static_cast<int>(message >> 8 & 0x7F);
    const int second = static_cast<int>(message >> 16 & 0x7F);
    constexpr int Channel = 0; // channel 1
    if ((status & 0x0F) != Channel)
        return;
    switch (status & 0xF0) {
    case 0xC0:
        fluid().fluid_synth_program_change(synth, Channel, first);
        break;
    case 0x90:
        fluid().fluid_synth_noteon(synth, Channel, first, second);
        break;
    case 0xB0:
        fluid().fluid_synth_cc(synth, Channel, first, second);
        break;
    default:
        break;
    }
}

} // namespace

FluidSynthPort::FluidSynthPort(Options options)
    : options_(std::move(options)), fluid_(std::make_unique<Fluid>()) {}

bool FluidSynthPort::prepare() {
    if (fluid_->settings)
        return true;
    silenceLibraries();
    if (!fluid().loaded)
        return false; // without the library the port never plays
    fluid_->settings.reset(fluid().new_fluid_settings());
    fluid_settings_t* settings = fluid_->settings.get();
    if (!settings)
        return false;
    fluid().fluid_settings_setnum(settings, "synth.sample-rate", SampleRate);
    // A silenced pad must be silent at once: no reverb or chorus tail.
    fluid().fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid().fluid_settings_setint(settings, "synth.chorus.active", 0);
    // Only the samples of the instrument chosen are read, not the whole SoundFont; channels
    // start without an instrument (see load()).
    fluid().fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid().fluid_settings_setint(settings, "synth.lock-memory", 0);
    fluid().fluid_settings_setint(settings, "synth.polyphony", Polyphony);
    return true;
}

FluidSynthPort::~FluidSynthPort() {
    close();
}

std::string FluidSynthPort::defaultSoundFont() {
    // Debian's own first: finding it needs no library, so switching sound on does not wait for
    // libfluidsynth to open.
    for (const char* path : DebianDefaultSoundFonts)
        if (isReadableFile(path))
            return path;
    silenceLibraries();
    std::string configured;
    fluid_settings_t* settings = fluid().loaded ? fluid().new_fluid_settings() : nullptr;
    if (settings) {
        char* value = nullptr;
        if (fluid().fluid_settings_dupstr(settings, "synth.default-soundfont", &value) ==
                FLUID_OK &&
            value) {
            configured = value;
            fluid().fluid_free(value);
        }
        fluid().delete_fluid_settings(settings);
    }
    return isReadableFile(configured) ? configured : std::string();
}

bool FluidSynthPort::open() {
    const auto deadline = std::chrono::steady_clock::now() + OpenBudget;
    close();
    const std::string soundFont =
        options_.soundFont.empty() ? defaultSoundFont() : options_.soundFont;
    if (!isReadableFile(soundFont))
        return false;
    failureReported_ = false;
    silenced_ = true;
    AudioOutput::Stream stream;
    stream.rate = static_cast<int>(sampleRate());
    stream.render = [this](float* out, int frames) { return render(out, frames); };
    stream.lost = [this] { reportFailure(); };
    stream.realtime = options_.realtimePriority;
    stream.restAfterFrames = options_.restAfterFrames;
    AudioOutput* opened = nullptr;
    for (const std::shared_ptr<AudioOutput>& output : options_.outputs) {
        if (output && output->open(stream, deadline)) {
            opened = output.get();
            break;
        }
    }
    if (!opened)
        return false;
    {
        std::lock_guard lock(mutex_);
        output_ = opened;
        state_ = State::Loading;
    }
    // libfluidsynth opens here too, off the interface thread.
    loader_ = std::thread([this, soundFont] {
        const bool loaded = prepare() && load(soundFont);
        {
            std::lock_guard lock(mutex_);
            if (loaded) {
                for (std::uint32_t message : pending_)
                    applyTo(fluid_->synth.get(), message);
                // The output renders the synthesizer from here on.
                lastBlock_ = steadyMilliseconds();
                playing_ = fluid_->synth.get();
                state_ = State::Ready;
            } else {
                state_ = State::Failed;
            }
            pending_.clear();
        }
        settled_.notify_all();
        if (!loaded)
            reportFailure();
    });
    return true;
}

bool FluidSynthPort::render(float* out, int frames) {
    if (void* synth = takeMessages()) {
        auto* fluidSynth = static_cast<fluid_synth_t*>(synth);
        fluid().fluid_synth_write_float(fluidSynth, frames, out, 0, 2, out, 1, 2);
        // A voice still sounding its release keeps the output busy.
        return fluid().fluid_synth_get_active_voice_count(fluidSynth) == 0;
    }
    std::fill(out, out + 2 * frames, 0.0f);
    // While the SoundFont loads, a tone sent meanwhile waits to be played.
    return false;
}

void FluidSynthPort::reportFailure() {
    if (failureReported_.exchange(true))
        return;
    std::function<void()> handler;
    {
        std::lock_guard lock(handlerMutex_);
        handler = failureHandler_;
    }
    if (handler)
        handler();
}

bool FluidSynthPort::load(const std::string& soundFont) {
    fluid_settings_t* settings = fluid_->settings.get();
    Synth synth(fluid().new_fluid_synth(settings));
    if (!synth)
        return false;
    // Without resetting the presets no channel selects an instrument yet, so loading reads only
    // the SoundFont's directory; selecting the instrument reads its samples, here rather than
    // with the first tone.
    if (fluid().fluid_synth_sfload(synth.get(), soundFont.c_str(), 0) == FLUID_FAILED)
        return false;
    if (fluid().fluid_synth_program_change(synth.get(), HoldingChannel, Tone::SawtoothLead) !=
        FLUID_OK)
        return false;
    std::lock_guard lock(mutex_);
    fluid_->synth = std::move(synth);
    return true;
}
void FluidSynthPort::send(std::uint32_t message) {
    // Silence for a synthesizer already silent changes nothing and is not passed on: a resting
    // output empties no queue, and a held F2 sends four of them with every repeat.
    const bool sounds = Tone::sounds(message);
    if (Tone::silences(message)) {
        if (silenced_)
            return;
        silenced_ = true;
    } else if (sounds) {
        silenced_ = false;
    }
    // While the output plays, only its thread touches the synthesizer: the message goes through
    // a queue that it empties before each block. The interface thread never holds a lock that
    // the output thread waits for, so a busy machine that stalls the interface cannot stall the
    // sound.
    bool playing = false;
    AudioOutput* output = nullptr;
    {
        std::lock_guard lock(mutex_);
        output = output_;
        if (state_ == State::Ready) {
            playing = true;
            if (!queue_.push(message))
                ++lostMessages_;
        } else if (state_ == State::Loading) {
            pending_.push_back(message);
        }
    }
    // A full queue is itself a sign of an output that has stopped taking sound: the tone is
    // checked for a stall all the same.
    if (!playing || !sounds)
        return;
    // A resting output plays again for the tone. It has asked for nothing while it rested, so
    // the time without requests counts from here.
    if (output && output->wake())
        lastBlock_ = steadyMilliseconds();
    // A tone that nothing will render: the output is there but has stopped asking for sound
    // (a sound server that no longer asks). The device is given up rather than left open and
    // silent.
    if (steadyMilliseconds() - lastBlock_.load() > StallLimit.count())
        reportFailure();
}

void* FluidSynthPort::takeMessages() {
    void* playing = playing_.load();
    if (playing) {
        lastBlock_ = steadyMilliseconds();
        std::uint32_t message = 0;
        while (queue_.pop(message))
            applyTo(static_cast<fluid_synth_t*>(playing), message);
    }
    return playing;
}

void FluidSynthPort::close() {
    // The output stops first, so that nothing renders the synthesizer as it goes. The lock is
    // not held meanwhile: the output's thread may be reporting a loss.
    AudioOutput* output = nullptr;
    {
        std::lock_guard lock(mutex_);
        output = output_;
    }
    if (output)
        output->close();
    // A load under way cannot be cut short; it is waited for and then undone.
    if (loader_.joinable())
        loader_.join();
    playing_ = nullptr;
    Synth synth;
    {
        std::lock_guard lock(mutex_);
        synth = std::move(fluid_->synth);
        pending_.clear();
        queue_.clear();
        state_ = State::Closed;
        output_ = nullptr;
    }
    synth.reset();
}

void FluidSynthPort::setFailureHandler(std::function<void()> handler) {
    std::lock_guard lock(handlerMutex_);
    failureHandler_ = std::move(handler);
}

bool FluidSynthPort::ready() const {
    std::lock_guard lock(mutex_);
    return state_ == State::Ready;
}

void FluidSynthPort::waitUntilSettled() const {
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [this] { return state_ != State::Loading; });
}

double FluidSynthPort::sampleRate() const {
    return SampleRate;
}

AudioOutput* FluidSynthPort::output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

int FluidSynthPort::lostMessages() const {
    return lostMessages_.load();
}
