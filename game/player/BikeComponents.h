#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/player/CameraViewSetting.h"

namespace engine {
class AudioClip;
class GameObject;
class Transform;
}  // namespace engine

namespace game {

class GirlSitBikeHandler;

// The entry record of a motorbike, on its root beside the bike's controller and its
// AIVehicle: the mount point, the seat, the rider's hand and foot targets, the chase
// camera's views, the companion's pillion handler and the non-player rider.
//
// At start it seats one rider picked at random from `DriversArray` with his colliders
// off; once vehicle entry clears `driving`, the next frame step lets him fall from where
// he sat, plays a death sound (skipped with no clips or no audio source) and destroys him
// 10 s later.
class BikeComponents : public engine::Component {
public:
    static constexpr float kDriverLifetime = 10;  // s from the throw to destruction
    static constexpr float kThrownPitch = -34;    // degrees, the thrown rider's world pitch

    engine::Ref<GirlSitBikeHandler> _GirlSitBikeHandler;  // may be empty
    engine::Required<engine::Transform> rightHand;        // IK targets of the rider
    engine::Required<engine::Transform> leftHand;
    engine::Required<engine::Transform> rightFoot;
    engine::Required<engine::Transform> leftFoot;
    engine::Required<engine::Transform> handleTrigger;    // mount point beside the bike
    engine::Required<engine::Transform> sitPoint;         // the rider's seat
    std::vector<engine::Ref<engine::GameObject>> DriversArray;  // candidate riders; may be empty
    std::vector<std::shared_ptr<const engine::AudioClip>> deathSoundClips;
    bool driving = true;  // the non-player rider still sits on the bike; cleared by entry
    CameraViewSetting cameraViewSetting;

    // The seated non-player rider, or null.
    engine::Transform* seatedDriverTransform() const { return seatedDriver.get(); }

    // Adds the record to a bike root built as content::BikeModel names its children
    // ("Body/SitPoint", the grips under "Body/Handlebar", the pegs under "Body", the figures
    // under "Drivers", the view points under "CameraViews") with the rider's cry as death
    // sound, and gives the bike its get-on trigger "HandleTrigger" on its left, facing the
    // seat. Call while the bike is being built, before its start step.
    static BikeComponents& fit(engine::GameObject& bike);

    void start() override;
    void update() override;

private:
    engine::Ref<engine::Transform> seatedDriver;
};

}  // namespace game
