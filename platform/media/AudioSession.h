#pragma once

#include "foundation/Error.h"

#include <expected>
#include <memory>
#include <mutex>
#include <optional>

namespace media {

// The app's audio session. There is no sound system behind it: the category, mode, options and activation are
// recorded, so that tests can read what callers asked for. Thread-safe.
class AudioSession {
public:
    enum class Category { ambient, soloAmbient, playback, record, playAndRecord, multiRoute };
    enum class Mode { default_, voiceChat, videoRecording, measurement, moviePlayback, videoChat, spokenAudio };
    // Option bits, valued as the platform values them.
    enum CategoryOptions : unsigned {
        none = 0,
        mixWithOthers = 0x1,
        duckOthers = 0x2,
        allowBluetooth = 0x4,
        defaultToSpeaker = 0x8,
        interruptSpokenAudioAndMixWithOthers = 0x11,
        allowBluetoothA2DP = 0x20,
        allowAirPlay = 0x40,
    };

    static AudioSession& sharedInstance();

    Category category() const;
    Mode mode() const;
    unsigned categoryOptions() const;
    bool isActive() const;

    // Fail (changing nothing) while a simulated failure is set; callers may ignore the error.
    std::expected<void, fnd::Error> setCategory(Category category, Mode mode = Mode::default_,
                                                unsigned options = CategoryOptions::none);
    std::expected<void, fnd::Error> setActive(bool active);

    // Test hooks: the error every later call fails with (none: they succeed again); back to the initial state
    // (solo ambient, default mode, no options, inactive, no failure).
    void setSimulatedFailure(std::optional<fnd::Error> error);
    void reset();

private:
    AudioSession() = default;

    mutable std::mutex mutex_;
    Category category_ = Category::soloAmbient;
    Mode mode_ = Mode::default_;
    unsigned options_ = CategoryOptions::none;
    bool active_ = false;
    std::optional<fnd::Error> failure_;
};

} // namespace media
