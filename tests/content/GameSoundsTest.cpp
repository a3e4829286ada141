#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "content/sounds/GameSounds.h"
#include "engine/audio/AudioClip.h"

using content::GameSounds;

namespace {

float peak(const engine::AudioClip& c, size_t from, size_t to) {
    float p = 0;
    for (size_t i = from; i < to && i < c.samples().size(); ++i) p = std::max(p, std::abs(c.samples()[i]));
    return p;
}

// Every sound is there, audible, finite, of a sane length and distinct from the others.
TEST(GameSounds, EverySoundIsAudibleAndFinite) {
    const GameSounds& s = GameSounds::get();
    const auto all = s.all();
    ASSERT_GE(all.size(), 14u);
    std::set<std::string> names;
    for (const auto& clip : all) {
        ASSERT_NE(clip, nullptr);
        SCOPED_TRACE(clip->name());
        EXPECT_TRUE(names.insert(clip->name()).second) << "names are unique";
        EXPECT_EQ(clip->sampleRate(), GameSounds::kSampleRate);
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_GT(clip->length(), 0.05f);
        EXPECT_LT(clip->length(), 10.0f);
        for (float v : clip->samples()) ASSERT_TRUE(std::isfinite(v));
        EXPECT_GT(peak(*clip, 0, clip->samples().size()), 0.1f) << "audible";
        EXPECT_LE(peak(*clip, 0, clip->samples().size()), 1.0f);
    }
    EXPECT_EQ(s.footsteps.size(), 4u);
    EXPECT_NEAR(s.horn->length(), 0.8f, 0.05f);
}

// The looping sounds join their end to their start without a click: the jump across the
// seam is no bigger than the steps inside the clip.
TEST(GameSounds, LoopsJoinWithoutAClick) {
    const GameSounds& s = GameSounds::get();
    for (const auto& clip : {s.engineTone, s.boost, s.skid, s.tyreRoad, s.tyreGrass}) {
        SCOPED_TRACE(clip->name());
        const auto& v = clip->samples();
        ASSERT_GT(v.size(), 100u);
        float biggestStep = 0;
        for (size_t i = 1; i < v.size(); ++i) biggestStep = std::max(biggestStep, std::abs(v[i] - v[i - 1]));
        EXPECT_LE(std::abs(v.front() - v.back()), biggestStep * 1.01f + 1e-6f);
    }
}

}  // namespace
