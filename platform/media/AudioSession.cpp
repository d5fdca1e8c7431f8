/*
 * Keeps the audio settings callers request in one process-wide object and hands them back through
 * the getters. The two setters first look at a stored error; while one is set they return it and
 * leave the settings as they were.
 */
#include "media/AudioSession.h"

namespace media {

AudioSession& AudioSession::sharedInstance() {
    static AudioSession session;
    return session;
}

AudioSession::Category AudioSession::category() const {
    std::lock_guard lock(mutex_);
    return category_;
}

AudioSession::Mode AudioSession::mode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}

unsigned AudioSession::categoryOptions() const {
    std::lock_guard lock(mutex_);
    return options_;
}

bool AudioSession::isActive() const {
    std::lock_guard lock(mutex_);
    return active_;
}

std::expected<void, fnd::Error> AudioSession::setCategory(Category category, Mode mode, unsigned options) {
    std::lock_guard lock(mutex_);
    if (failure_) {
        return std::unexpected(*failure_);
    }
    // All three change under one lock, but each getter locks separately, so category() followed by
    // mode() can straddle another caller's change.
    category_ = category;
    mode_ = mode;
    options_ = options;
    return {};
}

std::expected<void, fnd::Error> AudioSession::setActive(bool active) {
    std::lock_guard lock(mutex_);
    if (failure_) {
        return std::unexpected(*failure_);
    }
    active_ = active;
    return {};
}

void AudioSession::setSimulatedFailure(std::optional<fnd::Error> error) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error);
}

void AudioSession::reset() {
    std::lock_guard lock(mutex_);
    category_ = Category::soloAmbient;
    mode_ = Mode::default_;
    options_ = CategoryOptions::none;
    active_ = false;
    // The failure is not consulted here, so a reset works while one is set.
    failure_.reset();
}

} // namespace media
