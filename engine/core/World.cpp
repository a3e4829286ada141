#include "engine/core/World.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

namespace engine {

const char* phaseName(Phase p) {
    switch (p) {
        case Phase::Start: return "start";
        case Phase::Input: return "input";
        case Phase::Physics: return "physics";
        case Phase::Frame: return "frame";
        case Phase::Animation: return "animation";
        case Phase::AfterFrame: return "afterFrame";
        case Phase::Render: return "render";
        case Phase::Gui: return "gui";
        case Phase::Destruction: return "destruction";
        case Phase::Count: break;
    }
    return "?";
}

size_t World::nextSystemSlot() {
    static std::atomic<size_t> next{0};
    return next++;
}

World::World(WorldOptions options) : options_(std::move(options)), random_(options_.seed) {
    if (!options_.dataDir.empty())
        prefs_.open((std::filesystem::path(options_.dataDir) / "prefs.json").string());
    scene_ = std::make_unique<Scene>(*this, "empty");
}

World::~World() {
    // Components may still reach the systems while they are destroyed.
    unloadScene();
    systems_.clear();
}

void World::unloadScene() {
    if (!scene_) return;
    for (auto& s : systems_) s->sceneUnloading(*scene_);
    scene_.reset();
}

void World::registerScene(std::string name, SceneBuilder builder) {
    sceneBuilders_[std::move(name)] = std::move(builder);
}

bool World::hasScene(std::string_view name) const { return sceneBuilders_.count(name) > 0; }

std::vector<std::string> World::sceneNames() const {
    std::vector<std::string> out;
    for (const auto& [n, b] : sceneBuilders_) out.push_back(n);
    return out;
}

Scene& World::newScene(std::string name) {
    unloadScene();
    scene_ = std::make_unique<Scene>(*this, std::move(name));
    time_.levelTime_ = 0;
    time_.accumulator_ = 0;
    for (auto& s : systems_) s->sceneLoaded(*scene_);
    return *scene_;
}

bool World::loadScene(std::string_view name) {
    auto it = sceneBuilders_.find(name);
    if (it == sceneBuilders_.end()) return false;
    unloadScene();
    scene_ = std::make_unique<Scene>(*this, std::string(name));
    time_.levelTime_ = 0;
    time_.accumulator_ = 0;
    // All creation steps of the loaded scene run before any start step.
    scene_->build([&] { it->second(*scene_); });
    for (auto& s : systems_) s->sceneLoaded(*scene_);
    return true;
}

void World::enter(Phase p) {
    if (phaseObserver_) phaseObserver_(p);
    phaseStart_ = std::chrono::steady_clock::now();
}

void World::leave(Phase p) {
    phaseSeconds_[size_t(p)] +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - phaseStart_).count();
}

// The frame, in this order and nowhere else:
//  1. pending start steps
//  2. input sampling (scripted events first)
//  3. fixed steps of 0.02 s over the clamped frame time: physics-step hooks, then the
//     physics systems (simulation, trigger and collision events), then routines waiting
//     for the physics step
//  4. frame hooks, then routines that are due
//  5. animation systems (state update, root-motion pass, IK pass)
//  6. after-frame hooks, then (marker view only) the editor-marker hooks
//  7. render systems, then the immediate-mode GUI hooks between beginGui/endGui
//  8. deferred destruction
void World::tick(float frameSeconds) {
    if (!std::isfinite(frameSeconds) || frameSeconds < 0) frameSeconds = 0;
    const float unscaled = std::min(frameSeconds, Time::kMaximumDeltaTime);
    Scene& s = *scene_;
    ++time_.frameCount_;
    time_.unscaledDeltaTime_ = unscaled;
    time_.deltaTime_ = unscaled * time_.timeScale_;
    time_.unscaledTime_ += unscaled;

    enter(Phase::Start);
    s.flushStarts();
    leave(Phase::Start);

    enter(Phase::Input);
    if (script_ && script_->apply(input_, time_.unscaledTime_)) quit_ = true;
    input_.sample(unscaled);
    for (auto& sys : systems_) sys->beginFrame(unscaled);
    leave(Phase::Input);

    enter(Phase::Physics);
    // Scaled time, clamped again: a high time scale must not ask for hundreds of steps.
    // The steps' clocks run from where the last step left them (the frame's clock less
    // the time not yet stepped), so they read the same at any frame rate.
    const double behind = time_.accumulator_;
    time_.accumulator_ += std::min(time_.deltaTime_, Time::kMaximumDeltaTime);
    const double step = time_.fixedDeltaTime();
    const double frameStartLevel = time_.levelTime_ - behind;
    const double frameStartGame = time_.gameTime_ - behind;
    double simulated = 0;
    while (step > 0 && time_.accumulator_ + 1e-9 >= step) {
        time_.accumulator_ -= step;
        simulated += step;
        // Clocks read inside a physics step are those of the step.
        time_.levelTime_ = frameStartLevel + simulated;
        time_.gameTime_ = frameStartGame + simulated;
        s.flushStarts();
        time_.inFixedStep_ = true;
        s.broadcast(Hook::FixedUpdate, [](Component& c) { c.fixedUpdate(); });
        for (auto& sys : systems_) sys->physicsStep(float(step));
        s.coroutines().runFixedStep(time_.levelTime_, time_.frameCount_);
        time_.inFixedStep_ = false;
    }
    time_.levelTime_ = frameStartLevel + behind + time_.deltaTime_;
    time_.gameTime_ = frameStartGame + behind + time_.deltaTime_;
    leave(Phase::Physics);

    enter(Phase::Frame);
    s.flushStarts();
    s.broadcast(Hook::Update, [](Component& c) { c.update(); });
    s.coroutines().runFrame(time_.levelTime_, time_.frameCount_);
    leave(Phase::Frame);

    enter(Phase::Animation);
    for (auto& sys : systems_) sys->animate(time_.deltaTime_);
    leave(Phase::Animation);

    enter(Phase::AfterFrame);
    s.broadcast(Hook::LateUpdate, [](Component& c) { c.lateUpdate(); });
    if (options_.markers) {
        s.broadcast(Hook::DrawGizmos, [this](Component& c) {
            for (auto& sys : systems_) sys->beforeMarkers();
            c.onDrawGizmos();
        });
    }
    leave(Phase::AfterFrame);

    enter(Phase::Render);
    for (auto& sys : systems_) sys->render();
    leave(Phase::Render);

    enter(Phase::Gui);
    for (auto& sys : systems_) sys->beginGui();
    s.broadcast(Hook::Gui, [](Component& c) { c.onGUI(); });
    for (auto& sys : systems_) sys->endGui();
    for (auto& sys : systems_) sys->endFrame();
    leave(Phase::Gui);

    enter(Phase::Destruction);
    s.runDestruction(time_.levelTime_);
    leave(Phase::Destruction);
}

void World::addReportField(std::string name, std::function<nlohmann::json()> value) {
    for (auto& [n, v] : reportFields_) {
        if (n == name) {
            v = std::move(value);
            return;
        }
    }
    reportFields_.emplace_back(std::move(name), std::move(value));
}

nlohmann::json World::report(double wallSeconds) const {
    nlohmann::json r;
    r["scene"] = scene_->name();
    r["frames"] = time_.frameCount_;
    r["simulatedSeconds"] = time_.gameTime_;
    r["wallSeconds"] = wallSeconds;
    r["objectCount"] = scene_->objectCount();
    r["componentCount"] = scene_->componentCount();
    r["seed"] = options_.seed;
    nlohmann::json phases = nlohmann::json::object();
    for (size_t i = 0; i < size_t(Phase::Count); ++i) phases[phaseName(Phase(i))] = phaseSeconds_[i];
    r["phaseSeconds"] = phases;
    r["stateHash"] = scene_->stateHash();
    for (const auto& [name, value] : reportFields_) r[name] = value();
    return r;
}

}  // namespace engine
