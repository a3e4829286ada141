#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;

namespace {

constexpr int kRate = 48000;
constexpr float kFrame = 1.0f / 60.0f;  // 800 frames of sound

std::shared_ptr<const AudioClip> sine(float hz, float seconds, float amplitude = 1, int rate = kRate) {
    std::vector<float> s(size_t(seconds * float(rate)));
    for (size_t i = 0; i < s.size(); ++i) s[i] = amplitude * std::sin(2 * math::kPi * hz * float(i) / float(rate));
    return AudioClip::make("sine", rate, 1, std::move(s));
}

// The headless scene with a mixer that keeps everything it mixes.
class AudioTest : public ::testing::Test {
protected:
    AudioTest() {
        AudioSettings settings;
        settings.sampleRate = kRate;
        settings.openDevice = false;
        audio = &tw.world().addSystem<AudioSystem>(tw.world(), settings);
        audio->setTap([this](const float* s, size_t frames) { mixed.insert(mixed.end(), s, s + 2 * frames); });
    }
    AudioSource& source(std::shared_ptr<const AudioClip> clip, const Vec3& at = Vec3(0)) {
        GameObject& o = tw.create("Source");
        o.transform().setPosition(at);
        auto& s = o.addComponent<AudioSource>();
        s.setClip(std::move(clip));
        return s;
    }
    AudioListener& listener(const Vec3& at = Vec3(0), float yaw = 0) {
        GameObject& o = tw.create("Camera");
        o.transform().setPositionAndRotation(at, math::euler(0, yaw, 0));
        return o.addComponent<AudioListener>();
    }
    // RMS of one channel over the mixed frames [from, to).
    double rms(size_t channel, size_t from = 0, size_t to = SIZE_MAX) const {
        to = std::min(to, mixed.size() / 2);
        double sum = 0;
        for (size_t i = from; i < to; ++i) sum += double(mixed[2 * i + channel]) * mixed[2 * i + channel];
        return to > from ? std::sqrt(sum / double(to - from)) : 0;
    }
    // Upward zero crossings of the left channel per second, over the mixed frames [from, to).
    double frequency(size_t from, size_t to) const {
        int crossings = 0;
        for (size_t i = from + 1; i < to; ++i)
            if (mixed[2 * (i - 1)] < 0 && mixed[2 * i] >= 0) ++crossings;
        return crossings / (double(to - from) / kRate);
    }

    testing_support::TestWorld tw;
    AudioSystem* audio = nullptr;
    std::vector<float> mixed;
};

TEST(AudioRolloffTest, AttenuationPerRolloffModeFollowsItsCurve) {
    testing_support::TestWorld tw;
    auto& s = tw.create().addComponent<AudioSource>();
    s.setMinDistance(2);
    s.setMaxDistance(50);
    struct Case {
        AudioRolloffMode mode;
        float distance;
        float gain;
    };
    const Case cases[] = {
        {AudioRolloffMode::Logarithmic, 0, 1},     {AudioRolloffMode::Logarithmic, 2, 1},
        {AudioRolloffMode::Logarithmic, 4, 0.5f},  {AudioRolloffMode::Logarithmic, 20, 0.1f},
        {AudioRolloffMode::Logarithmic, 50, 0.04f}, {AudioRolloffMode::Logarithmic, 500, 0.04f},  // held
        {AudioRolloffMode::Linear, 1, 1},          {AudioRolloffMode::Linear, 26, 0.5f},
        {AudioRolloffMode::Linear, 50, 0},         {AudioRolloffMode::Linear, 80, 0},
        {AudioRolloffMode::Custom, 0, 1},          {AudioRolloffMode::Custom, 25, 0.5f},  // default: 1 - d/max
        {AudioRolloffMode::Custom, 60, 0},
    };
    for (const Case& c : cases) {
        s.setRolloffMode(c.mode);
        EXPECT_NEAR(s.attenuation(c.distance), c.gain, 1e-5f) << int(c.mode) << " at " << c.distance;
    }
    s.setRolloffMode(AudioRolloffMode::Custom);
    s.setCustomRolloffCurve({{1, 0}, {0, 1}, {0.2f, 0.2f}, {0.5f, 5}});  // unsorted, a gain above 1
    const float curve[][2] = {{0, 1}, {5, 0.6f}, {10, 0.2f}, {17.5f, 0.6f}, {25, 1}, {37.5f, 0.5f}, {100, 0}};
    for (const auto& [d, g] : curve) EXPECT_NEAR(s.attenuation(d), g, 1e-5f) << "custom at " << d;
    EXPECT_EQ(s.attenuation(std::nanf("")), 1.0f);
}

TEST_F(AudioTest, TheMixOfAKnownSineHasTheExpectedRms) {
    AudioSource& s = source(sine(440, 2, 0.8f));
    s.setVolume(0.5f);
    s.play();
    tw.step(60, kFrame);
    ASSERT_EQ(mixed.size(), size_t(2 * kRate));
    // A sine of amplitude A has RMS A / sqrt 2; volume 0.5 halves it, on both channels.
    EXPECT_NEAR(rms(0), 0.8 * 0.5 / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(rms(1), 0.8 * 0.5 / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(frequency(0, kRate), 440, 2);
}

TEST_F(AudioTest, ALoopingSourceKeepsPlayingAndAOneShotStops) {
    AudioSource& looping = source(sine(200, 0.25f, 0.5f));
    looping.setLoop(true);
    looping.play();
    AudioSource& once = source(sine(300, 0.25f));
    once.play();
    AudioSource& shots = source(nullptr);
    shots.playOneShot(sine(500, 0.1f), 0.5f);
    shots.playOneShot(sine(600, 0.3f));
    EXPECT_TRUE(shots.isPlaying());
    tw.step(12, kFrame);  // 0.2 s
    EXPECT_TRUE(once.isPlaying());
    EXPECT_TRUE(shots.isPlaying());
    tw.step(6, kFrame);  // 0.3 s
    EXPECT_FALSE(once.isPlaying());
    EXPECT_EQ(once.time(), 0.0f);
    EXPECT_FALSE(shots.isPlaying());
    tw.step(60, kFrame);
    EXPECT_TRUE(looping.isPlaying());
    EXPECT_NEAR(looping.time(), std::fmod(78 * kFrame, 0.25f), 1e-3f);
    // Only the loop is heard at the end: its sine alone, RMS 0.5 / sqrt 2.
    EXPECT_NEAR(rms(0, mixed.size() / 2 - kRate / 2), 0.5 / std::sqrt(2.0), 1e-2);
    looping.stop();
    EXPECT_FALSE(looping.isPlaying());
}

TEST_F(AudioTest, LoudMixesAreBentUnderFullScaleNotClipped) {
    for (int i = 0; i < 4; ++i) source(sine(220, 1, 0.9f)).play();  // peaks of 3.6
    tw.step(30, kFrame);
    float peak = 0;
    for (size_t i = 0; i < mixed.size(); ++i) {
        peak = std::max(peak, std::abs(mixed[i]));
        ASSERT_LE(std::abs(mixed[i]), 1.0f);
    }
    EXPECT_GT(peak, 0.99f);
    // The wave keeps its shape: it still rises over the sine's first quarter (54 frames).
    for (size_t frame = 1; frame < 54; ++frame) ASSERT_GE(mixed[2 * frame], mixed[2 * frame - 2]) << frame;
}

TEST_F(AudioTest, PitchTwoPlaysTwiceAsFast) {
    AudioSource& s = source(sine(300, 1));
    s.setPitch(2);
    s.play();
    tw.step(27, kFrame);  // 0.45 s
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.9f, 1e-3f);
    tw.step(6, kFrame);  // 0.55 s
    EXPECT_FALSE(s.isPlaying());
    EXPECT_NEAR(frequency(0, kRate * 4 / 10), 600, 3);
}

TEST_F(AudioTest, SourceRulesAtTheEdges) {
    auto clip = sine(250, 1);
    AudioSource& s = source(clip);
    s.play();
    tw.step(30, kFrame);
    s.setClip(clip);  // the same clip: no restart
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.5f, 1e-3f);
    s.setClip(sine(250, 1));  // another clip stops the old one
    EXPECT_FALSE(s.isPlaying());

    AudioSource& silent = source(nullptr);
    silent.play();  // no clip: harmless
    EXPECT_FALSE(silent.isPlaying());
    silent.playOneShot(nullptr);
    silent.setVolume(7);
    EXPECT_EQ(silent.volume(), 1.0f);
    silent.setVolume(-1);
    EXPECT_EQ(silent.volume(), 0.0f);
    silent.setPitch(std::nanf(""));
    EXPECT_EQ(silent.pitch(), 1.0f);
    silent.setSpatialBlend(3);
    EXPECT_EQ(silent.spatialBlend(), 1.0f);
    silent.setDopplerLevel(9);
    EXPECT_EQ(silent.dopplerLevel(), 5.0f);
    tw.step(2, kFrame);
    for (float v : mixed) ASSERT_TRUE(std::isfinite(v));

    // Muted: silent, yet the play position moves on.
    mixed.clear();
    AudioSource& muted = source(clip);
    muted.setMute(true);
    muted.play();
    tw.step(15, kFrame);
    EXPECT_NEAR(muted.time(), 0.25f, 1e-3f);
    EXPECT_EQ(rms(0), 0.0);
    // Disabling a source stops it.
    muted.setEnabled(false);
    EXPECT_FALSE(muted.isPlaying());
}

TEST_F(AudioTest, ASourceAddedAtRunTimeIsHeard) {
    tw.step(10, kFrame);
    EXPECT_EQ(audio->sourceCount(), 0u);
    GameObject& late = tw.create("Late");
    auto& s = late.addComponent<AudioSource>();
    s.setClip(sine(440, 1, 0.5f));
    s.play();
    mixed.clear();
    tw.step(30, kFrame);
    EXPECT_NEAR(rms(0), 0.5 / std::sqrt(2.0), 1e-2);
    tw.scene().destroy(late);
    tw.step(2, kFrame);
    EXPECT_EQ(audio->sourceCount(), 0u);
}

TEST_F(AudioTest, PositionalSourcesFadePanAndShiftWithMotion) {
    listener(Vec3(0), 90);  // facing +X: its right is -Z
    AudioSource& right = source(sine(500, 2), Vec3(0, 0, -4));
    right.setSpatialBlend(1);
    right.setRolloffMode(AudioRolloffMode::Linear);
    right.setMinDistance(1);
    right.setMaxDistance(7);
    right.play();
    tw.step(30, kFrame);
    // Half the linear fade (4 m of 1..7), all of its power in the right channel.
    EXPECT_NEAR(rms(1, kRate / 10), 0.5, 0.01);
    EXPECT_LT(rms(0, kRate / 10), 1e-4);

    // Coming straight at the listener at 40 m/s raises the pitch (Doppler), going away lowers it.
    right.stop();
    mixed.clear();
    GameObject& car = tw.create("Car");
    auto& horn = car.addComponent<AudioSource>();
    horn.setClip(sine(500, 5));
    horn.setSpatialBlend(1);
    horn.setRolloffMode(AudioRolloffMode::Linear);
    horn.setMaxDistance(1000);
    horn.setDopplerLevel(1);
    struct Leg { float fromX, velocity; double expected; };
    for (const Leg& leg : {Leg{100, -40, 500 * 343.0 / (343 - 40)}, Leg{3, 40, 500 * 343.0 / (343 + 40)}}) {
        car.transform().setPosition(Vec3(leg.fromX, 0, 0));
        horn.play();
        mixed.clear();
        for (int i = 0; i < 45; ++i) {
            car.transform().setPosition(car.transform().position() + Vec3(leg.velocity * kFrame, 0, 0));
            tw.step(1, kFrame);
        }
        EXPECT_NEAR(frequency(mixed.size() / 4, mixed.size() / 2), leg.expected, 6) << "velocity " << leg.velocity;
    }
}

// A source that waited silent starts with the speed its object has at that moment, moved
// by itself or by an ancestor, every frame or only in the frame it starts; one whose object
// moved long before starts at rest. Its first block's pitch, and so its play position,
// tells the speed it was heard with. The mixer follows an object through its ancestors:
// also through a new parent it was given, after the old one went, and through ancestors it
// cannot watch (every journal slot of the car taken) by looking at it in every block.
TEST_F(AudioTest, ASilentSourceStartsWithTheSpeedItsObjectHasThen) {
    listener();
    constexpr float kSpeed = 30;  // m/s away from the listener
    const float away = 343.0f / (343 + kSpeed);
    enum class Moves { EveryFrame, OnlyAsItStarts, LongBefore, Never };
    enum class Mover { Itself, Parent, Grandparent, NewParent, WatchedParent };
    struct Case {
        const char* name;
        Mover mover;
        Moves moves;
        float rate;
    };
    const Case cases[] = {
        {"itself, every frame", Mover::Itself, Moves::EveryFrame, away},
        {"itself, as it starts", Mover::Itself, Moves::OnlyAsItStarts, away},
        {"itself, long before", Mover::Itself, Moves::LongBefore, 1},
        {"standing", Mover::Itself, Moves::Never, 1},
        {"by its parent, every frame", Mover::Parent, Moves::EveryFrame, away},
        {"by its parent, as it starts", Mover::Parent, Moves::OnlyAsItStarts, away},
        {"by its parent, long before", Mover::Parent, Moves::LongBefore, 1},
        {"by its grandparent, every frame", Mover::Grandparent, Moves::EveryFrame, away},
        {"by its grandparent, as it starts", Mover::Grandparent, Moves::OnlyAsItStarts, away},
        {"by a new parent, every frame", Mover::NewParent, Moves::EveryFrame, away},
        {"by a new parent, as it starts", Mover::NewParent, Moves::OnlyAsItStarts, away},
        {"by a new parent, long before", Mover::NewParent, Moves::LongBefore, 1},
        {"by a parent it cannot watch, every frame", Mover::WatchedParent, Moves::EveryFrame, away},
        {"by a parent it cannot watch, as it starts", Mover::WatchedParent, Moves::OnlyAsItStarts, away},
    };
    for (const Case& c : cases) {
        GameObject& car = tw.create("Car");
        GameObject& body = tw.create("Body", &car.transform());
        GameObject* old = c.mover == Mover::NewParent ? &tw.create("Trailer") : nullptr;
        Transform* parent = nullptr;
        if (c.mover == Mover::Parent || c.mover == Mover::WatchedParent) parent = &car.transform();
        if (c.mover == Mover::Grandparent) parent = &body.transform();
        if (old != nullptr) parent = &old->transform();
        GameObject& o = tw.create("Horn", parent);
        Transform& moved = c.mover == Mover::Itself ? o.transform() : car.transform();
        std::array<MoveJournal, Transform::kJournals> others;
        if (c.mover == Mover::WatchedParent) {
            for (MoveJournal& j : others) ASSERT_TRUE(car.transform().watch(j));
        }
        moved.setPosition(Vec3(0, 0, 20));
        auto& s = o.addComponent<AudioSource>();
        s.setClip(sine(440, 2));
        s.setSpatialBlend(1);
        s.setMaxDistance(1000);
        tw.step(1, kFrame);
        if (old != nullptr) {
            // Taken off the trailer onto the car, and the trailer goes in the same frame.
            o.transform().setParent(&car.transform());
            tw.scene().destroy(*old);
        }
        auto step = [&](bool move) {
            if (move) moved.setPosition(moved.position() + Vec3(0, 0, kSpeed * kFrame));
            tw.step(1, kFrame);
        };
        for (int i = 0; i < 30; ++i) step(c.moves == Moves::EveryFrame || (c.moves == Moves::LongBefore && i == 5));
        if (c.moves == Moves::EveryFrame || c.moves == Moves::OnlyAsItStarts)
            moved.setPosition(moved.position() + Vec3(0, 0, kSpeed * kFrame));
        s.play();
        tw.step(1, kFrame);
        EXPECT_NEAR(s.time(), c.rate * kFrame, 1e-6f) << c.name;
        if (c.mover == Mover::WatchedParent)
            for (MoveJournal& j : others) car.transform().unwatch(j);
        tw.scene().destroy(car);
        tw.scene().destroy(o);
        tw.step(1, kFrame);
    }
}

// A muted looping source whose object and listener stand still moves its play position on
// without being visited; it keeps the very play position of one visited in every block
// (on an object the mixer cannot follow, every journal slot of it taken) through uneven
// frames, its clip's wraps, and whatever makes it visited again: its object or the
// listener moving, its pitch, volume, mute or loop changed, a one-shot, its time read or
// set, a restart, a stop.
TEST_F(AudioTest, AMutedSourceStandingStillKeepsItsPlayPosition) {
    AudioListener& ears = listener(Vec3(0, 0, -5));
    struct Pair {
        GameObject* object;
        AudioSource* source;
    };
    std::array<MoveJournal, Transform::kJournals> others;
    auto make = [&](bool followed) {
        GameObject& o = tw.create("Engine");
        o.transform().setPosition(Vec3(3, 0, 10));
        if (!followed)
            for (MoveJournal& j : others) o.transform().watch(j);
        auto& s = o.addComponent<AudioSource>();
        s.setClip(sine(220, 0.05f));  // wraps every few frames
        s.setLoop(true);
        s.setSpatialBlend(1);
        s.setDopplerLevel(5);
        s.setMute(true);
        s.setPitch(0.7f);
        s.play();
        return Pair{&o, &s};
    };
    const Pair still = make(true), visited = make(false);
    using Event = void (*)(Pair&, AudioListener&);
    const std::vector<std::pair<int, Event>> events = {
        {40, [](Pair& p, AudioListener&) { p.source->setPitch(1.3f); }},
        {60, [](Pair& p, AudioListener&) { p.source->setMute(false); }},
        {61, [](Pair& p, AudioListener&) { p.source->setMute(true); }},
        {80, [](Pair& p, AudioListener&) { p.source->setVolume(0.25f); }},
        {100, [](Pair& p, AudioListener&) { p.source->playOneShot(p.source->clip(), 0.5f); }},
        {120, [](Pair& p, AudioListener&) { p.object->transform().setPosition(Vec3(3, 0, 12)); }},
        {140, [](Pair&, AudioListener& l) { l.transform().setPosition(Vec3(0, 0, -4)); }},
        {160, [](Pair& p, AudioListener&) { p.source->setTime(0.01f); }},
        {180, [](Pair& p, AudioListener&) { p.source->setLoop(false); }},
        {181, [](Pair& p, AudioListener&) { p.source->setLoop(true); }},
        {200, [](Pair& p, AudioListener&) { p.source->play(); }},
        {220, [](Pair& p, AudioListener&) { p.source->stop(); }},
        {221, [](Pair& p, AudioListener&) { p.source->play(); }},
    };
    size_t next = 0;
    for (int frame = 0; frame < 260; ++frame) {
        for (; next < events.size() && events[next].first == frame; ++next) {
            Pair a = still, b = visited;
            events[next].second(a, ears);
            events[next].second(b, ears);
        }
        tw.step(1, frame % 3 == 0 ? kFrame : 1.0f / 47.0f);
        if (frame % 7 == 0) {
            ASSERT_EQ(still.source->time(), visited.source->time()) << "frame " << frame;
        }
        ASSERT_EQ(still.source->isPlaying(), visited.source->isPlaying()) << "frame " << frame;
    }
    EXPECT_EQ(still.source->time(), visited.source->time());
    for (MoveJournal& j : others) visited.object->transform().unwatch(j);
}

TEST_F(AudioTest, PositionalSourcesArePannedByTheirDirectionWithConstantPower) {
    // The world is left-handed with Y up: a listener facing +Z has -X on its left; turned
    // to face +X, its left is +Z.
    struct Case {
        const char* where;
        float yaw;     // the listener's, degrees
        Vec3 at;       // the source, 4 m away: half the linear fade of 1..7 m
        float blend;   // the source's spatial blend
        int louder;    // -1 left, 0 neither, 1 right
    };
    const float d = 4 / std::sqrt(2.0f);
    const Case cases[] = {
        {"ahead", 0, {0, 0, 4}, 1, 0},
        {"behind", 0, {0, 0, -4}, 1, 0},
        {"overhead", 0, {0, 4, 0}, 1, 0},
        {"at the left", 0, {-4, 0, 0}, 1, -1},
        {"at the right", 0, {4, 0, 0}, 1, 1},
        {"ahead left", 0, {-d, 0, d}, 1, -1},
        {"behind right", 0, {d, 0, -d}, 1, 1},
        {"at the left of a listener facing +X", 90, {0, 0, 4}, 1, -1},
        {"2D, at the left", 0, {-4, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        AudioListener& ear = listener(Vec3(0), c.yaw);
        AudioSource& s = source(sine(500, 1, 0.5f), c.at);  // well under the mixer's soft knee
        s.setSpatialBlend(c.blend);
        s.setRolloffMode(AudioRolloffMode::Linear);
        s.setMinDistance(1);
        s.setMaxDistance(7);
        s.play();
        mixed.clear();
        tw.step(12, kFrame);
        // Gains: the RMS of a sine of amplitude 0.5 is 0.5 / sqrt 2.
        const double left = rms(0, kRate / 20) * std::sqrt(2.0) / 0.5, right = rms(1, kRate / 20) * std::sqrt(2.0) / 0.5;
        if (c.blend == 0) {
            EXPECT_NEAR(left, 1, 0.01);
            EXPECT_NEAR(right, 1, 0.01);
        } else {
            // As loud as the fade makes it, 0.5 in each channel's worth, from every side.
            EXPECT_NEAR(left * left + right * right, 2 * 0.5 * 0.5, 0.01) << left << " " << right;
        }
        if (c.louder == 0) {
            EXPECT_NEAR(left, right, 0.01);
        } else {
            const double near = c.louder < 0 ? left : right, far = c.louder < 0 ? right : left;
            EXPECT_GT(near, 2 * far + 0.2) << left << " " << right;
        }
        tw.scene().destroy(ear.gameObject());
        tw.scene().destroy(s.gameObject());
        tw.step(1, kFrame);
    }
}

TEST_F(AudioTest, ARecordingThatCannotBeWrittenIsReportedAsFailed) {
    // A device that refuses every byte, as a full disk does.
    ASSERT_TRUE(audio->startRecording("/dev/full"));
    AudioSource& s = source(sine(440, 1, 0.5f));
    s.play();
    tw.step(30, kFrame);
    EXPECT_FALSE(audio->stopRecording());
    EXPECT_TRUE(audio->stopRecording()) << "no recording left to fail";
}

TEST_F(AudioTest, TheRecordingIsAWavOfEveryMixedFrame) {
    testing_support::TempDir dir;
    const auto path = (dir.path() / "run.wav").string();
    ASSERT_TRUE(audio->startRecording(path));
    AudioSource& s = source(sine(440, 1, 0.5f));
    s.play();
    tw.step(30, kFrame);
    EXPECT_TRUE(audio->stopRecording());
    EXPECT_FALSE(audio->isRecording());
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 44u + 4u * kRate / 2);
    auto u32 = [&](size_t at) { uint32_t v; std::memcpy(&v, &bytes[at], 4); return v; };
    auto u16 = [&](size_t at) { uint16_t v; std::memcpy(&v, &bytes[at], 2); return v; };
    EXPECT_EQ(std::string(&bytes[0], 4), "RIFF");
    EXPECT_EQ(u32(4), bytes.size() - 8);
    EXPECT_EQ(std::string(&bytes[8], 8), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1);   // PCM
    EXPECT_EQ(u16(22), 2);   // stereo
    EXPECT_EQ(u32(24), uint32_t(kRate));
    EXPECT_EQ(u16(34), 16);  // bits
    EXPECT_EQ(u32(40), 4u * kRate / 2);
    // The samples are those of the mix.
    int16_t first[8];
    std::memcpy(first, &bytes[44 + 400], sizeof first);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(first[i] / 32767.0f, mixed[200 + size_t(i)], 1.0f / 32767.0f);

    LogCapture log;
    EXPECT_FALSE(audio->startRecording((dir.path() / "missing" / "x.wav").string()));
    EXPECT_TRUE(log.contains("cannot write the recording"));
}

TEST(AudioDeviceTest, PlayPositionsAdvanceOnTheSilentDeviceAndWithNone) {
    for (bool openDevice : {true, false}) {
        testing_support::TestWorld tw;
        AudioSettings settings;
        settings.openDevice = openDevice;
        auto& audio = tw.world().addSystem<AudioSystem>(tw.world(), settings);
        if (openDevice)
            EXPECT_NE(audio.deviceKind(), "none") << "tests run with SDL's dummy driver";
        else
            EXPECT_EQ(audio.deviceKind(), "none");
        auto& s = tw.create().addComponent<AudioSource>();
        s.setClip(sine(440, 2));
        s.play();
        tw.step(60, kFrame);
        EXPECT_NEAR(s.time(), 1.0f, 1e-3f);
        EXPECT_EQ(audio.mixedFrames(), uint64_t(settings.sampleRate));
    }
}

TEST(AudioSystemTest, SourcesMadeBeforeTheSystemIsAddedAreMixed) {
    testing_support::TestWorld tw;
    auto& s = tw.create("Early").addComponent<AudioSource>();
    s.setClip(sine(440, 1, 0.5f));
    s.play();
    AudioSettings settings;
    settings.openDevice = false;
    auto& audio = tw.world().addSystem<AudioSystem>(tw.world(), settings);
    EXPECT_EQ(audio.sourceCount(), 1u);
    tw.step(30, kFrame);
    EXPECT_NEAR(s.time(), 0.5f, 1e-3f);
    // One that was switched off when the mixer came, and told to play, is mixed once
    // switched on.
    testing_support::TestWorld late;
    auto& off = late.create("Off").addComponent<AudioSource>();
    off.setClip(sine(440, 1, 0.5f));
    off.setEnabled(false);
    auto& lateAudio = late.world().addSystem<AudioSystem>(late.world(), settings);
    off.play();
    late.step(5, kFrame);
    EXPECT_EQ(off.time(), 0.0f);
    off.setEnabled(true);
    late.step(30, kFrame);
    EXPECT_NEAR(off.time(), 0.5f, 1e-3f);
    EXPECT_EQ(lateAudio.sourceCount(), 1u);
}

TEST(AudioDeterminismTest, TheSameRunMixesTheSameSound) {
    auto run = [] {
        testing_support::TestWorld tw;
        AudioSettings settings;
        settings.openDevice = false;
        auto& audio = tw.world().addSystem<AudioSystem>(tw.world(), settings);
        std::vector<float> out;
        audio.setTap([&](const float* s, size_t n) { out.insert(out.end(), s, s + 2 * n); });
        tw.create("Ears").addComponent<AudioListener>();
        GameObject& o = tw.create();
        auto& s = o.addComponent<AudioSource>();
        s.setClip(sine(330, 3));
        s.setSpatialBlend(1);
        s.play();
        // Uneven frame times, as a real run has.
        for (int i = 0; i < 40; ++i) {
            o.transform().setPosition(Vec3(std::sin(float(i) * 0.3f) * 5, 0, 3));
            tw.step(1, i % 3 == 0 ? 0.021f : 0.013f);
        }
        return out;
    };
    const auto a = run();
    EXPECT_EQ(a, run());
    EXPECT_GT(a.size(), 0u);
}

}  // namespace
