#pragma once

#include <memory>
#include <vector>

namespace engine {
class AudioClip;
}

namespace content {

// The game's sounds, synthesized on the first call of get() (we ship no sound files).
// All are mono at kSampleRate. The looping ones (engine tone, boost, skid and the two
// tyre surfaces) end where they begin, so they loop without a click; the engine tone is
// pitched by the vehicle (AudioSource::setPitch) to follow its RPM.
class GameSounds {
public:
    using Clip = std::shared_ptr<const engine::AudioClip>;
    static constexpr int kSampleRate = 44100;

    static const GameSounds& get();

    Clip engineTone;  // looping, idle-ish rumble of a small petrol engine
    Clip boost;       // looping hiss and whine of the boost
    Clip horn;        // one blast, 0.8 s
    Clip skid;        // looping tyre squeal
    Clip tyreRoad;    // looping rolling noise on asphalt
    Clip tyreGrass;   // looping rolling noise on grass and dirt
    std::vector<Clip> footsteps;  // four different steps, 0.2 s each
    Clip doorOpen;
    Clip doorClose;
    Clip crash;
    Clip cry;         // the thrown-out driver's shout

    std::vector<Clip> all() const;

private:
    GameSounds();
};

}  // namespace content
