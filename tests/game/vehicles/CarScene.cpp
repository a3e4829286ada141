/*
 * Builds the small world the vehicle tests drive in and fits out cars and bikes in it. The
 * constructor sets up the control hub and the ground. Then addCar or addBike assembles a vehicle,
 * equips it from its templates, switches off its traffic driver and lets the caller tune it, all
 * within one scene build. Afterwards the tests write commands, advance time and read the result
 * through the helpers at the end.
 */
#include "tests/game/vehicles/CarScene.h"

#include "content/models/BikeModel.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Light.h"
#include "game/player/GameControl.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/BikeTemplates.h"
#include "game/vehicles/CarTemplates.h"
#include "game/vehicles/VehicleControl.h"

namespace vehicles_test {

using engine::GameObject;
using engine::Vec3;

CarScene::CarScene(const char* groundTag) {
    // The commands belong to the class and outlive a single hub, so they are cleared here and
    // again in the destructor to keep one test's input out of the next.
    game::GameControl::resetCommands();
    hub_ = &gw_.create("GameControl").addComponent<game::GameControl>();
    hub_->controlMode = game::ControlMode::touch;
    ground_ = &gw_.create("Ground");
    ground_->setTag(groundTag);
    ground_->transform().setPosition({0, -0.5f, 0});
    ground_->addComponent<engine::BoxCollider>().setSize({2000, 1, 2000});
}

CarScene::~CarScene() { game::GameControl::resetCommands(); }

game::VehicleControl& CarScene::addCar(game::VehicleStatus status, const Vec3& position, const Tune& tune) {
    engine::Scene& s = scene();
    game::VehicleControl* vc = nullptr;
    s.build([&] {
        GameObject& car = s.createObject("Car");
        car.setTag("Vehicle");
        car.transform().setPosition(position);
        car.addComponent<engine::RigidBody>().setMass(1200);
        GameObject& bodyShape = s.createObject("Body", &car.transform());
        auto& box = bodyShape.addComponent<engine::BoxCollider>();
        // The box spans y 0.4 to 1.2, which keeps the body clear of the ground and leaves the
        // wheels to carry the car.
        box.setCenter({0, 0.8f, 0});
        box.setSize({1.8f, 0.8f, 4.2f});
        // Wheel centres sit at the height of wheelRadius, 0.34, so on a car placed at y = 0 the
        // wheels just touch the ground.
        const std::pair<const char*, Vec3> wheels[] = {{"WheelFR", {0.8f, 0.34f, 1.35f}},
                                                       {"WheelFL", {-0.8f, 0.34f, 1.35f}},
                                                       {"WheelBR", {0.8f, 0.34f, -1.35f}},
                                                       {"WheelBL", {-0.8f, 0.34f, -1.35f}}};
        for (const auto& [name, p] : wheels) s.createObject(name, &car.transform()).transform().setLocalPosition(p);
        for (const char* name : {"BrakeLightLeft", "BrakeLightRight", "ReverseLightLeft"}) {
            auto& light = s.createObject(name, &car.transform()).addComponent<engine::Light>();
            light.setType(engine::LightType::Point);
            light.setIntensity(0);
        }
        GameObject& column = s.createObject("SteeringColumn", &car.transform());
        s.createObject("SteeringWheel", &column.transform()).transform().setLocalEulerAngles({0, 0, 10});
        game::CarFitting fitting;
        fitting.status = status;
        fitting.wheelRadius = 0.34f;
        vc = &game::CarTemplates::equip(car, fitting);
        // The tests write the commands themselves: the traffic driver stays off.
        car.getComponent<game::AIVehicle>()->setEnabled(false);
        // Called last, so it finds an equipped controller and can override what was set above.
        if (tune) tune(*vc);
    });
    return *vc;
}

game::BikeControl& CarScene::addBike(game::VehicleStatus status, const Vec3& position, const BikeTune& tune) {
    engine::Scene& s = scene();
    game::BikeControl* bc = nullptr;
    s.build([&] {
        content::BikeDesign design;
        design.withRider = false;
        GameObject& bike = content::BikeModel::build(s, design);
        bike.transform().setPosition(position);
        bc = &game::BikeTemplates::equip(bike, status);
        bike.getComponent<game::AIVehicle>()->setEnabled(false);
        if (tune) tune(*bc);
    });
    return *bc;
}

// The condition is asked after each step, so one that already holds on entry still costs a step,
// and with zero or negative seconds it is not asked at all. At 0.02 s a step, 5 s allow about 250
// tries.
bool CarScene::stepUntil(const std::function<bool()>& done, double seconds) {
    const double end = gw_.time().timeSinceLevelLoad() + seconds;
    while (gw_.time().timeSinceLevelLoad() < end) {
        steps(1);
        if (done()) return true;
    }
    return false;
}

// The car must carry the component, as those from addCar do, because the pointer is not checked.
game::AIVehicle& aiOf(game::VehicleControl& car) { return *car.gameObject().getComponent<game::AIVehicle>(); }
engine::RigidBody& bodyOf(game::VehicleControl& car) { return *car.gameObject().getComponent<engine::RigidBody>(); }

game::AIVehicle& aiOf(game::BikeControl& bike) { return *bike.gameObject().getComponent<game::AIVehicle>(); }
engine::RigidBody& bodyOf(game::BikeControl& bike) { return *bike.gameObject().getComponent<engine::RigidBody>(); }

float forwardSpeed(game::VehicleControl& car) {
    return glm::dot(bodyOf(car).velocity(), car.transform().forward()) * game::VehicleControl::kSpeedFactor;
}

}  // namespace vehicles_test

namespace vehicles_test {
// Scaled by the bike controller's own constant, so the result compares with bike speeds rather
// than car ones. Motion across the forward axis adds nothing.
float forwardSpeed(game::BikeControl& bike) {
    return glm::dot(bodyOf(bike).velocity(), bike.transform().forward()) * game::BikeControl::kSpeedFactor;
}
}  // namespace vehicles_test
