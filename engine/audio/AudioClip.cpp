/*
 * Puts samples in order once, on construction, so that sampleAt() only has to check the position
 * before interpolating.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

namespace engine {

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : name_(std::move(name)),
      sampleRate_(sampleRate >= 1 ? sampleRate : 44100),
      channels_(channels == 2 ? 2 : 1),
      samples_(std::move(samples)) {
    // Five stereo samples become four, so each frame holds both channels.
    samples_.resize(samples_.size() - samples_.size() % size_t(channels_));
    for (float& s : samples_) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
}

float AudioClip::sampleAt(double position, int channel, bool loop) const {
    const size_t n = frames();
    // Negated to turn NaN away as well, before the cast to an index.
    if (n == 0 || !(position >= 0)) return 0;
    const size_t i = size_t(position);
    if (i >= n) return 0;
    const float f = float(position - double(i));
    const size_t c = size_t(std::clamp(channel, 0, channels_ - 1));
    const float a = samples_[i * size_t(channels_) + c];
    // With 4 frames, position 3.5 mixes frame 3 with frame 0 when looping, otherwise with silence.
    const size_t j = i + 1 < n ? i + 1 : (loop ? 0 : n);
    const float b = j < n ? samples_[j * size_t(channels_) + c] : 0.0f;
    return a + (b - a) * f;
}

}  // namespace engine
