#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class AudioClip;
class AudioSystem;

// How a positional source fades with its distance from the listener.
enum class AudioRolloffMode {
    Logarithmic,  // minDistance / distance beyond minDistance, held from maxDistance on
    Linear,       // 1 up to minDistance, falling in a straight line to 0 at maxDistance
    Custom        // the custom curve over distance / maxDistance (0..1)
};

// A point of the custom roll-off curve: gain at a fraction of maxDistance.
struct RolloffKey {
    float distance;  // 0..1 of maxDistance
    float gain;      // 0..1
};

// Plays clips through the AudioSystem's mixer; it may be added and removed at any time,
// and disabling it (or its object) stops it.
// Heard by the scene's AudioListener: spatialBlend 0 is a flat (2D) sound, the same in
// both channels; 1 is placed at this object's position, fading with distance, panned
// by its direction from the listener (constant power: full in the near channel and
// silent in the far one at the listener's side, equal straight ahead) and shifted in
// pitch by the Doppler effect. Setters take bad values quietly: out-of-range values are
// limited as each field says, non-finite ones are ignored.
class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    // Assigning the clip the source already holds changes nothing (it does not restart);
    // another clip stops the current playback. Null leaves the source silent.
    void setClip(std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& clip() const { return clip_; }

    // 0..1, higher values are limited to 1
    void setVolume(float volume) {
        if (!std::isfinite(volume)) return;
        volume = std::clamp(volume, 0.0f, 1.0f);
        if (coasting_ && volume != volume_) leaveCoast();
        volume_ = volume;
    }
    float volume() const { return volume_; }
    // Playback rate, 0..10 (2 plays twice as fast, an octave up).
    void setPitch(float pitch) {
        if (!std::isfinite(pitch)) return;
        pitch = std::clamp(pitch, 0.0f, 10.0f);
        if (coasting_ && pitch != pitch_) leaveCoast();
        pitch_ = pitch;
    }
    float pitch() const { return pitch_; }
    void setMute(bool mute) {  // silent, but the play position still moves
        if (coasting_ && mute != mute_) leaveCoast();
        mute_ = mute;
    }
    bool mute() const { return mute_; }
    void setLoop(bool loop) {
        if (coasting_ && loop != loop_) leaveCoast();
        loop_ = loop;
    }
    bool loop() const { return loop_; }
    // Starts the clip from its beginning (restarts it when playing); without a clip
    // nothing happens.
    void play();
    // Stops the clip and every one-shot.
    void stop();
    // True while the clip or a one-shot sounds (or would, when muted).
    bool isPlaying() const { return playing_ || !oneShots_.empty(); }
    // Plays `clip` once on top of whatever plays, at volume() × volumeScale (limited to
    // 0..1); several may overlap. Null, and any clip while the source is disabled, is ignored.
    void playOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1);
    // Seconds into the clip, and moving the play position (limited to the clip).
    float time() const;
    void setTime(float seconds);

    void setSpatialBlend(float blend);  // 0 flat .. 1 positional
    float spatialBlend() const { return spatialBlend_; }
    void setMinDistance(float metres);  // > 0; full volume within it
    float minDistance() const { return minDistance_; }
    void setMaxDistance(float metres);  // > minDistance; see AudioRolloffMode
    float maxDistance() const { return maxDistance_; }
    void setRolloffMode(AudioRolloffMode mode) { rolloff_ = mode; }
    AudioRolloffMode rolloffMode() const { return rolloff_; }
    // Points sorted by distance; gains limited to 0..1. Empty means the default curve,
    // 1 at 0 falling in a straight line to 0 at maxDistance.
    void setCustomRolloffCurve(std::vector<RolloffKey> keys);
    const std::vector<RolloffKey>& customRolloffCurve() const { return curve_; }
    void setDopplerLevel(float level);  // 0..5: how much relative speed shifts the pitch
    float dopplerLevel() const { return doppler_; }

    // The distance fade alone (0..1) at `distance` metres, by the current roll-off.
    float attenuation(float distance) const;

    void onEnable() override;
    void onDisable() override;

private:
    friend class AudioSystem;
    struct Playback {
        std::shared_ptr<const AudioClip> clip;
        double position = 0;  // frames of the clip
        float volumeScale = 1;
        bool loop = false;
        float lastLeft = -1, lastRight = -1;  // gains of the previous block (-1: none yet)
    };

    std::shared_ptr<const AudioClip> clip_;
    Playback main_;
    bool playing_ = false;
    std::vector<Playback> oneShots_;
    float volume_ = 1;
    float pitch_ = 1;
    bool mute_ = false;
    bool loop_ = false;
    float spatialBlend_ = 0;
    float minDistance_ = 1;
    float maxDistance_ = 500;
    AudioRolloffMode rolloff_ = AudioRolloffMode::Logarithmic;
    std::vector<RolloffKey> curve_;
    float doppler_ = 1;
    // Kept by the mixer between blocks for the Doppler effect.
    Vec3 lastPosition_{0};
    bool hasLastPosition_ = false;
    // The mixer's bookkeeping: the mixer holding the source (null while it holds none), its
    // place among the mixer's sources (mixed in that order), whether the mixer visits it in
    // its next block (it plays, or may have started to) and whether the mixer follows its
    // object's moves (without, it visits the source in every block).
    AudioSystem* system_ = nullptr;
    uint64_t order_ = 0;
    bool visited_ = false;
    bool hosted_ = false;  // on its object's host (enabled on an active object)
    bool followed_ = false;
    // Muted and looping with its object and the listener still, its play position moves
    // on in the mixer's list of coasting sources (at coastIndex_), without a visit.
    bool coasting_ = false;
    size_t coastIndex_ = 0;
    void wake();        // tells the mixer it may play from now on
    void leaveCoast();  // back to the visited sources, its play position taken back
};

}  // namespace engine
