#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/WorldSystem.h"

namespace engine {

class AudioListener;
class AudioSource;
class WavWriter;
class World;

struct AudioSettings {
    int sampleRate = 48000;    // Hz of the mix and of the device
    bool openDevice = true;    // false: mix silently without asking for a sound device
    float masterVolume = 1;    // 0..1
    float maxQueuedSeconds = 0.25f;  // s of mixed sound the device may fall behind before it is dropped
};

// The game's mixer. Each frame (render phase) it mixes exactly the game time the frame
// advanced, as 32-bit float stereo, from every playing AudioSource as heard by the
// AudioListener, and hands it to the sound device, to a WAV recording and to a tap.
// Mixing follows game time, never the device's clock, so a run with the same input
// gives the same sound whatever the machine.
// Sources that play are visited in every block; those that do not (a parked car's horn,
// doors, tyres) only when their object or an ancestor moves, to keep its position for the
// speed they are heard with once they start. The mixer reads positions without rebuilding
// the objects' world poses (a car's wheel sounds, moved with the car every frame, are
// read by nobody else).
//
// The device: SDL's default audio driver; when that fails, SDL's "dummy" driver; when
// that fails too, none. Play positions advance the same way in all three cases.
// Add it once: world.addSystem<AudioSystem>(world, settings).
class AudioSystem : public WorldSystem {
public:
    explicit AudioSystem(World& world, AudioSettings settings = {});
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    void sceneLoaded(Scene& scene) override;
    void sceneUnloading(Scene& scene) override;
    void render() override;

    const AudioSettings& settings() const { return settings_; }
    // Which device the sound goes to: "default", "dummy" or "none".
    const std::string& deviceKind() const { return deviceKind_; }

    // Writes every mixed block from now on to a 16-bit stereo WAV file at `path`
    // (replacing it). False, with a logged message, when the file cannot be written.
    bool startRecording(const std::string& path);
    // Finishes the file; also done on destruction. False when a recording was started and
    // its file could not be written completely (a write error stops it early and is
    // logged); true when it was, or when there was none.
    bool stopRecording();
    bool isRecording() const;

    // Called with each mixed block (interleaved stereo floats, frame count), for tests
    // and meters. Empty function removes it.
    using Tap = std::function<void(const float* samples, size_t frames)>;
    void setTap(Tap tap) { tap_ = std::move(tap); }

    // Frames mixed since the system started.
    uint64_t mixedFrames() const { return mixedFrames_; }
    size_t sourceCount() const { return sourceCount_; }

private:
    friend class AudioSource;
    friend class AudioListener;
    struct Device;

    struct Host;
    // A transform the mixer follows: a host's own or one of its ancestors'. A move of it
    // moves every host at or below it.
    struct Follow {
        Ref<Transform> transform;
        std::vector<Host*> hosts;
    };
    // An object carrying sources that play or may start, in the order they were added: the
    // enabled sources of active objects (they leave it, switched off, before their object
    // goes).
    struct Host {
        Transform* transform = nullptr;
        // Its own moves and those of all its ancestors reach moves_ (a transform takes a few
        // journals only): `chain` holds them, nearest first, as they were followed.
        bool followed = false;
        std::vector<Transform*> chain;
        uint64_t movedBlock = 0;  // the last block that found it moved
        std::vector<AudioSource*> sources;
    };

    void add(AudioSource& source);
    void remove(AudioSource& source);
    void add(AudioListener& listener);
    void remove(AudioListener& listener);
    // The source is visited from the next block on (until a block finds it silent).
    void wake(AudioSource& source);
    // A coasting source's play position, and its way back to the visited sources.
    double coastPosition(const AudioSource& source) const;
    void settle(AudioSource& source);
    // Lets go of every source and object (scene unloading, shutdown).
    void forgetSources();
    void host(AudioSource& source);
    void unhost(AudioSource& source);
    // Watches the host's transform and its ancestors; without a journal slot on one of
    // them, none, and its sources are visited in every block.
    void follow(Host& host);
    void unfollow(Host& host);
    // A host whose object or an ancestor got a new parent is followed along its new chain.
    void followAgain(Host& host);
    // Whether the host's transform and its ancestors are still those it is followed along.
    static bool stillChained(const Host& host);
    void mix(size_t frames, float seconds);

    World* world_;
    AudioSettings settings_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<WavWriter> recorder_;
    bool recordingFailed_ = false;  // the current or last recording lost samples
    std::string deviceKind_ = "none";
    size_t sourceCount_ = 0;
    uint64_t nextOrder_ = 1;
    // Looked up by the objects' transforms, never walked in an order that matters.
    std::unordered_map<const Transform*, std::unique_ptr<Host>> hosts_;
    std::unordered_map<const Transform*, std::unique_ptr<Follow>> follows_;
    // Sources held while switched off or on an inactive object (the scene's when the mixer
    // came): they keep their place in the order, and find their host once switched on.
    std::vector<Ref<AudioSource>> unhosted_;
    // The hosts' transforms and their ancestors, left stale when taken: positions are worked
    // out from the parents' poses.
    MoveJournal moves_;
    uint64_t block_ = 0;  // blocks mixed
    // Playing sources whose every block would only move their play position by the same
    // step (muted, looping, their object and the listener still: a parked car's engine),
    // in no order that matters: they add nothing to the mix.
    struct Coast {
        AudioSource* source;
        double position;  // frames of its clip
        double step;      // frames of its clip per mixed frame
        double frames;    // of its clip
    };
    std::vector<Coast> coasting_;
    std::vector<Ref<AudioSource>> visited_;  // visited in the next block, in the sources' order
    std::vector<Ref<AudioSource>> woken_;    // to join visited_ at the next block
    std::vector<Host*> movedHosts_;          // of the current block
    std::vector<Ref<AudioListener>> listeners_;
    std::vector<float> buffer_;
    double pendingFrames_ = 0;
    uint64_t mixedFrames_ = 0;
    Tap tap_;
};

}  // namespace engine
