#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

// A sound held in memory as float samples in -1..1, mono or interleaved stereo. The
// game makes its clips in code at start-up; share them as
// std::shared_ptr<const AudioClip>.
class AudioClip {
public:
    // `sampleRate` in Hz (values below 1 become 44100), `channels` 1 or 2 (others become
    // 1). Non-finite samples become 0 and the rest are limited to -1..1; a trailing
    // partial frame of a stereo clip is dropped.
    AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);

    static std::shared_ptr<const AudioClip> make(std::string name, int sampleRate, int channels,
                                                 std::vector<float> samples) {
        return std::make_shared<const AudioClip>(std::move(name), sampleRate, channels, std::move(samples));
    }

    const std::string& name() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    size_t frames() const { return samples_.size() / size_t(channels_); }
    float length() const { return float(frames()) / float(sampleRate_); }  // seconds
    const std::vector<float>& samples() const { return samples_; }

    // The sample of `channel` at fractional frame `position` (linear between frames;
    // with `loop` the last frame leads back into the first, otherwise into silence).
    float sampleAt(double position, int channel, bool loop) const;

private:
    std::string name_;
    int sampleRate_;
    int channels_;
    std::vector<float> samples_;
};

}  // namespace engine
