/*
 * Ties the engine, the game content and the command-line options into one run. The constructor
 * picks a render mode, installs the services and registers the scenes, keeping a content failure
 * as text. run() then loads the script and scene, applies the options that need a loaded scene,
 * and enters either the windowed or the headless loop. Both loops tick the same world and finish
 * with writeOutputs and printSummary, so they differ only in timing, input and when a capture is
 * requested.
 */
#include "app/GameApp.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/DefaultScene.h"
#include "app/SdlInput.h"
#include "content/city/CityScenes.h"
#include "game/GameSetup.h"
#include "game/traffic/TrafficWatch.h"
#include "engine/ads/Ads.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/QualitySettings.h"

namespace {
constexpr long kHeadlessDefaultFrames = 600;
// With an input script and no --frames, a run lasts until one second after its last event.
constexpr double kScriptTailSeconds = 1.0;
}  // namespace

// Content errors do not stop construction: they are stored in contentError_, which run() checks
// before anything else. The world must exist before the systems, which must exist before the ads
// and report fields that use them.
GameApp::GameApp(const Options& options) : options_(options) {
    engine::WorldOptions wo;
    wo.seed = options_.seed;
    wo.markers = options_.markers;
    wo.dataDir = options_.dataDir.empty() ? engine::Prefs::defaultDataDir() : options_.dataDir;
    world_ = std::make_unique<engine::World>(wo);

    // A window when there is a display to open it on; otherwise the game runs headless and
    // draws offscreen only for the frame that a screenshot needs.
    engine::RenderSettings rs;
    const bool display = hasDisplay();
    if (!options_.headless && display) {
        rs.mode = engine::RenderMode::Window;
    } else if (!options_.screenshotFile.empty()) {
        // Nothing is shown here, so drawing each frame would be wasted; the headless loop asks for
        // the one frame it wants.
        rs.mode = engine::RenderMode::Offscreen;
        rs.drawEveryFrame = false;
    } else {
        rs.mode = engine::RenderMode::None;
    }
    if (!options_.headless && !display) engine::Log::info("no display found: running headless");
    engine::EngineSystemsOptions eo;
    eo.render = rs;
    // Headless runs make no sound; the mix still runs, so --audio-out records it.
    eo.audio.openDevice = rs.mode == engine::RenderMode::Window;
    systems_ = engine::installEngineSystems(*world_, eo);
    render_ = systems_.render;
    world_->addSystem<engine::Ads>(engine::Ads::makeProvider(options_.adsProvider, *world_));
    // The callback captures this and reads render_ when it is called, so the counts are those of
    // that moment. The GameApp must outlive any report, which holds because it owns the world.
    world_->addReportField("render", [this] {
        const engine::RenderMode m = render_->mode();
        return nlohmann::json{
            {"mode", m == engine::RenderMode::Window ? "window" : m == engine::RenderMode::Offscreen ? "offscreen" : "none"},
            {"framesDrawn", render_->framesDrawn()},
            {"drawCalls", render_->drawCalls()}};
    });
    world_->addReportField("traffic", [this]() -> nlohmann::json {
        // Looked up at report time, since the scene is not loaded yet. Without a watch object the
        // field is JSON null.
        const game::TrafficWatch* watch = world_->scene().findObjectOfType<game::TrafficWatch>();
        return watch != nullptr ? watch->report() : nlohmann::json();
    });
    registerDefaultScene(*world_);
    content::CityScenesOptions co;
    co.cityFile = options_.cityFile;
    co.night = options_.night;
    game::GameSettings gs;
    gs.controlMode = options_.touchControls ? game::ControlMode::touch : game::ControlMode::simple;
    gs.houseAdServer = options_.houseAdServer;
    // Must come before registerScenes, which receives the returned hook through co.afterBuild.
    co.afterBuild = game::GameSetup::install(*world_, gs);
    // The fallback text matters: run() recognises a failure only by a non-empty contentError_.
    if (!content::registerScenes(*world_, co, contentError_) && contentError_.empty())
        contentError_ = "the city could not be built";
}

GameApp::~GameApp() = default;

// Checks run in order of dependence: content, script, scene, then traffic and camera, which both
// need the loaded scene. Each failed check prints its message and returns before a frame is run.
int GameApp::run() {
    if (!contentError_.empty()) {
        std::fprintf(stderr, "citydrive: %s\n", contentError_.c_str());
        return 2;
    }
    if (!options_.inputFile.empty()) {
        std::string error;
        // A script may last as long as the longest run that --frames can ask for.
        const double longest = double(Options::kMaxFrames) * headlessFrameSeconds() - kScriptTailSeconds;
        // The limit leaves room for the tail second. At 60 frames a second, 1000000000 frames are
        // about 16.7 million seconds of game time, less that one second.
        auto script = engine::InputScript::load(options_.inputFile, error, longest);
        if (!script) {
            std::fprintf(stderr, "citydrive: %s\n", error.c_str());
            return 2;
        }
        // Read by runHeadless to work out the run length; it stays 0 without a script.
        scriptSeconds_ = script->duration();
        world_->setInputScript(std::move(*script));
    }
    const std::string sceneName = options_.scene.empty() ? std::string(content::kCitySceneName) : options_.scene;
    if (!world_->loadScene(sceneName)) {
        std::string names;
        for (const auto& n : world_->sceneNames()) names += (names.empty() ? "" : ", ") + n;
        std::fprintf(stderr, "citydrive: no scene named '%s' (scenes: %s)\n", engine::Log::excerpt(sceneName).c_str(),
                     names.c_str());
        return 2;
    }
    if (options_.traffic > 0) game::TrafficWatch::populate(world_->scene(), options_.traffic);
    if (!options_.cameraName.empty() && !showCamera(options_.cameraName)) {
        std::fprintf(stderr, "citydrive: scene '%s' has no camera object named '%s'\n", sceneName.c_str(),
                     engine::Log::excerpt(options_.cameraName).c_str());
        return 2;
    }
    // Starts after the checks above, so a run refused with code 2 never begins a recording.
    if (!options_.audioOutFile.empty() && !systems_.audio->startRecording(options_.audioOutFile)) {
        std::fprintf(stderr, "citydrive: cannot write the sound to %s\n", options_.audioOutFile.c_str());
        return 1;
    }
    int code = render_->mode() == engine::RenderMode::Window ? runWindowed() : runHeadless();
    // Recording is stopped on both paths, before the exit code is final. A sound failure turns 0
    // into 1 but leaves another failure code alone.
    if (!options_.audioOutFile.empty() && !systems_.audio->stopRecording()) {
        std::fprintf(stderr, "citydrive: the sound could not be written completely to %s\n",
                     options_.audioOutFile.c_str());
        if (code == 0) code = 1;
    }
    return code;
}

// Each tick gets the same time step whatever the machine's speed, so game time does not depend on
// the wall clock, which is measured for the report and summary only.
int GameApp::runHeadless() {
    const auto start = std::chrono::steady_clock::now();
    const float frameSeconds = headlessFrameSeconds();
    // Rounded up so the tail is not cut short: a script ending at 4 s, at 60 frames a second,
    // gives (4 + 1) * 60 = 300 frames.
    const long scripted = long(std::ceil((scriptSeconds_ + kScriptTailSeconds) / frameSeconds));
    // An explicit --frames wins over both defaults, even 0, which skips the loop and goes straight
    // to the outputs.
    const long frames = options_.frames.value_or(options_.inputFile.empty() ? kHeadlessDefaultFrames : scripted);
    const bool screenshot = !options_.screenshotFile.empty();
    for (long i = 0; i < frames && !world_->quitRequested(); ++i) {
        // Requested before the tick, because the frame is drawn inside it. If a quit ends the loop
        // sooner, writeOutputs draws the picture instead.
        if (screenshot && i == frames - 1) render_->requestCapture();
        world_->tick(frameSeconds);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool ok = writeOutputs(wall);
    printSummary(wall);
    return ok ? 0 : 1;
}

// Time steps here are measured, so game time follows the wall clock. Without --frames the loop
// ends only when pump() returns false or the world asks to quit.
int GameApp::runWindowed() {
    // The touch controls are pressed with the pointer: it stays free for them.
    SdlInput events(world_->input(), render_->nativeWindow(), !options_.touchControls);
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    const bool screenshot = !options_.screenshotFile.empty();
    for (long i = 0; !options_.frames || i < *options_.frames; ++i) {
        // Events are pumped first so that this frame already sees them; a quit leaves before
        // another tick.
        if (!events.pump() || world_->quitRequested()) break;
        const auto now = std::chrono::steady_clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        // The window may close at any frame: keep the newest one for the screenshot.
        if (screenshot) render_->requestCapture();
        world_->tick(dt);
        // Read anew each frame, so a change of quality settings during play takes effect at once.
        const int fps = engine::QualitySettings::targetFrameRate();
        // The wait is counted from the start of the frame, so the tick's own time is included. At
        // 60 frames a second a tick of 10 ms leaves about 6.7 ms to sleep, and one longer than
        // 16.7 ms leaves none.
        if (engine::QualitySettings::vSyncCount() == 0 && fps > 0)
            std::this_thread::sleep_until(now + std::chrono::duration<double>(1.0 / fps));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool ok = writeOutputs(wall);
    printSummary(wall);
    return ok ? 0 : 1;
}

void GameApp::printSummary(double wall) const {
    const auto& t = world_->time();
    std::printf("citydrive: scene '%s', %llu frames, %.2f s simulated in %.2f s, %zu objects\n",
                world_->scene().name().c_str(), static_cast<unsigned long long>(t.frameCount()),
                t.time(), wall, world_->scene().objectCount());
}

// The screenshot and the report are independent: a failure of the first is noted in ok and the
// second is still tried.
bool GameApp::writeOutputs(double wallSeconds) {
    bool ok = true;
    if (!options_.screenshotFile.empty()) {
        // A run that ended before its last planned frame (a scripted quit) draws one now.
        if (!render_->capturedFrame()) render_->renderNow();
        // Tested a second time because renderNow may have produced nothing.
        if (!render_->capturedFrame()) {
            std::fprintf(stderr, "citydrive: cannot take a screenshot: no GL context could be made\n");
            ok = false;
        } else if (!render_->writeCapture(options_.screenshotFile)) {
            std::fprintf(stderr, "citydrive: cannot write the screenshot to %s\n", options_.screenshotFile.c_str());
            ok = false;
        }
    }
    if (!options_.reportFile.empty()) {
        std::ofstream out(options_.reportFile);
        out << world_->report(wallSeconds).dump(2) << "\n";
        // Closing flushes the buffered text, so the test below also catches a write that fails
        // only at the end, such as on a full disk.
        out.close();
        if (!out) {
            std::fprintf(stderr, "citydrive: cannot write the report to %s\n", options_.reportFile.c_str());
            ok = false;
        }
    }
    return ok;
}

// Fails alike for a missing object and for one without a camera component. Needs a loaded scene.
bool GameApp::showCamera(const std::string& name) {
    engine::GameObject* object = world_->scene().find(name);
    engine::Camera* camera = object != nullptr ? object->getComponent<engine::Camera>() : nullptr;
    if (camera == nullptr) return false;
    // Drawn last and over the whole screen, it covers what the game's own cameras show.
    camera->setEnabled(true);
    camera->setDepth(1000);
    return true;
}

// Looks for an X11 or Wayland session in the environment. A variable that is set but empty counts
// as absent.
bool GameApp::hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v != nullptr && *v != '\0') return true;
    }
    return false;
}
