#include "engine/audio/AudioSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {
constexpr float kSpeedOfSound = 343;  // m/s

// The pitch factor heard for a source moving at `sourceVelocity` toward or away from a
// listener moving at `listenerVelocity`; `level` scales the speeds.
constexpr float kSqrt2 = 1.41421356f;

float dopplerFactor(const Vec3& toListener, const Vec3& sourceVelocity, const Vec3& listenerVelocity,
                    float level) {
    const float limit = kSpeedOfSound * 0.9f;
    const float vs = std::clamp(glm::dot(sourceVelocity, toListener) * level, -limit, limit);
    const float vl = std::clamp(glm::dot(listenerVelocity, toListener) * level, -limit, limit);
    return std::clamp((kSpeedOfSound - vl) / (kSpeedOfSound - vs), 0.1f, 4.0f);
}
}  // namespace

bool AudioSystem::stillChained(const Host& host) {
    const Transform* t = host.transform;
    for (const Transform* c : host.chain) {
        if (t != c) return false;
        t = t->parent();
    }
    return t == nullptr;
}

struct AudioSystem::Device {
    SDL_AudioDeviceID id = 0;
    bool driverUp = false;
    bool dummyDriver = false;  // started through SDL_AudioInit("dummy") rather than the subsystem

    ~Device() {
        if (id != 0) SDL_CloseAudioDevice(id);
        if (!driverUp) return;
        if (dummyDriver)
            SDL_AudioQuit();
        else
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

AudioSystem::AudioSystem(World& world, AudioSettings settings) : world_(&world), settings_(settings) {
    if (settings_.sampleRate < 8000 || settings_.sampleRate > 192000) settings_.sampleRate = 48000;
    if (!std::isfinite(settings_.masterVolume)) settings_.masterVolume = 1;
    settings_.masterVolume = std::clamp(settings_.masterVolume, 0.0f, 1.0f);
    if (!std::isfinite(settings_.maxQueuedSeconds) || settings_.maxQueuedSeconds < 0.02f)
        settings_.maxQueuedSeconds = 0.25f;
    // Sources and listeners already in the scene when the system is added.
    sceneLoaded(world.scene());
    if (!settings_.openDevice) return;

    SDL_AudioSpec want{};
    want.freq = settings_.sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    auto open = [&](bool dummy) -> bool {
        auto d = std::make_unique<Device>();
        d->dummyDriver = dummy;
        d->driverUp = (dummy ? SDL_AudioInit("dummy") : SDL_InitSubSystem(SDL_INIT_AUDIO)) == 0;
        if (!d->driverUp) return false;
        SDL_AudioSpec have{};
        d->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (d->id == 0) return false;  // ~Device shuts the driver down again
        SDL_PauseAudioDevice(d->id, 0);
        device_ = std::move(d);
        return true;
    };
    if (open(false)) {
        deviceKind_ = "default";
    } else if (open(true)) {
        deviceKind_ = "dummy";
        Log::info("audio: no sound device; mixing to SDL's silent driver");
    } else {
        Log::info(std::string("audio: no sound device (") + SDL_GetError() + "); mixing silently");
    }
}

AudioSystem::~AudioSystem() {
    stopRecording();
    forgetSources();
}

void AudioSystem::sceneLoaded(Scene& scene) {
    for (AudioSource* s : scene.findObjectsOfType<AudioSource>()) add(*s);
    for (AudioListener* l : scene.findObjectsOfType<AudioListener>()) add(*l);
}

void AudioSystem::sceneUnloading(Scene& /*scene*/) {
    forgetSources();
    listeners_.clear();
}

void AudioSystem::forgetSources() {
    while (!coasting_.empty()) settle(*coasting_.back().source);
    for (auto& [transform, host] : hosts_)
        for (AudioSource* s : host->sources) s->system_ = nullptr, s->visited_ = false, s->hosted_ = false;
    for (const Ref<AudioSource>& r : unhosted_)
        if (AudioSource* s = r.get()) s->system_ = nullptr, s->visited_ = false;
    for (auto& [transform, follow] : follows_)
        if (Transform* t = follow->transform.get()) t->unwatch(moves_);
    hosts_.clear();
    follows_.clear();
    unhosted_.clear();
    visited_.clear();
    woken_.clear();
    sourceCount_ = 0;
}

void AudioSystem::add(AudioSource& source) {
    if (source.system_ != this) {
        source.system_ = this;
        source.order_ = nextOrder_++;
        ++sourceCount_;
        if (!source.isActiveAndEnabled()) unhosted_.emplace_back(source);
    }
    if (!source.hosted_ && source.isActiveAndEnabled()) host(source);
    // Every new source is visited in the next block, which notes its position.
    if (!source.visited_) wake(source);
}

void AudioSystem::remove(AudioSource& source) {
    if (source.system_ != this) return;
    if (source.coasting_) settle(source);
    const HandleId id = source.id();
    auto same = [&](const Ref<AudioSource>& r) { return r.id() == id; };
    if (source.hosted_)
        unhost(source);
    else
        std::erase_if(unhosted_, same);
    std::erase_if(visited_, same);
    std::erase_if(woken_, same);
    source.system_ = nullptr;
    source.visited_ = false;
    --sourceCount_;
}

void AudioSystem::host(AudioSource& source) {
    const HandleId id = source.id();
    std::erase_if(unhosted_, [&](const Ref<AudioSource>& r) { return r.id() == id; });
    Transform& t = source.transform();
    std::unique_ptr<Host>& host = hosts_[&t];
    if (!host) {
        host = std::make_unique<Host>();
        host->transform = &t;
        follow(*host);
    }
    host->sources.push_back(&source);
    source.hosted_ = true;
    source.followed_ = host->followed;
}

void AudioSystem::unhost(AudioSource& source) {
    source.hosted_ = false;
    const auto it = hosts_.find(&source.transform());
    if (it == hosts_.end()) return;
    Host& host = *it->second;
    std::erase(host.sources, &source);
    if (!host.sources.empty()) return;
    unfollow(host);
    hosts_.erase(it);
}

void AudioSystem::follow(Host& host) {
    host.followed = true;
    for (Transform* t = host.transform; t != nullptr; t = t->parent()) {
        std::unique_ptr<Follow>& follow = follows_[t];
        // A record of a transform gone, whose place this one took: the hosts it still
        // lists (moved away from it before it went) follow their new chains at the next
        // block.
        if (follow && follow->transform.get() != t) follow.reset();
        if (!follow) {
            if (!t->watch(moves_)) {
                follows_.erase(t);
                unfollow(host);
                return;
            }
            follow = std::make_unique<Follow>();
            follow->transform = t;
            t->setWatchNote(moves_, follow.get());
        }
        follow->hosts.push_back(&host);
        host.chain.push_back(t);
    }
}

void AudioSystem::unfollow(Host& host) {
    for (Transform* t : host.chain) {
        const auto it = follows_.find(t);
        if (it == follows_.end()) continue;
        Follow& follow = *it->second;
        std::erase(follow.hosts, &host);
        if (!follow.hosts.empty()) continue;
        if (follow.transform.get() == t) t->unwatch(moves_);
        follows_.erase(it);
    }
    host.chain.clear();
    host.followed = false;
}

void AudioSystem::followAgain(Host& host) {
    unfollow(host);
    follow(host);
    for (AudioSource* s : host.sources) {
        s->followed_ = host.followed;
        if (!host.followed && !s->visited_) wake(*s);
    }
}

void AudioSystem::wake(AudioSource& source) {
    source.visited_ = true;
    woken_.emplace_back(source);
}

double AudioSystem::coastPosition(const AudioSource& source) const { return coasting_[source.coastIndex_].position; }

void AudioSystem::settle(AudioSource& source) {
    source.main_.position = coasting_[source.coastIndex_].position;
    source.coasting_ = false;
    coasting_[source.coastIndex_] = coasting_.back();
    coasting_[source.coastIndex_].source->coastIndex_ = source.coastIndex_;
    coasting_.pop_back();
    woken_.emplace_back(source);  // still marked visited
}

void AudioSystem::add(AudioListener& listener) {
    for (const auto& r : listeners_)
        if (r.id() == listener.id()) return;
    listeners_.emplace_back(listener);
}

void AudioSystem::remove(AudioListener& listener) {
    std::erase_if(listeners_, [&](const Ref<AudioListener>& r) { return r.id() == listener.id(); });
}

bool AudioSystem::startRecording(const std::string& path) {
    auto w = std::make_unique<WavWriter>(settings_.sampleRate, 2);
    if (!w->open(path)) {
        Log::error("audio: cannot write the recording to '" + path + "'");
        return false;
    }
    recorder_ = std::move(w);
    recordingFailed_ = false;
    return true;
}

bool AudioSystem::stopRecording() {
    if (recorder_ && !recorder_->close()) {
        Log::error("audio: finishing the recording failed");
        recordingFailed_ = true;
    }
    recorder_.reset();
    const bool ok = !recordingFailed_;
    recordingFailed_ = false;
    return ok;
}

bool AudioSystem::isRecording() const { return recorder_ && recorder_->isOpen(); }

void AudioSystem::render() {
    const float seconds = world_->time().deltaTime();
    if (!(seconds > 0)) return;
    pendingFrames_ += double(seconds) * settings_.sampleRate;
    const auto frames = size_t(pendingFrames_);
    pendingFrames_ -= double(frames);
    if (frames > 0) mix(frames, seconds);
}

void AudioSystem::mix(size_t frames, float seconds) {
    std::erase_if(listeners_, [](const Ref<AudioListener>& r) { return r.get() == nullptr; });
    const bool audible = device_ || isRecording() || tap_;
    if (audible) buffer_.assign(frames * 2, 0.0f);

    Vec3 listenerPos(0);
    Quat listenerRot = math::identity();
    Vec3 listenerVel(0);
    if (!listeners_.empty()) {
        AudioListener& l = *listeners_.front().get();
        listenerPos = l.transform().position();
        listenerRot = l.transform().rotation();
        if (l.hasLastPosition_) listenerVel = (listenerPos - l.lastPosition_) / seconds;
        l.lastPosition_ = listenerPos;
        l.hasLastPosition_ = true;
    }
    const Quat toListenerSpace = glm::inverse(listenerRot);
    const double outRate = settings_.sampleRate;

    // The objects that moved since the last block, by themselves or with an ancestor: their
    // sources that are not visited below take their new position after the walk. A move
    // may have been a new parent: such a host is followed along its new chain.
    ++block_;
    moves_.takeWithoutRelisting([this](Transform& t) {
        auto* follow = static_cast<Follow*>(t.watchNote(moves_));
        if (follow == nullptr) return;
        for (Host* host : follow->hosts)
            if (host->movedBlock != block_) host->movedBlock = block_, movedHosts_.push_back(host);
    });
    for (Host* host : movedHosts_)
        if (!stillChained(*host)) followAgain(*host);
    // The coasting sources move their play positions on, as a visit would; those whose
    // object moved, and all of them when the listener moves, are visited again from this
    // block on.
    if (!coasting_.empty()) {
        if (listenerVel != Vec3(0)) {
            while (!coasting_.empty()) settle(*coasting_.back().source);
        } else {
            for (Host* host : movedHosts_)
                for (AudioSource* s : host->sources)
                    if (s->coasting_) settle(*s);
        }
        for (Coast& c : coasting_) {
            c.position += c.step * double(frames);
            if (!(c.position < c.frames)) c.position = std::fmod(c.position, c.frames);
        }
    }
    // The sources woken since the last block join those visited, in the sources' order.
    if (!woken_.empty()) {
        auto gone = [](const Ref<AudioSource>& r) { return r.get() == nullptr; };
        auto before = [](const Ref<AudioSource>& a, const Ref<AudioSource>& b) {
            return a.get()->order_ < b.get()->order_;
        };
        std::erase_if(woken_, gone);
        std::erase_if(visited_, gone);
        std::sort(woken_.begin(), woken_.end(), before);
        std::vector<Ref<AudioSource>> merged;
        merged.reserve(visited_.size() + woken_.size());
        std::merge(visited_.begin(), visited_.end(), woken_.begin(), woken_.end(), std::back_inserter(merged), before);
        visited_.swap(merged);
        woken_.clear();
    }

    // Each visited source keeps its position of this block, so that one starting in the
    // next is heard with the speed it has then; only a playing one needs its speed now. A
    // silent one is visited no more until it plays (see wake), unless the mixer cannot
    // follow its object. Sources whose component is gone leave in the same walk. Sources
    // of one object (a car's engine, horn, doors...) sit next to each other: their
    // object's position is read once.
    size_t kept = 0;
    const Transform* placed = nullptr;
    Vec3 pos(0);
    for (size_t i = 0; i < visited_.size(); ++i) {
        AudioSource* s = visited_[i].get();
        if (s == nullptr) continue;
        const bool active = s->isActiveAndEnabled();
        if (active && &s->transform() != placed) {
            placed = &s->transform();
            pos = placed->positionLeavingStale();
        }
        const Vec3 lastPos = s->lastPosition_;
        const bool hadLastPos = s->hasLastPosition_;
        if (active) {
            s->lastPosition_ = pos;
            s->hasLastPosition_ = true;
        }
        const bool playing = active && s->isPlaying();
        if (!playing && s->followed_) {
            s->visited_ = false;
            continue;
        }
        if (kept != i) visited_[kept] = visited_[i];
        ++kept;
        if (!playing) continue;

        const float blend = s->spatialBlend_;
        const float gain = s->mute_ ? 0.0f : s->volume_ * settings_.masterVolume;
        float left = 1, right = 1, rate = s->pitch_;
        // While its object and the listener stay where they are, its pitch is not shifted
        // (for an object or listener at an infinite place the shift is undefined).
        bool steadyPitch = true;
        if (blend > 0) {
            const Vec3 offset = pos - listenerPos;
            const float distance = glm::length(offset);
            steadyPitch = std::isfinite(pos.x) && std::isfinite(pos.y) && std::isfinite(pos.z) && std::isfinite(distance);
            // A silent source (muted, or at volume 0: a parked car's engine) has no level to
            // pan; its pitch still moves its play position.
            if (gain != 0) {
                const float fade = s->attenuation(distance);
                // -1 at the listener's left (its -X), 0 ahead, behind or overhead, 1 at its right.
                const float pan =
                    distance > 1e-4f ? std::clamp((toListenerSpace * offset).x / distance, -1.0f, 1.0f) : 0;
                // Constant power: the two gains lie on a quarter circle, so the sound is as loud
                // as its roll-off makes it from every direction; ahead both are the fade itself.
                const float angle = (pan + 1) * (math::kPi / 4);
                left = (1 - blend) + blend * fade * kSqrt2 * std::cos(angle);
                right = (1 - blend) + blend * fade * kSqrt2 * std::sin(angle);
            }
            if (s->doppler_ > 0 && distance > 1e-4f) {
                const Vec3 vel = hadLastPos ? (pos - lastPos) / seconds : Vec3(0);
                const float f = dopplerFactor(-offset / distance, vel, listenerVel, s->doppler_);
                rate *= 1 + blend * (f - 1);
            }
        }

        auto run = [&](AudioSource::Playback& p, bool loop) -> bool {  // false once finished
            const AudioClip& clip = *p.clip;
            const double n = double(clip.frames());
            if (n <= 0) return false;
            const double step = double(rate) * clip.sampleRate() / outRate;
            const float l = gain * p.volumeScale * left;
            const float r = gain * p.volumeScale * right;
            if (!audible || (l == 0 && r == 0 && p.lastLeft <= 0 && p.lastRight <= 0)) {
                p.position += step * double(frames);
                p.lastLeft = l;
                p.lastRight = r;
                if (p.position < n) return true;
                if (!loop) return false;
                p.position = std::fmod(p.position, n);
                return true;
            }
            // Gains glide across the block so that volume and distance changes do not click.
            const float l0 = p.lastLeft < 0 ? l : p.lastLeft;
            const float r0 = p.lastRight < 0 ? r : p.lastRight;
            const float inv = 1.0f / float(frames);
            const bool stereo = clip.channels() == 2;
            for (size_t i = 0; i < frames; ++i) {
                if (p.position >= n) {
                    if (!loop) return false;
                    p.position -= n;
                }
                const float a = clip.sampleAt(p.position, 0, loop);
                const float b = stereo ? clip.sampleAt(p.position, 1, loop) : a;
                const float t = float(i) * inv;
                buffer_[2 * i] += a * (l0 + (l - l0) * t);
                buffer_[2 * i + 1] += b * (r0 + (r - r0) * t);
                p.position += step;
            }
            p.lastLeft = l;
            p.lastRight = r;
            return loop || p.position < n;
        };
        if (s->playing_ && !run(s->main_, s->loop_)) {
            s->playing_ = false;
            s->main_.position = 0;
        }
        std::erase_if(s->oneShots_, [&](AudioSource::Playback& p) { return !run(p, false); });
        // Heard by nobody and looping on its own, it coasts from the next block on.
        if (gain == 0 && s->playing_ && s->loop_ && s->oneShots_.empty() && s->followed_ && steadyPitch &&
            listenerVel == Vec3(0)) {
            const AudioClip& clip = *s->main_.clip;
            s->coasting_ = true;
            s->coastIndex_ = coasting_.size();
            coasting_.push_back({s, s->main_.position, double(s->pitch_) * clip.sampleRate() / outRate,
                                 double(clip.frames())});
            --kept;
        }
    }
    visited_.resize(kept);
    // The silent sources of the objects that moved.
    for (Host* host : movedHosts_) {
        const Vec3 at = host->transform->positionLeavingStale();
        for (AudioSource* s : host->sources) {
            if (s->visited_) continue;
            s->lastPosition_ = at;
            s->hasLastPosition_ = true;
        }
    }
    movedHosts_.clear();
    mixedFrames_ += frames;
    if (!audible) return;

    // Loud moments (a crash over a revving engine) are bent smoothly under full scale
    // rather than clipped; everything below the knee passes untouched.
    constexpr float kKnee = 0.8f;
    for (float& v : buffer_) {
        const float a = std::abs(v);
        if (a > kKnee) v = std::copysign(kKnee + (1 - kKnee) * std::tanh((a - kKnee) / (1 - kKnee)), v);
    }

    if (device_) {
        const Uint32 limit = Uint32(settings_.maxQueuedSeconds * settings_.sampleRate) * 2 * sizeof(float);
        // A device that fell behind (a slow frame, or a headless run faster than real time)
        // drops what it has not played rather than lagging further.
        if (SDL_GetQueuedAudioSize(device_->id) > limit) SDL_ClearQueuedAudio(device_->id);
        SDL_QueueAudio(device_->id, buffer_.data(), Uint32(buffer_.size() * sizeof(float)));
    }
    if (recorder_ && !recorder_->write(buffer_.data(), frames)) {
        Log::error("audio: writing the recording failed; it stops here");
        recorder_.reset();
        recordingFailed_ = true;
    }
    if (tap_) tap_(buffer_.data(), frames);
}

}  // namespace engine
