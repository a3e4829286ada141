/*
 * Builds a motorbike's entry record with its mount trigger, then runs the non-player rider.
 * Seating and throwing are CarComponents' shared steps; `seatedDriver` carries the rider from
 * `start` to `update`, which waits for `driving` to be cleared.
 */
#include "game/player/BikeComponents.h"

#include "content/models/ContentLayers.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "game/player/EntryRecordFit.h"
#include "engine/physics/BoxCollider.h"
#include "game/player/CarComponents.h"

namespace game {

BikeComponents& BikeComponents::fit(engine::GameObject& bike) {
    engine::Transform& root = bike.transform();
    // Beside the seat on the bike's left, facing across the bike: where the rider stands to
    // swing a leg over.
    engine::GameObject& trigger = bike.scene().createObject("HandleTrigger", &root);
    trigger.transform().setLocalPositionAndRotation({-0.85f, 0, -0.12f}, engine::math::euler(0, 90, 0));
    trigger.setLayer(content::ContentLayers::kTrigger);
    trigger.setTag("HandleTrigger");
    auto& box = trigger.addComponent<engine::BoxCollider>();
    box.setTrigger(true);
    box.setCenter({0, 0.9f, 0});
    // The 90 degree yaw turns the box too: 1.4 runs along the bike and 1.0 across it, so it spans
    // x -1.35 to -0.35 of the bike.
    box.setSize({1.4f, 1.8f, 1.0f});

    auto& record = bike.addComponent<BikeComponents>();
    record.handleTrigger = &trigger.transform();
    record.sitPoint = root.find("Body/SitPoint");
    record.rightHand = root.find("Body/Handlebar/RightHand");
    record.leftHand = root.find("Body/Handlebar/LeftHand");
    record.rightFoot = root.find("Body/RightFoot");
    record.leftFoot = root.find("Body/LeftFoot");
    fitSharedEntryParts(root, record);
    return record;
}

void BikeComponents::start() { seatedDriver = CarComponents::seatDriver(*this, DriversArray); }

void BikeComponents::update() {
    engine::Transform* rider = seatedDriver.get();
    if (rider == nullptr || driving) return;
    // The rider falls from where he sat.
    CarComponents::throwDriver(*this, *rider, deathSoundClips, nullptr);
    // Emptying the reference makes the throw happen once, though the figure lives on for its
    // remaining seconds.
    seatedDriver.reset();
}

}  // namespace game
