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

class GirlDoorHandler;

// The entry record of a drivable car, on its root beside VehicleControl and AIVehicle:
// the points that vehicle entry uses (handle trigger, door, seat), the chase camera's
// views for this car, the companion's boarding handler and the car's non-player driver.
//
// At start it seats one driver picked at random from `DriversArray` (inactive children
// of the car) with his colliders off. Once vehicle entry clears `driving`, the next frame
// step throws him out at the handle trigger as a falling body, plays a death sound and
// destroys him 10 s later. An empty `deathSoundClips` or a driver without an audio source
// only skips the sound. The handle trigger is required from then on.
class CarComponents : public engine::Component {
public:
    static constexpr float kDriverLifetime = 10;        // s from the throw to destruction
    static constexpr float kThrownPitch = -34;          // degrees, the thrown driver's world pitch

    engine::Ref<GirlDoorHandler> _girldoorhandler;      // may be empty
    engine::Required<engine::Transform> handleTrigger;  // entry point by the driver's door
    engine::Required<engine::Transform> door;           // closed at Euler (0, 0, 0), open (0, 45, 0)
    engine::Required<engine::Transform> sitPoint;       // the driver's seat
    std::vector<engine::Ref<engine::GameObject>> DriversArray;  // candidate drivers; may be empty
    std::vector<std::shared_ptr<const engine::AudioClip>> deathSoundClips;
    CameraViewSetting cameraViewSetting;
    bool driving = true;  // the non-player driver still sits in the car; cleared by entry

    // The seated non-player driver, or null.
    engine::Transform* seatedDriverTransform() const { return seatedDriver.get(); }

    // Adds the record to a car root built as content::CarModel names its children
    // ("HandleTrigger", "DoorLeft", "SitPoint", the figures under "Drivers", the view
    // points under "CameraViews") with the driver's cry as death sound. Call while the
    // car is being built, before its start step.
    static CarComponents& fit(engine::GameObject& car);

    // The steps both entry records share. seatDriver activates one of `drivers` picked by
    // the world's random numbers, with its colliders off, and returns its transform (null
    // for an empty list; a destroyed pick is required). throwDriver moves the driver to
    // `placeAt` when given, lets its bodies fall with colliders on, pitches it, plays one
    // of `clips` on its own audio source (skipped when there is none or no clip), detaches
    // it and destroys it after kDriverLifetime.
    static engine::Transform* seatDriver(engine::Component& record,
                                         const std::vector<engine::Ref<engine::GameObject>>& drivers);
    static void throwDriver(engine::Component& record, engine::Transform& driver,
                            const std::vector<std::shared_ptr<const engine::AudioClip>>& clips,
                            const engine::Transform* placeAt);

    void start() override;
    void update() override;

private:
    engine::Ref<engine::Transform> seatedDriver;
};

}  // namespace game
