#include "game/vehicles/BikeTemplates.h"

#include "content/models/BikeModel.h"
#include "content/models/ModelTemplates.h"
#include "content/sounds/GameSounds.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Light.h"
#include "game/companion/GirlSitBikeHandler.h"
#include "game/player/BikeComponents.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/CarTemplates.h"

namespace game {

namespace {

engine::AudioSource& sound(engine::GameObject& bike, content::GameSounds::Clip clip, bool loop, float volume) {
    auto& s = bike.addComponent<engine::AudioSource>();
    s.setClip(std::move(clip));
    s.setLoop(loop);
    s.setVolume(volume);
    s.setSpatialBlend(1);
    s.setMinDistance(2);
    s.setMaxDistance(100);
    return s;
}

}  // namespace

BikeControl& BikeTemplates::equip(engine::GameObject& bike, VehicleStatus status) {
    const content::GameSounds& clips = content::GameSounds::get();
    engine::Transform& root = bike.transform();
    if (auto* rb = bike.getComponent<engine::RigidBody>()) rb->setKinematic(false);
    AIVehicle& ai = bike.addComponent<AIVehicle>();
    ai.vehicleStatus = status;
    BikeControl& bc = bike.addComponent<BikeControl>();

    bike::ConnectWheel& w = bc.bikeWheels.wheels;
    w.wheelFront = root.find("Body/AxleFront/WheelFront");
    w.wheelBack = root.find("Body/AxleBack/WheelBack");
    w.AxleFront = root.find("Body/AxleFront");
    w.AxleBack = root.find("Body/AxleBack");
    if (engine::Transform* t = root.find("Body/BrakeLight"))
        if (auto* l = t->gameObject().getComponent<engine::Light>()) bc.bikeLights.brakeLights.emplace_back(l);

    engine::AudioSource& engineSound = sound(bike, clips.engineTone, true, 0.5f);
    engineSound.play();  // always running; the controller mutes it while parked
    bc.bikeSounds.IdleEngine = &engineSound;
    bc.bikeSounds.crash = &sound(bike, clips.crash, false, 1);
    bc.bikeSounds.horn = &sound(bike, clips.horn, false, 1);
    bc.bikeSounds.nitro = &sound(bike, clips.boost, true, 0);

    bc.bikeParticles.brakeParticlePrefab = CarTemplates::wheelParticleTemplate();
    bc.bikeSetting.hitGround = CarTemplates::surfaces();
    bc.bikeSetting.MainBody = root.find("Body");
    bc.bikeSetting.bikeSteer = root.find("Body/Handlebar");
    // The model's origin is on the ground: the centre of mass sits at the engine, 0.45 up.
    // (Below the ground, as it would be 0.6 under the origin, braking would lift the nose.)
    bc.bikeSetting.shiftCentre = {0, 0.45f, 0};
    // Light enough to turn as a motorbike's wheels do, heavy enough that one physics step
    // of the engine's drive does not spin the tyre past its grip.
    bc.bikeWheels.setting.Weight = kWheelMass;
    return bc;
}

void BikeTemplates::registerAll(engine::TemplateLibrary& library) {
    library.add(content::ModelTemplates::kMotorbike, [](engine::Scene& scene) -> engine::GameObject& {
        content::BikeDesign design;
        design.withRider = false;
        engine::GameObject& bike = content::BikeModel::build(scene, design);
        equip(bike, VehicleStatus::EmptyOff);
        BikeComponents::fit(bike);
        GirlSitBikeHandler::fit(bike);
        return bike;
    });
}

}  // namespace game
