#include "app/GameApp.h"

#include <chrono>
#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/DefaultScene.h"
#include "engine/core/Log.h"

namespace {
constexpr float kHeadlessFrameSeconds = 1.0f / 60.0f;
constexpr long kHeadlessDefaultFrames = 600;
}  // namespace

GameApp::GameApp(const Options& options) : options_(options) {
    engine::WorldOptions wo;
    wo.seed = options_.seed;
    wo.dataDir = options_.dataDir.empty() ? engine::Prefs::defaultDataDir() : options_.dataDir;
    world_ = std::make_unique<engine::World>(wo);
    registerDefaultScene(*world_);
}

GameApp::~GameApp() = default;

int GameApp::run() {
    if (!options_.inputFile.empty()) {
        std::string error;
        auto script = engine::InputScript::load(options_.inputFile, error);
        if (!script) {
            std::fprintf(stderr, "citydrive: %s\n", error.c_str());
            return 2;
        }
        world_->setInputScript(std::move(*script));
    }
    const std::string sceneName = options_.scene.empty() ? std::string(kDefaultSceneName) : options_.scene;
    if (!world_->loadScene(sceneName)) {
        std::string names;
        for (const auto& n : world_->sceneNames()) names += (names.empty() ? "" : ", ") + n;
        std::fprintf(stderr, "citydrive: no scene named '%s' (scenes: %s)\n", sceneName.c_str(),
                     names.c_str());
        return 2;
    }
    return runHeadless();
}

int GameApp::runHeadless() {
    const auto start = std::chrono::steady_clock::now();
    const long frames = options_.frames.value_or(kHeadlessDefaultFrames);
    for (long i = 0; i < frames && !world_->quitRequested(); ++i) world_->tick(kHeadlessFrameSeconds);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    writeOutputs(wall);
    const auto& t = world_->time();
    std::printf("citydrive: scene '%s', %llu frames, %.2f s simulated in %.2f s, %zu objects\n",
                world_->scene().name().c_str(), static_cast<unsigned long long>(t.frameCount()),
                t.time(), wall, world_->scene().objectCount());
    return 0;
}

void GameApp::writeOutputs(double wallSeconds) {
    if (!options_.reportFile.empty()) {
        std::ofstream out(options_.reportFile);
        out << world_->report(wallSeconds).dump(2) << "\n";
        if (!out) engine::Log::error("could not write the report to " + options_.reportFile);
    }
}
