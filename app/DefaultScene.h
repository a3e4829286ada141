#pragma once

#include <string_view>

#include "engine/core/World.h"

inline constexpr std::string_view kDefaultSceneName = "ground";

// An open ground with a light and a camera: the scene that runs when nothing else is asked for.
void registerDefaultScene(engine::World& world);
