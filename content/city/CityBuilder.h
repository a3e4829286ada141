#pragma once

#include <memory>

#include "content/city/CityLayout.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace content {

// Turns a CityLayout into scene objects: the ground as one merged mesh, one mesh
// collider and one navigation source per surface (tagged "street", "pavement", "grass",
// "sand", "Water"), the buildings, trees and lamp posts, the sun, the cameras, the player
// at the start and the parked vehicles (made from the world's templates, so that the
// game's components come with them).
//
// Call while a scene is being built (a scene builder, or a test's scene); the objects are
// created inside one build scope. Returns the root "City", which carries a CityMap.
class CityBuilder {
public:
    // The sky of the city by night (the cameras' background).
    static constexpr engine::Vec4 kNightSky{0.02f, 0.025f, 0.05f, 1};

    // `night`: the sun is a faint, cool moon that lights little of the ambient.
    static engine::GameObject& build(engine::Scene& scene, std::shared_ptr<const CityLayout> layout,
                                     bool night = false);
};

}  // namespace content
