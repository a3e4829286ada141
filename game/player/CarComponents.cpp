/*
 * Builds a car's entry record and holds the seat and throw steps that bikes use too. `start` keeps
 * the picked driver in `seatedDriver`; `update` throws that driver once, after `driving` is
 * cleared. The children must already exist when `fit` looks them up.
 */
#include "game/player/CarComponents.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "game/player/EntryRecordFit.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

namespace game {

namespace math = engine::math;

engine::Transform* CarComponents::seatDriver(engine::Component& record,
                                             const std::vector<engine::Ref<engine::GameObject>>& drivers) {
    if (drivers.empty()) return nullptr;
    const int pick = record.random().range(0, int(drivers.size()));
    engine::GameObject& driver = *engine::Required<engine::GameObject>(drivers[size_t(pick)]);
    driver.setActive(true);
    // The seated figure must not push its own vehicle.
    for (engine::Collider* c : driver.getComponentsInChildren<engine::Collider>()) c->setEnabled(false);
    return &driver.transform();
}

void CarComponents::throwDriver(engine::Component& record, engine::Transform& driver,
                                const std::vector<std::shared_ptr<const engine::AudioClip>>& clips,
                                const engine::Transform* placeAt) {
    engine::GameObject& figure = driver.gameObject();
    // Cars pass their handle trigger, so the driver lands outside the door; bikes pass null and
    // the rider falls from the seat.
    if (placeAt != nullptr) driver.setPosition(placeAt->position());
    for (engine::RigidBody* b : figure.getComponentsInChildren<engine::RigidBody>()) b->setKinematic(false);
    for (engine::Collider* c : figure.getComponentsInChildren<engine::Collider>()) c->setEnabled(true);
    // A world rotation, so the vehicle's own heading does not matter. Pitch and lifetime are this
    // class's constants, for bikes as well.
    driver.setRotation(math::euler(kThrownPitch, 0, 0));
    // A record without death sounds, or a figure without a source, is thrown out silently.
    if (auto* source = figure.getComponent<engine::AudioSource>(); source != nullptr && !clips.empty()) {
        source->setClip(clips[size_t(record.random().range(0, int(clips.size())))]);
        source->play();
    }
    record.scene().destroy(figure, kDriverLifetime);
    // The destruction above is delayed, so the figure can still be detached here; otherwise a
    // vehicle driving off would carry it along.
    driver.setParent(nullptr);
}

CarComponents& CarComponents::fit(engine::GameObject& car) {
    engine::Transform& root = car.transform();
    auto& record = car.addComponent<CarComponents>();
    record.handleTrigger = root.find("HandleTrigger");
    record.door = root.find("DoorLeft");
    record.sitPoint = root.find("SitPoint");
    fitSharedEntryParts(root, record);
    return record;
}

void CarComponents::start() { seatedDriver = seatDriver(*this, DriversArray); }

void CarComponents::update() {
    engine::Transform* driver = seatedDriver.get();
    if (driver == nullptr || driving) return;
    throwDriver(*this, *driver, deathSoundClips, &*handleTrigger);
    seatedDriver.reset();
}

}  // namespace game
