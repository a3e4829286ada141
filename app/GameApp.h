#pragma once

#include <memory>

#include "app/Options.h"
#include "engine/core/World.h"
#include "engine/EngineSystems.h"

// The game executable: builds the world with its services and scenes from the options,
// runs frames until asked to stop, then writes what the options asked for.
class GameApp {
public:
    explicit GameApp(const Options& options);
    ~GameApp();
    // Exit code: 0 on a normal end, 1 when a screenshot, report or sound file could not be
    // written, 2 for bad options, a bad scene or camera name or an unreadable input file.
    int run();

private:
    int runHeadless();
    int runWindowed();
    // False (after a message) when a screenshot or report was asked for and could not be written.
    bool writeOutputs(double wallSeconds);
    void printSummary(double wallSeconds) const;
    // Turns on the camera of the object named `name` over the others; false when none.
    bool showCamera(const std::string& name);
    static bool hasDisplay();
    // Game time of one headless frame, from --fps.
    float headlessFrameSeconds() const { return 1.0f / float(options_.frameRate); }

    Options options_;
    double scriptSeconds_ = 0;  // time of the input script's last event
    std::string contentError_;  // why the scenes could not be registered, if they could not
    std::unique_ptr<engine::World> world_;
    engine::EngineSystems systems_;
    engine::RenderSystem* render_ = nullptr;
};
