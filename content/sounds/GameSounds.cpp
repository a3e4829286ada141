/*
 * Synthesizes the game's sound effects from sines and seeded noise. The helpers work on plain
 * sample vectors: sources create them, filters and envelopes reshape them in place, and add()
 * mixes them. The constructor runs one such recipe per sound, with normalize() as the last step
 * before clip(), so the peak given there sets the sound's level whatever the mixing gains were.
 * Looping sounds pass through makeLoop() after their layers are mixed. get() builds the whole set
 * once, on first use.
 */
#include "content/sounds/GameSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/audio/AudioClip.h"

namespace content {

namespace {

constexpr float kRate = float(GameSounds::kSampleRate);
constexpr float kTau = 6.28318530717958647692f;

using Samples = std::vector<float>;

// Fixed-seed noise, so the sounds are the same on every run.
class Noise {
public:
    // A zero state would stay zero through every shift and xor, so seed 0 is replaced.
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
    float next() {  // -1..1
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // Maps the 32-bit state to the signed range: 2147483648, the middle, becomes 0.
        return float(state_) / 2147483648.0f - 1.0f;
    }

private:
    uint32_t state_;
};

size_t frames(float seconds) { return size_t(seconds * kRate); }

// One-pole filters with a cut-off in Hz.
void lowPass(Samples& s, float hz) {
    // The share of the distance to the input that the output covers per sample; it nears 1 as the
    // cut-off rises.
    const float a = 1 - std::exp(-kTau * hz / kRate);
    float y = 0;
    for (float& v : s) v = y += a * (v - y);
}
void highPass(Samples& s, float hz) {
    // What the low-pass keeps is subtracted from the signal. The copy is needed because lowPass()
    // overwrites its input.
    Samples low = s;
    lowPass(low, hz);
    for (size_t i = 0; i < s.size(); ++i) s[i] -= low[i];
}

Samples noise(float seconds, uint32_t seed) {
    Noise n(seed);
    Samples s(frames(seconds));
    for (float& v : s) v = n.next();
    return s;
}

// Crossfades the last `fade` seconds into the start, so that the clip loops seamlessly.
void makeLoop(Samples& s, float fade) {
    // At most half the clip, so the faded head and the removed tail never overlap.
    const size_t f = std::min(frames(fade), s.size() / 2);
    const size_t n = s.size() - f;
    for (size_t i = 0; i < f; ++i) {
        const float t = float(i) / float(f);
        // At i = 0 this is exactly s[n], the sample that followed s[n - 1], the new last one, so
        // the jump back continues the old waveform. A 1.2 s clip with a 0.2 s fade ends up 1.0 s
        // long.
        s[i] = s[i] * t + s[n + i] * (1 - t);
    }
    s.resize(n);
}

void normalize(Samples& s, float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::abs(v));
    // A silent or empty clip is left alone rather than divided by zero.
    if (m > 0)
        for (float& v : s) v *= peak / m;
}

void add(Samples& to, const Samples& from, float gain = 1) {
    // The result is as long as the longer of the two, so a longer layer extends `to`.
    to.resize(std::max(to.size(), from.size()), 0.0f);
    for (size_t i = 0; i < from.size(); ++i) to[i] += from[i] * gain;
}

// Attack and release in seconds, linear.
void envelope(Samples& s, float attack, float release) {
    const size_t a = frames(attack), r = frames(release);
    for (size_t i = 0; i < s.size(); ++i) {
        float g = 1;
        if (i < a) g = float(i) / float(a);
        // The smaller gain wins where attack and release overlap in a short clip. The last sample
        // gets 1/r, almost zero.
        if (s.size() - i < r) g = std::min(g, float(s.size() - i) / float(r));
        s[i] *= g;
    }
}

void decay(Samples& s, float seconds) {
    // `seconds` is the time to fall to about 37 percent, not to silence.
    for (size_t i = 0; i < s.size(); ++i) s[i] *= std::exp(-float(i) / (seconds * kRate));
}

Samples tone(float seconds, float hz, float phase = 0) {
    Samples s(frames(seconds));
    for (size_t i = 0; i < s.size(); ++i) s[i] = std::sin(kTau * hz * float(i) / kRate + phase);
    return s;
}

// A thump: a sine falling from `from` to `to` Hz, dying away over `length` seconds.
Samples thump(float seconds, float from, float to, float length) {
    Samples s(frames(seconds));
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = float(i) / kRate;
        // The phase is summed step by step because the pitch changes; multiplying time by the
        // current pitch would bend the wave. The pitch settles twice as fast as the loudness: for
        // 140 to 70 Hz with length 0.035, after 0.035 s the pitch is about 79.5 Hz while the level
        // is at 37 percent.
        phase += kTau * (to + (from - to) * std::exp(-t / (length * 0.5f))) / kRate;
        s[i] = std::sin(phase) * std::exp(-t / length);
    }
    return s;
}

GameSounds::Clip clip(const char* name, Samples s) {
    return engine::AudioClip::make(name, GameSounds::kSampleRate, 1, std::move(s));
}

Samples engineTone() {
    // One second holding whole cycles of every partial, so that the loop is seamless: a
    // 60 Hz firing pulse rich in harmonics, a 30 Hz lope, and a little rasp.
    const size_t n = frames(1.0f);
    Samples s(n);
    for (size_t i = 0; i < n; ++i) {
        const float t = float(i) / kRate;
        float v = 0;
        for (int h = 1; h <= 8; ++h) v += std::sin(kTau * 60.0f * float(h) * t + 0.7f * float(h)) / float(h);
        // Swings the gain between 0.5 and 1 at half the firing rate, so every other pulse differs.
        v *= 0.75f + 0.25f * std::sin(kTau * 30.0f * t);
        // Soft clipping rounds off the peaks and adds further harmonics without breaking the
        // one-second period.
        s[i] = std::tanh(1.5f * v);
    }
    // The 0.2 s lost to the loop fade leaves one second, matching the tone; a longer rasp would
    // lengthen the clip in add() and spoil its loop.
    Samples rasp = noise(1.2f, 11);
    lowPass(rasp, 900);
    makeLoop(rasp, 0.2f);
    add(s, rasp, 0.25f);
    normalize(s, 0.8f);
    return s;
}

}  // namespace

const GameSounds& GameSounds::get() {
    // Constructed on the first call, which therefore carries the cost of all the synthesis.
    static const GameSounds sounds;
    return sounds;
}

GameSounds::GameSounds() {
    // Qualified because the member engineTone hides the function of that name here.
    engineTone = clip("EngineTone", content::engineTone());

    {
        Samples hiss = noise(1.2f, 21);
        highPass(hiss, 2500);
        // The finished loop lasts 1.0 s, which holds 1250 whole cycles, so the whine's tail and
        // head are in phase when crossfaded.
        Samples whine = tone(1.2f, 1250);
        add(hiss, whine, 0.3f);
        makeLoop(hiss, 0.2f);
        normalize(hiss, 0.6f);
        boost = clip("Boost", std::move(hiss));
    }
    {
        // Two notes a third apart, clipped into a brassy square.
        Samples s = tone(0.8f, 392);
        add(s, tone(0.8f, 494));
        // The two notes sum to at most 2 in size, so tanh is driven with up to 5 and flattens the
        // peaks. The low-pass then softens the resulting harsh top end.
        for (float& v : s) v = std::tanh(2.5f * v);
        lowPass(s, 3500);
        envelope(s, 0.02f, 0.08f);
        normalize(s, 0.8f);
        horn = clip("Horn", std::move(s));
    }
    {
        // A squeal that wavers around 1 kHz over a band of hiss.
        const size_t n = frames(1.3f);
        Samples s(n);
        float phase = 0;
        for (size_t i = 0; i < n; ++i) {
            const float t = float(i) / kRate;
            // The pitch stays within 980 plus or minus 85 Hz. Both wobbles and the base pitch
            // complete whole cycles in the 1.0 s that remains after the loop fade, so the squeal
            // meets itself in phase.
            phase += kTau * (980.0f + 60.0f * std::sin(kTau * 3.0f * t) + 25.0f * std::sin(kTau * 11.0f * t)) / kRate;
            s[i] = std::sin(phase) + 0.4f * std::sin(2 * phase);
        }
        Samples hiss = noise(1.3f, 31);
        highPass(hiss, 1500);
        lowPass(hiss, 5000);
        add(s, hiss, 0.9f);
        makeLoop(s, 0.3f);
        normalize(s, 0.6f);
        skid = clip("Skid", std::move(s));
    }
    {
        Samples s = noise(1.3f, 41);
        // Two passes cut the highs more steeply than one.
        lowPass(s, 320);
        lowPass(s, 320);
        Samples hum = tone(1.3f, 95);
        add(s, hum, 0.05f);
        makeLoop(s, 0.3f);
        normalize(s, 0.5f);
        tyreRoad = clip("TyreRoad", std::move(s));
    }
    {
        // Rustle: sparse crackles over soft broadband noise.
        Samples s = noise(1.3f, 51);
        highPass(s, 1200);
        Noise grains(52);
        // About 2 percent of the draws from -1..1 exceed 0.96; those samples get a gain of 2.75,
        // the rest 0.25. The grains use their own seed so that they don't follow the noise they
        // scale.
        for (size_t i = 0; i < s.size(); ++i) s[i] *= 0.25f + (grains.next() > 0.96f ? 2.5f : 0.0f);
        lowPass(s, 6000);
        makeLoop(s, 0.3f);
        normalize(s, 0.45f);
        tyreGrass = clip("TyreGrass", std::move(s));
    }
    for (int k = 0; k < 4; ++k) {
        // Each step variant starts 15 Hz higher and rings slightly longer: 140, 155, 170 and 185
        // Hz.
        Samples s = thump(0.2f, 140.0f + 15.0f * float(k), 70.0f + 6.0f * float(k), 0.035f + 0.004f * float(k));
        Samples scuff = noise(0.2f, 61 + uint32_t(k));
        lowPass(scuff, 2500.0f + 400.0f * float(k));
        decay(scuff, 0.02f);
        add(s, scuff, 0.5f);
        normalize(s, 0.7f);
        footsteps.push_back(clip(("Footstep" + std::to_string(k + 1)).c_str(), std::move(s)));
    }
    {
        Samples latch = noise(0.6f, 71);
        highPass(latch, 1500);
        decay(latch, 0.012f);
        // The hinge creaks up in pitch as the door swings.
        const size_t n = frames(0.45f);
        Samples creak(n);
        float phase = 0;
        for (size_t i = 0; i < n; ++i) {
            // Here t is the fraction of the creak done, 0 to 1, not seconds.
            const float t = float(i) / float(n);
            phase += kTau * (190.0f + 140.0f * t) / kRate;
            // A sawtooth from -1 to 1, twice the distance to the nearest whole cycle: at 1.25
            // cycles it is 2 * (1.25 - 1) = 0.5.
            const float saw = 2 * (phase / kTau - std::floor(phase / kTau + 0.5f));
            // The half sine brings the creak in and out from zero. The factor 0.45 turns t back
            // into seconds, so the flutter runs at 23 Hz.
            creak[i] = saw * std::sin(kTau * 0.5f * t) * (0.6f + 0.4f * std::sin(kTau * 23.0f * t * 0.45f));
        }
        lowPass(creak, 2000);
        Samples s(frames(0.6f), 0.0f);
        add(s, latch, 1.0f);
        // The creak starts 0.08 s after the latch and ends at 0.53 s, inside the 0.6 s buffer.
        // This loop doesn't grow the buffer as add() would, so a longer creak or later start needs
        // a longer buffer.
        for (size_t i = 0; i < creak.size(); ++i) s[frames(0.08f) + i] += 0.35f * creak[i];
        normalize(s, 0.7f);
        doorOpen = clip("DoorOpen", std::move(s));
    }
    {
        Samples s = thump(0.5f, 110, 55, 0.08f);
        Samples click = noise(0.5f, 81);
        highPass(click, 1000);
        decay(click, 0.01f);
        add(s, click, 0.6f);
        normalize(s, 0.85f);
        doorClose = clip("DoorClose", std::move(s));
    }
    {
        Samples s = noise(1.2f, 91);
        lowPass(s, 4000);
        decay(s, 0.18f);
        // Added after the noise's decay, as the thump carries its own.
        add(s, thump(1.2f, 90, 40, 0.2f), 1.2f);
        // Bent metal: inharmonic partials ringing out.
        const float partials[] = {310, 517, 833, 1290};
        for (size_t k = 0; k < 4; ++k) {
            // Different starting phases keep the partials from all beginning at zero together.
            Samples ring = tone(1.2f, partials[k], float(k));
            decay(ring, 0.25f + 0.1f * float(k));
            add(s, ring, 0.25f);
        }
        // The slowest partial is still at about 11 percent of its starting level after 1.2 s, so
        // the release prevents an audible cut at the end.
        envelope(s, 0.002f, 0.1f);
        normalize(s, 0.9f);
        crash = clip("Crash", std::move(s));
    }
    {
        // A falling "aah": a voiced glide with vibrato, its harmonics shaped like an open vowel.
        const size_t n = frames(1.0f);
        Samples s(n);
        float phase = 0;
        for (size_t i = 0; i < n; ++i) {
            const float t = float(i) / kRate;
            // Glides from 620 to 360 Hz over the second, with a vibrato of 2 percent either way.
            const float f0 = (620.0f - 260.0f * t) * (1 + 0.02f * std::sin(kTau * 6.0f * t));
            phase += kTau * f0 / kRate;
            float v = 0;
            for (int h = 1; h <= 10; ++h) {
                // The peaks stay put while the pitch falls, so the balance of harmonics shifts
                // during the cry. At the start the first three, at 620, 1240 and 1860 Hz, weigh
                // about 0.79, 0.76 and 0.07.
                const float hz = f0 * float(h);
                // Formant peaks near 800 and 1200 Hz.
                const float w = std::exp(-std::pow((hz - 800) / 300, 2.0f)) +
                                0.6f * std::exp(-std::pow((hz - 1200) / 350, 2.0f)) + 0.05f;
                // Multiples of one running phase keep the harmonics locked together through glide
                // and vibrato.
                v += w * std::sin(float(h) * phase);
            }
            s[i] = v;
        }
        Samples breath = noise(1.0f, 101);
        highPass(breath, 2000);
        add(s, breath, 0.05f);
        envelope(s, 0.06f, 0.35f);
        normalize(s, 0.8f);
        cry = clip("Cry", std::move(s));
    }
}

std::vector<GameSounds::Clip> GameSounds::all() const {
    // The list is written out by hand, so a new clip field must be added here too. Footsteps sit
    // in the middle, which makes later positions depend on their number.
    std::vector<Clip> out = {engineTone, boost, horn, skid, tyreRoad, tyreGrass};
    out.insert(out.end(), footsteps.begin(), footsteps.end());
    for (const Clip& c : {doorOpen, doorClose, crash, cry}) out.push_back(c);
    return out;
}

}  // namespace content
