#pragma once

#include <cstdint>

namespace engine {

// Clocks of the running game. Read through World::time() or Component::time().
class Time {
public:
    static constexpr float kFixedDeltaTime = 0.02f;  // s, one physics step
    static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;  // s, longest frame simulated

    // Scaled seconds of this frame; inside a physics-step hook, the fixed step.
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime() : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    // Seconds of game time one physics step covers, whatever the time scale (a faster
    // game runs more steps, never longer ones).
    float fixedDeltaTime() const { return kFixedDeltaTime; }
    float timeScale() const { return timeScale_; }
    // Values below 0 (or NaN) are taken as 0: the game pauses.
    void setTimeScale(float scale) { timeScale_ = scale > 0 ? scale : 0; }
    // Seconds of game time since the scene was loaded ("level time").
    double timeSinceLevelLoad() const { return levelTime_; }
    // Seconds of game time since the game started.
    double time() const { return gameTime_; }
    double unscaledTime() const { return unscaledTime_; }
    uint64_t frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }

private:
    friend class World;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    float timeScale_ = 1;
    double levelTime_ = 0;
    double gameTime_ = 0;
    double unscaledTime_ = 0;
    double accumulator_ = 0;
    uint64_t frameCount_ = 0;
    bool inFixedStep_ = false;
};

}  // namespace engine
