#pragma once

#include "engine/core/Component.h"

namespace game {

// Put by the spawner on every object it counted in the population manager: when the
// object goes, however it goes (culled, run over, destroyed by other code, its scene
// unloaded), the mark lowers the counts it stands for, exactly once and never below 0.
// Objects the scene placed carry no mark and so lower nothing.
class CountedMark : public engine::Component {
public:
    bool human = false;    // stands in `currentHumans`
    bool vehicle = false;  // stands in `currentVehicles`

    // Lowers the counts now; later calls (and the object's removal) do nothing more.
    void release();
    bool released() const { return released_; }

    void onDestroy() override { release(); }

private:
    bool released_ = false;
};

}  // namespace game
