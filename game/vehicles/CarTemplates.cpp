#include "game/vehicles/CarTemplates.h"

#include <string>

#include "content/models/CarModel.h"
#include "content/models/ModelTemplates.h"
#include "content/sounds/GameSounds.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "game/companion/GirlDoorHandler.h"
#include "game/player/CarComponents.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/VehicleControl.h"

namespace game {

namespace {

// The car's sources sit on its root: extra child objects would only add to what every
// move of the car has to update.
engine::AudioSource& sound(engine::GameObject& car, content::GameSounds::Clip clip, bool loop, float volume) {
    auto& s = car.addComponent<engine::AudioSource>();
    s.setClip(std::move(clip));
    s.setLoop(loop);
    s.setVolume(volume);
    s.setSpatialBlend(1);
    s.setMinDistance(3);
    s.setMaxDistance(120);
    return s;
}

engine::Transform* child(engine::GameObject& car, const char* path) { return car.transform().find(path); }

}  // namespace

engine::TemplateRef CarTemplates::wheelParticleTemplate() {
    static const engine::TemplateRef tpl = std::make_shared<const engine::Template>(
        "WheelParticle", [](engine::Scene& scene) -> engine::GameObject& {
            engine::GameObject& o = scene.createObject("WheelParticle");
            auto& ps = o.addComponent<engine::ParticleSystem>();
            engine::ParticleSettings& s = ps.settings();
            s.emitting = false;
            s.rate = 40;
            s.lifetime = 1.2f;
            s.startSize = 0.35f;
            s.endSize = 1.4f;
            s.startSpeed = 1.2f;
            s.spreadAngle = 40;
            s.fadeOut = 0;
            s.maxParticles = 120;
            return o;
        });
    return tpl;
}

std::vector<HitGround> CarTemplates::surfaces() {
    const content::GameSounds& clips = content::GameSounds::get();
    return {
        HitGround{"street", false, clips.skid, clips.tyreRoad, {0.75f, 0.75f, 0.75f, 0.5f}},
        HitGround{"grass", true, clips.skid, clips.tyreGrass, {0.35f, 0.42f, 0.2f, 0.6f}},
        HitGround{"sand", true, clips.skid, clips.tyreGrass, {0.8f, 0.7f, 0.5f, 0.7f}},
    };
}

VehicleControl& CarTemplates::equip(engine::GameObject& car, const CarFitting& fitting) {
    const content::GameSounds& clips = content::GameSounds::get();
    AIVehicle& ai = car.addComponent<AIVehicle>();
    ai.vehicleStatus = fitting.status;
    VehicleControl& vc = car.addComponent<VehicleControl>();

    ConnectWheel& w = vc.carWheels.wheels;
    w.frontRight = child(car, "WheelFR");
    w.frontLeft = child(car, "WheelFL");
    w.backRight = child(car, "WheelBR");
    w.backLeft = child(car, "WheelBL");
    vc.carWheels.setting.Radius = fitting.wheelRadius;

    for (const char* side : {"Left", "Right"}) {
        if (engine::Transform* t = child(car, (std::string("BrakeLight") + side).c_str()))
            if (auto* l = t->gameObject().getComponent<engine::Light>()) vc.carLights.brakeLights.emplace_back(l);
        if (engine::Transform* t = child(car, (std::string("ReverseLight") + side).c_str()))
            if (auto* l = t->gameObject().getComponent<engine::Light>()) vc.carLights.reverseLights.emplace_back(l);
    }

    engine::AudioSource& engineSound = sound(car, clips.engineTone, true, 0.5f);
    engineSound.play();  // always running; the controller mutes it while parked
    vc.carSounds.IdleEngine = &engineSound;
    vc.carSounds.crash = &sound(car, clips.crash, false, 1);
    vc.carSounds.horn = &sound(car, clips.horn, false, 1);
    vc.carSounds.nitro = &sound(car, clips.boost, true, 0);
    vc.carSounds.openDoor = &sound(car, clips.doorOpen, false, 1);
    vc.carSounds.closeDoor = &sound(car, clips.doorClose, false, 1);

    vc.carParticles.brakeParticlePerfab = wheelParticleTemplate();
    vc.carSetting.hitGround = surfaces();
    vc.carSetting.carSteer = child(car, "SteeringColumn/SteeringWheel");
    // The models' origin is on the ground. The centre of mass sits low, under the axles, so
    // that the car's firm grip leans it in hard turns without rolling it over (higher, at
    // the axles, a full-lock turn at speed lifts it onto two wheels).
    vc.carSetting.shiftCentre = {0, 0.25f, 0};
    vc.carSetting.showNormalGizmos = true;  // body and centre of mass in the marker view
    return vc;
}

void CarTemplates::registerAll(engine::TemplateLibrary& library) {
    for (content::CarBody body : {content::CarBody::Hatchback, content::CarBody::Sedan, content::CarBody::Van}) {
        library.add(content::ModelTemplates::carTemplateName(body), [body](engine::Scene& scene) -> engine::GameObject& {
            content::CarDesign design;
            design.body = body;
            // Saloons and vans wait with someone at the wheel, whom a player taking the
            // car throws out; hatchbacks are parked empty.
            design.withDriver = body != content::CarBody::Hatchback;
            engine::GameObject& car = content::CarModel::build(scene, design);
            CarFitting fitting;
            fitting.status = VehicleStatus::EmptyOff;
            fitting.wheelRadius = content::CarModel::dimensions(body).wheelRadius;
            equip(car, fitting);
            CarComponents::fit(car);
            GirlDoorHandler::fit(car);
            return car;
        });
    }
}

}  // namespace game
