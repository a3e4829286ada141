#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// The ears of the scene, on the main camera: positional sources are heard from this
// object's position and orientation (its right is the right channel). With several
// enabled listeners the first one enabled is used; with none, positional sources are
// heard as if from the world origin facing +Z.
class AudioListener : public Component {
public:
    void onEnable() override;
    void onDisable() override;

private:
    friend class AudioSystem;
    Vec3 lastPosition_{0};
    bool hasLastPosition_ = false;
};

}  // namespace engine
