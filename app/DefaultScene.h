#pragma once

#include <string_view>

#include "engine/core/World.h"

inline constexpr std::string_view kGroundSceneName = "ground";

// An open ground with a few shapes, a light and a camera: a quick look at the renderer.
void registerDefaultScene(engine::World& world);
