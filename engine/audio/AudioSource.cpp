/*
 * Holds the playback state that the AudioSystem mixes: a main clip and overlapping one-shots.
 * Starting a sound wakes the mixer. Changes to the clip or play position leave the coast first,
 * because the mixer keeps the current position of a coasting source and main_ lags behind it.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"

namespace engine {

AudioSource::AudioSource() = default;
AudioSource::~AudioSource() = default;

void AudioSource::onEnable() {
    if (auto* s = world().system<AudioSystem>()) s->add(*this);
}

void AudioSource::onDisable() {
    // Must come before remove(): leaving the coast still needs the mixer that holds the source.
    stop();
    if (auto* s = world().system<AudioSystem>()) s->remove(*this);
}

void AudioSource::setClip(std::shared_ptr<const AudioClip> clip) {
    if (clip == clip_) return;
    leaveCoast();
    clip_ = std::move(clip);
    playing_ = false;
    main_ = {};
}

void AudioSource::play() {
    if (!clip_) return;
    // Settled before main_ is replaced, or the old position would come back into the new playback.
    leaveCoast();
    main_ = {};
    main_.clip = clip_;
    playing_ = true;
    wake();
}

void AudioSource::wake() {
    // A source already due a visit needs no second wake, and one without a mixer just keeps its
    // state.
    if (system_ != nullptr && !visited_) system_->wake(*this);
}

void AudioSource::leaveCoast() {
    if (coasting_) system_->settle(*this);
}

void AudioSource::stop() {
    leaveCoast();
    playing_ = false;
    main_.position = 0;
    oneShots_.clear();
}

void AudioSource::playOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
    if (!clip || !isActiveAndEnabled()) return;
    Playback p;
    p.clip = std::move(clip);
    // A non-finite scale counts as full volume; the sound is not dropped.
    p.volumeScale = std::isfinite(volumeScale) ? std::clamp(volumeScale, 0.0f, 1.0f) : 1.0f;
    leaveCoast();
    oneShots_.push_back(std::move(p));
    wake();
}

float AudioSource::time() const {
    const double position = coasting_ ? system_->coastPosition(*this) : main_.position;
    return clip_ ? float(position / double(clip_->sampleRate())) : 0.0f;
}

void AudioSource::setTime(float seconds) {
    if (!clip_ || !std::isfinite(seconds)) return;
    leaveCoast();
    // The end itself is allowed: frames() is one past the last frame, where sampleAt() gives
    // silence.
    main_.position = std::clamp(double(seconds) * clip_->sampleRate(), 0.0, double(clip_->frames()));
}

void AudioSource::setSpatialBlend(float blend) {
    if (std::isfinite(blend)) spatialBlend_ = std::clamp(blend, 0.0f, 1.0f);
}

void AudioSource::setMinDistance(float metres) {
    if (std::isfinite(metres) && metres > 0) {
        minDistance_ = metres;
        // The distance set last wins and pushes the other: a minimum of 600 against a maximum of
        // 500 raises the maximum to about 600.6.
        maxDistance_ = std::max(maxDistance_, minDistance_ * 1.001f);
    }
}

void AudioSource::setMaxDistance(float metres) {
    if (std::isfinite(metres) && metres > 0) {
        maxDistance_ = metres;
        minDistance_ = std::min(minDistance_, maxDistance_ / 1.001f);
    }
}

void AudioSource::setCustomRolloffCurve(std::vector<RolloffKey> keys) {
    std::erase_if(keys, [](const RolloffKey& k) { return !std::isfinite(k.distance) || !std::isfinite(k.gain); });
    for (auto& k : keys) {
        k.distance = std::clamp(k.distance, 0.0f, 1.0f);
        k.gain = std::clamp(k.gain, 0.0f, 1.0f);
    }
    // Stable, so keys at one distance keep their given order and form a step: with gains 1 then 0
    // at 0.5, x = 0.5 gets 1 and anything beyond starts from 0.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const RolloffKey& a, const RolloffKey& b) { return a.distance < b.distance; });
    curve_ = std::move(keys);
}

void AudioSource::setDopplerLevel(float level) {
    if (std::isfinite(level)) doppler_ = std::clamp(level, 0.0f, 5.0f);
}

float AudioSource::attenuation(float distance) const {
    // An infinite or NaN distance is treated as being at the listener, not as far away.
    if (!std::isfinite(distance) || distance < 0) distance = 0;
    switch (rolloff_) {
        case AudioRolloffMode::Logarithmic:
            // With distances 1 and 500, a source 2 m away gets 0.5, and from 500 m on it stays at
            // 0.002.
            return minDistance_ / std::clamp(distance, minDistance_, maxDistance_);
        case AudioRolloffMode::Linear:
            if (distance <= minDistance_) return 1;
            if (distance >= maxDistance_) return 0;
            return 1 - (distance - minDistance_) / (maxDistance_ - minDistance_);
        case AudioRolloffMode::Custom: {
            const float x = std::clamp(distance / maxDistance_, 0.0f, 1.0f);
            if (curve_.empty()) return 1 - x;
            if (x <= curve_.front().distance) return curve_.front().gain;
            for (size_t i = 1; i < curve_.size(); ++i) {
                if (x <= curve_[i].distance) {
                    const RolloffKey& a = curve_[i - 1];
                    const RolloffKey& b = curve_[i];
                    const float span = b.distance - a.distance;
                    // Between keys (0, 1) and (0.5, 0.2), x = 0.25 is halfway and gives 0.6.
                    return span > 0 ? a.gain + (b.gain - a.gain) * (x - a.distance) / span : b.gain;
                }
            }
            return curve_.back().gain;
        }
    }
    return 1;
}

}  // namespace engine
