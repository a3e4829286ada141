#pragma once

#include <memory>

#include "app/Options.h"
#include "engine/core/World.h"

// The game executable: builds the world with its services and scenes from the options,
// runs frames until asked to stop, then writes what the options asked for.
class GameApp {
public:
    explicit GameApp(const Options& options);
    ~GameApp();
    // Exit code: 0 on a normal end, 2 for a bad scene name or input file.
    int run();

private:
    int runHeadless();
    void writeOutputs(double wallSeconds);

    Options options_;
    std::unique_ptr<engine::World> world_;
};
