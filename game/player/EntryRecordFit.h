#pragma once

#include "content/sounds/GameSounds.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace game {

// What a car's and a bike's entry records take from their vehicle alike: the waiting
// drivers under "Drivers", the chase camera's view points under "CameraViews" and the cry
// a thrown-out driver gives. Called by the records' fit() at set-up.
template <typename Record>
void fitSharedEntryParts(engine::Transform& root, Record& record) {
    if (engine::Transform* drivers = root.find("Drivers"))
        for (engine::Transform* d : drivers->children()) record.DriversArray.emplace_back(&d->gameObject());
    if (engine::Transform* views = root.find("CameraViews"))
        for (engine::Transform* v : views->children()) record.cameraViewSetting.cameraViews.emplace_back(v);
    record.deathSoundClips = {content::GameSounds::get().cry};
}

}  // namespace game
