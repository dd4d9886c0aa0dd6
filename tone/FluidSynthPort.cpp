// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in FluidSynth synthesizer that stands for the default MIDI output on Linux.
#include "tone/FluidSynthPort.h"
#include "tone/LibrarySymbol.h"
#include "tone/ToneMessages.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <dlfcn.h>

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
    decltype(&::new_fluid_audio_driver2) new_fluid_audio_driver2 = nullptr;
    decltype(&::delete_fluid_audio_driver) delete_fluid_audio_driver = nullptr;
    decltype(&::fluid_synth_program_change) fluid_synth_program_change = nullptr;
    decltype(&::fluid_synth_noteon) fluid_synth_noteon = nullptr;
    decltype(&::fluid_synth_cc) fluid_synth_cc = nullptr;
    decltype(&::fluid_synth_write_float) fluid_synth_write_float = nullptr;
    decltype(&::fluid_synth_get_active_voice_count) fluid_synth_get_active_voice_count = nullptr;
    decltype(&::fluid_set_log_function) fluid_set_log_function = nullptr;
    // ALSA comes with libfluidsynth; its error printer is quietened when it is there.
    decltype(&::snd_lib_error_set_handler) snd_lib_error_set_handler = nullptr;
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
        f.loaded =
            bindSymbol(synth, "new_fluid_audio_driver2", f.new_fluid_audio_driver2) && f.loaded;
        f.loaded =
            bindSymbol(synth, "delete_fluid_audio_driver", f.delete_fluid_audio_driver) && f.loaded;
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
        bindSymbol(dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL), "snd_lib_error_set_handler",
                   f.snd_lib_error_set_handler);
        return f;
    }();
    return library;
}

// The ALSA fallback's buffering: 2 × 256 frames are 11.6 ms at 44.1 kHz.
constexpr int PeriodSize = 256;
constexpr int Periods = 2;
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
// The server is given this long to answer even when opening libpulse for the first time took
// most of the budget: without an answer the fallback output would be tried.
constexpr std::chrono::milliseconds ServerAnswer{20};

constexpr std::array<const char*, 2> DebianDefaultSoundFonts{
    "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf2/default-GM.sf2",
};

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// The game is a windowed program: FluidSynth and ALSA, which would report on the console, keep
// their messages to themselves.
void silenceLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!fluid().loaded)
            return;
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid().fluid_set_log_function(level, nullptr, nullptr);
        if (fluid().snd_lib_error_set_handler)
            fluid().snd_lib_error_set_handler(&quietAlsa);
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
struct DriverDeleter {
    void operator()(fluid_audio_driver_t* driver) const {
        fluid().delete_fluid_audio_driver(driver);
    }
};
using Settings = std::unique_ptr<fluid_settings_t, SettingsDeleter>;
using Synth = std::unique_ptr<fluid_synth_t, SynthDeleter>;
using Driver = std::unique_ptr<fluid_audio_driver_t, DriverDeleter>;

} // namespace

std::unique_ptr<MidiPort> makeSystemMidiPort() {
    return std::make_unique<FluidSynthPort>();
}

struct FluidSynthPort::Fluid {
    Settings settings; // kept for the life of the port: the synthesizer and driver read it
    Synth synth;
    Driver alsa; // the ALSA output while it plays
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
    fluid().fluid_settings_setint(settings, "audio.period-size", PeriodSize);
    fluid().fluid_settings_setint(settings, "audio.periods", Periods);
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

PulseOutput::Buffering FluidSynthPort::defaultBuffering() {
    PulseOutput::Buffering buffering;
    // 20 ms with 5 ms requests left the server short of sound (underruns heard as clicks) a
    // few times in 1,000 tones even on a quiet machine; 30 ms with 7.5 ms requests did not, and
    // the server then holds at most about 22 ms of it.
    buffering.targetFrames = 1323;    // 30 ms at 44.1 kHz
    buffering.minRequestFrames = 331; // 7.5 ms
    buffering.prebufferFrames = -1;
    buffering.adjustLatency = true;
    // Longer than any quiet moment of a game in progress (a step's dark time is at most 0.5 s,
    // the pause before a round 1 s), so the stream rests while the game idles or the player
    // thinks, not between the tones of a sequence.
    buffering.restAfterFrames = 88200; // 2 s
    return buffering;
}

bool FluidSynthPort::open() {
    const auto deadline = std::chrono::steady_clock::now() + OpenBudget;
    close();
    const std::string soundFont =
        options_.soundFont.empty() ? defaultSoundFont() : options_.soundFont;
    if (!isReadableFile(soundFont))
        return false;
    failureReported_ = false;
    if (!options_.audio) {
        const bool loaded = prepare() && load(soundFont);
        std::lock_guard lock(mutex_);
        state_ = loaded ? State::Ready : State::Closed;
        return loaded;
    }
    if (!openOutput(deadline))
        return false;
    {
        std::lock_guard lock(mutex_);
        state_ = State::Loading;
    }
    // libfluidsynth opens here too, off the interface thread, unless the ALSA output opened it.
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

bool FluidSynthPort::openOutput(std::chrono::steady_clock::time_point deadline) {
    const int rate = static_cast<int>(sampleRate());
    for (Output output : options_.outputs) {
        bool opened = false;
        if (output == Output::Pulse) {
            opened = pulse_.open(
                rate, options_.buffering, options_.realtimePriority,
                [this](float* out, int frames) { return renderInterleaved(out, frames); },
                [this] { reportFailure(); }, deadline, ServerAnswer);
        } else if (output == Output::Alsa && prepare()) {
            fluid_settings_t* settings = fluid_->settings.get();
            fluid().fluid_settings_setint(settings, "audio.realtime-prio",
                                          options_.realtimePriority ? 60 : 0);
            if (fluid().fluid_settings_setstr(settings, "audio.driver", "alsa") == FLUID_OK) {
                const fluid_audio_func_t callback = [](void* self, int frames, int, float*[],
                                                       int outputs, float* out[]) {
                    auto* port = static_cast<FluidSynthPort*>(self);
                    if (outputs < 2)
                        return FLUID_OK;
                    port->renderPlanar(out[0], out[1], frames);
                    return FLUID_OK;
                };
                Driver driver(fluid().new_fluid_audio_driver2(settings, callback, this));
                std::lock_guard lock(mutex_);
                fluid_->alsa = std::move(driver);
                opened = fluid_->alsa != nullptr;
            }
        }
        if (opened) {
            std::lock_guard lock(mutex_);
            output_ = output;
            return true;
        }
    }
    return false;
}

bool FluidSynthPort::renderInterleaved(float* out, int frames) {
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
    if (!options_.audio) {
        std::lock_guard lock(mutex_);
        if (state_ == State::Ready)
            applyTo(fluid_->synth.get(), message);
        return;
    }
    // While the output plays, only its thread touches the synthesizer: the message goes through
    // a queue that it empties before each block. The interface thread never holds a lock that
    // the output thread waits for, so a busy machine that stalls the interface cannot stall the
    // sound.
    bool queued = false;
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::Ready) {
            queue_.push(message);
            queued = true;
        } else if (state_ == State::Loading) {
            pending_.push_back(message);
        }
    }
    if (!queued || (message & 0xF0) != 0x90)
        return;
    // A resting stream plays again for the tone. The server has asked for nothing while it
    // rested, so the time without requests counts from here.
    if (pulse_.wake())
        lastBlock_ = steadyMilliseconds();
    // A tone that nothing will render: the stream is there but the server has stopped asking
    // for sound. The device is given up rather than left open and silent.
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

void FluidSynthPort::renderPlanar(float* left, float* right, int frames) {
    if (void* synth = takeMessages()) {
        fluid().fluid_synth_write_float(static_cast<fluid_synth_t*>(synth), frames, left, 0, 1,
                                        right, 0, 1);
        return;
    }
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
}

void FluidSynthPort::close() {
    // The output stops first, so that nothing renders the synthesizer as it goes. The lock is
    // not held meanwhile: the output's thread may be reporting a loss.
    pulse_.close();
    Driver alsa;
    {
        std::lock_guard lock(mutex_);
        alsa = std::move(fluid_->alsa);
    }
    alsa.reset();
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
        output_ = Output::None;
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

bool FluidSynthPort::failed() const {
    std::lock_guard lock(mutex_);
    return state_ == State::Failed;
}

void FluidSynthPort::waitUntilSettled() const {
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [this] { return state_ != State::Loading; });
}

void FluidSynthPort::render(float* left, float* right, int frames) {
    std::lock_guard lock(mutex_);
    if (state_ == State::Ready && !options_.audio) {
        fluid().fluid_synth_write_float(fluid_->synth.get(), frames, left, 0, 1, right, 0, 1);
        return;
    }
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
}

double FluidSynthPort::sampleRate() const {
    return SampleRate;
}

double FluidSynthPort::bufferSeconds() const {
    const double rate = sampleRate();
    if (rate <= 0)
        return 0;
    if (output() == Output::Alsa)
        return PeriodSize * Periods / rate;
    return options_.buffering.targetFrames / rate;
}

FluidSynthPort::Output FluidSynthPort::output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

int FluidSynthPort::underflows() const {
    return pulse_.underflows();
}

bool FluidSynthPort::resting() const {
    return pulse_.resting();
}
