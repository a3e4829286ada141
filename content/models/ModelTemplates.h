#pragma once

#include <string>
#include <string_view>

#include "content/models/CarModel.h"
#include "engine/core/Math.h"

namespace engine {
class GameObject;
class Scene;
class TemplateLibrary;
}  // namespace engine

namespace content {

// The object templates of the game's people and vehicles, by name. registerAll() adds
// the bare models (no game components); a game issue that drives one of them registers
// the same name again with a factory that builds the model through these functions and
// adds its components, and the scenes pick that up because they instantiate by name.
class ModelTemplates {
public:
    static constexpr const char* kPlayer = "PlayerController";  // also the player object's name
    static constexpr const char* kCompanion = "Companion";
    static constexpr const char* kMotorbike = "Motorbike";
    static constexpr const char* kCarHatchback = "CarHatchback";
    static constexpr const char* kCarSedan = "CarSedan";
    static constexpr const char* kCarVan = "CarVan";
    static constexpr int kPedestrianCount = 4;
    // "Pedestrian1" .. "Pedestrian4" (variant taken modulo kPedestrianCount).
    static std::string pedestrianTemplateName(int variant);
    static std::string carTemplateName(CarBody body);

    // Adds every template above to the library (replacing ones of the same name).
    static void registerAll(engine::TemplateLibrary& library);
    // Builds the bare model a template name stands for; an unknown name builds an empty
    // object of that name and logs an error once.
    static engine::GameObject& buildBare(engine::Scene& scene, std::string_view name);

    // Gives a car or bike its body colour: every renderer under `vehicle` whose material
    // is the body paint ("CarBody", "BikeBody") gets its own instance in that colour.
    static void setBodyColour(engine::GameObject& vehicle, const engine::Vec4& colour);
};

}  // namespace content
