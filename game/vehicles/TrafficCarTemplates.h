#pragma once

#include <string>

#include "content/models/CarModel.h"
#include "engine/core/Math.h"
#include "engine/core/Template.h"

namespace engine {
class Scene;
class TemplateLibrary;
}  // namespace engine

namespace game {

class AIVehicle;

// The traffic's cars: the content's car models with a seated driver, their controller in
// occupancy state `AI` and the traffic driver's designer values. Each car carries a probe
// origin "RaycastPoint" (with a GizmoObject) at bumper height in front of and outside its
// body, so that no probe starts inside the car's own colliders; its probes see vehicles,
// people and buildings, not the lamp posts and trees on the corners nor the triggers. Its colliders are tagged
// "Vehicle" (the body's and the root's tag).
//
// The route is the spawner's to set: `currentNode`, `wayMove`, `myStatue` and `nextNode`
// of the car's AIVehicle, before its first frame.
class TrafficCarTemplates {
public:
    // Driver and controller values of every traffic car.
    static constexpr float kForwardSpeed = 20;      // throttle level: command 0.4
    static constexpr float kNextNodeDistance = 3;   // m: below the 4 m from a stop line to its junction
    static constexpr float kLimitForwardSpeed = 22; // speed measure (about 29 km/h): corners at lock stay in grip
    static constexpr float kMaxSteerAngle = 35;     // degrees of front-wheel lock: turns at the city's junctions
    static constexpr float kProbeHeight = 0.55f;    // m above the car's origin (the ground)
    static constexpr float kProbeAhead = 0.4f;      // m in front of the bumper

    // "TrafficHatchback", "TrafficSedan", "TrafficVan".
    static std::string templateName(content::CarBody body);
    // The template of a traffic car of this body (built once, shared).
    static engine::TemplateRef carTemplate(content::CarBody body);
    // Creates a traffic car in `scene` with its origin (on the ground, under the middle of
    // the car) at `position`, facing along `rotation`, and returns its driver. Its start
    // steps run before its first frame.
    static AIVehicle& create(engine::Scene& scene, const engine::Vec3& position, const engine::Quat& rotation,
                             content::CarBody body = content::CarBody::Sedan);
    // Registers the three traffic car templates by name. Call at start-up before the
    // scenes are registered.
    static void registerAll(engine::TemplateLibrary& library);
};

}  // namespace game
