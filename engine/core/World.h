#pragma once

#include <array>
#include <cstddef>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Input.h"
#include "engine/core/InputScript.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/WorldSystem.h"

namespace engine {

// The phases of one frame, in the order World::tick runs them.
enum class Phase {
    Start, Input, Physics, Frame, Animation, AfterFrame, Render, Gui, Destruction, Count
};
const char* phaseName(Phase p);

struct WorldOptions {
    uint64_t seed = 1;
    std::string dataDir;  // stored preferences; empty keeps them in memory only
    // The marker view: every frame, after the after-frame hooks, each component's
    // onDrawGizmos runs (see engine/render/Gizmos.h). Off, that hook is never listed
    // nor called.
    bool markers = false;
};

// Holds the running game: the loaded scene, the engine services, clocks, input, random
// numbers, preferences and the template and scene libraries. tick() is the only loop.
class World {
public:
    using SceneBuilder = std::function<void(Scene&)>;

    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Scene& scene() { return *scene_; }
    const Time& time() const { return time_; }
    Time& time() { return time_; }
    Input& input() { return input_; }
    Random& random() { return random_; }
    Prefs& prefs() { return prefs_; }
    TemplateLibrary& templates() { return templates_; }
    const WorldOptions& options() const { return options_; }

    template <class T, class... Args>
    T& addSystem(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *s;
        const size_t slot = systemSlot<std::remove_cv_t<T>>();
        if (systemBySlot_.size() <= slot) systemBySlot_.resize(slot + 1, nullptr);
        systemBySlot_[slot] = &ref;
        systems_.push_back(std::move(s));
        return ref;
    }
    // The system added as a T (not one of a type derived from T), or null.
    template <class T>
    T* system() const {
        const size_t slot = systemSlot<std::remove_cv_t<T>>();
        return slot < systemBySlot_.size() ? static_cast<T*>(systemBySlot_[slot]) : nullptr;
    }

    void registerScene(std::string name, SceneBuilder builder);
    bool hasScene(std::string_view name) const;
    std::vector<std::string> sceneNames() const;
    // Replaces the scene by a new one built by the named builder; level time restarts.
    // False (nothing changes) for an unknown name.
    bool loadScene(std::string_view name);
    // Replaces the scene by an empty one (tests build into it).
    Scene& newScene(std::string name = "empty");

    // Runs one frame of `frameSeconds` (real time): see the order in World.cpp.
    void tick(float frameSeconds);
    void setInputScript(InputScript script) { script_ = std::move(script); }
    bool quitRequested() const { return quit_; }
    void requestQuit() { quit_ = true; }

    // Seconds spent in each phase since the start.
    double phaseSeconds(Phase p) const { return phaseSeconds_[size_t(p)]; }
    // Adds a named field to the run report (the value is read when the report is made).
    void addReportField(std::string name, std::function<nlohmann::json()> value);
    nlohmann::json report(double wallSeconds) const;
    // Called once per phase, for tests that record the frame order.
    void setPhaseObserver(std::function<void(Phase)> observer) { phaseObserver_ = std::move(observer); }

private:
    // A number of its own for each system type, given when the type is first added or
    // looked for: components look systems up every frame (every physics query does).
    static size_t nextSystemSlot();
    template <class T>
    static size_t systemSlot() {
        static const size_t slot = nextSystemSlot();
        return slot;
    }

    void enter(Phase p);
    void leave(Phase p);
    void unloadScene();

    WorldOptions options_;
    Time time_;
    Input input_;
    Random random_;
    Prefs prefs_;
    TemplateLibrary templates_;
    std::map<std::string, SceneBuilder, std::less<>> sceneBuilders_;
    std::vector<std::unique_ptr<WorldSystem>> systems_;
    std::vector<WorldSystem*> systemBySlot_;  // by systemSlot<T>()
    std::unique_ptr<Scene> scene_;
    std::optional<InputScript> script_;
    std::vector<std::pair<std::string, std::function<nlohmann::json()>>> reportFields_;
    std::array<double, size_t(Phase::Count)> phaseSeconds_{};
    std::chrono::steady_clock::time_point phaseStart_;
    std::function<void(Phase)> phaseObserver_;
    bool quit_ = false;
};

}  // namespace engine
