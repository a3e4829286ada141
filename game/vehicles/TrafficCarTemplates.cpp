/*
 * Builds the AI-driven traffic cars, one shared template per body style. Single cars come from
 * instantiating a template, while registration publishes the same templates to a library under
 * their names. Both paths end in one build function, which makes the model, equips it with a
 * controller, and then sets the driver's values and its probe origin.
 */
#include "game/vehicles/TrafficCarTemplates.h"

#include <array>

#include "content/models/ContentLayers.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "game/player/CarComponents.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/GizmoObject.h"
#include "game/vehicles/CarTemplates.h"
#include "game/vehicles/VehicleControl.h"

namespace game {

namespace {

using content::CarBody;
using content::ContentLayers;

// The order matters: carTemplate() pairs these entries with its templates by index and falls back
// to index 1, the sedan.
constexpr std::array<CarBody, 3> kBodies{CarBody::Hatchback, CarBody::Sedan, CarBody::Van};

engine::GameObject& build(engine::Scene& scene, CarBody body) {
    return scene.build([&]() -> engine::GameObject& {
        content::CarDesign design;
        design.body = body;
        design.withDriver = true;
        engine::GameObject& car = content::CarModel::build(scene, design);
        const content::CarDimensions size = content::CarModel::dimensions(body);

        CarFitting fitting;
        // With AI status the controller takes steering, throttle and brake from the car's
        // AIVehicle instead of the input hub.
        fitting.status = VehicleStatus::AI;
        fitting.wheelRadius = size.wheelRadius;
        VehicleControl& vc = CarTemplates::equip(car, fitting);
        // From this speed on, in a forward gear, the controller stops driving the powered wheels
        // and brakes them instead.
        vc.carSetting.LimitForwardSpeed = TrafficCarTemplates::kLimitForwardSpeed;
        // The controller reduces the lock only once speed exceeds this number, so at the limit of
        // 22 the divisor is still 1 and the full 35 degrees remain available.
        vc.carSetting.maxSteerAngle = TrafficCarTemplates::kMaxSteerAngle;
        vc.carSetting.showNormalGizmos = false;
        CarComponents::fit(car);

        engine::GameObject& probeOrigin = scene.createObject("RaycastPoint", &car.transform());
        // Half the length reaches the front bumper from the car's middle: a 4 m body puts the
        // probe at z = 2 + 0.4 = 2.4.
        probeOrigin.transform().setLocalPosition(
            {0, TrafficCarTemplates::kProbeHeight, size.length * 0.5f + TrafficCarTemplates::kProbeAhead});
        auto& marker = probeOrigin.addComponent<GizmoObject>();
        marker.gizmoShape = GizmoShape::Sphere;
        marker.gizmoSize = 0.15f;
        marker.gizmoColor = {1, 0.5f, 0, 1};

        // Needs the AIVehicle to be on the car by now; the pointer is not checked.
        AIVehicle& ai = *car.getComponent<AIVehicle>();
        ai.forwardSpeed = TrafficCarTemplates::kForwardSpeed;
        ai.nextNodeDistance = TrafficCarTemplates::kNextNodeDistance;
        ai.raycastPoint = probeOrigin.transform();
        // What moves on the road, and the walls a car pushed off it must back away from; not
        // the lamp posts and trees on the corners, which would stop every car that turns.
        ai.layerMask = (1u << ContentLayers::kVehicle) | (1u << ContentLayers::kHuman) |
                       (1u << ContentLayers::kBuildings);
        return car;
    });
}

}  // namespace

std::string TrafficCarTemplates::templateName(CarBody body) {
    switch (body) {
        case CarBody::Hatchback: return "TrafficHatchback";
        case CarBody::Sedan: return "TrafficSedan";
        case CarBody::Van: return "TrafficVan";
    }
    return "TrafficSedan";
}

engine::TemplateRef TrafficCarTemplates::carTemplate(CarBody body) {
    // Built on the first call and kept for the rest of the run, so later calls share the same
    // objects.
    static const std::array<engine::TemplateRef, 3> templates = [] {
        std::array<engine::TemplateRef, 3> t;
        for (size_t i = 0; i < kBodies.size(); ++i) {
            const CarBody b = kBodies[i];
            // The body is captured by value because the builder runs long after this loop has
            // ended.
            t[i] = std::make_shared<const engine::Template>(
                templateName(b), [b](engine::Scene& scene) -> engine::GameObject& { return build(scene, b); });
        }
        return t;
    }();
    for (size_t i = 0; i < kBodies.size(); ++i)
        if (kBodies[i] == body) return templates[i];
    return templates[1];
}

AIVehicle& TrafficCarTemplates::create(engine::Scene& scene, const engine::Vec3& position,
                                       const engine::Quat& rotation, CarBody body) {
    engine::GameObject& car = scene.instantiate(*carTemplate(body), position, rotation);
    return *car.getComponent<AIVehicle>();
}

void TrafficCarTemplates::registerAll(engine::TemplateLibrary& library) {
    for (const CarBody body : kBodies) {
        const engine::TemplateRef t = carTemplate(body);
        // Capturing the reference by value keeps the template alive for as long as the library
        // holds the builder.
        library.add(t->name(), [t](engine::Scene& scene) -> engine::GameObject& { return t->build(scene); });
    }
}

}  // namespace game
