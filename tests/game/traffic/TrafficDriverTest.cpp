#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/models/ContentLayers.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/Node.h"
#include "game/traffic/WaysControl.h"
#include "game/vehicles/TrafficCarTemplates.h"
#include "game/vehicles/VehicleControl.h"
#include "tests/game/traffic/TrafficScene.h"

using namespace engine;
using content::CarBody;
using content::ContentLayers;
using game::AIVehicle;
using game::Node;
using game::TrafficState;
using traffic_test::TrafficScene;

namespace {

// Every body of the traffic car: driven by the traffic driver, its colliders tagged and
// layered as vehicles, its probe origin in front of every collider of its own, and probes
// that see vehicles and people but neither the road nor the triggers. Driving a straight
// lane alone, no probe ever sees the car itself (it would brake or lose throttle).
TEST(TrafficCar, TemplateDrivesItsLaneAloneWithoutSeeingItself) {
    for (const CarBody body : {CarBody::Hatchback, CarBody::Sedan, CarBody::Van}) {
        SCOPED_TRACE(game::TrafficCarTemplates::templateName(body));
        TrafficScene ts;
        TrafficScene::Lane lane = ts.addLane({0, 0, 0}, {0, 0, 1}, 8, 20);
        AIVehicle& car = ts.addCar(lane, 0, body);
        ts.run(0.1);
        EXPECT_EQ(car.vehicleStatus, game::VehicleStatus::AI);
        EXPECT_TRUE(car.AIActive);
        EXPECT_TRUE(car.oneWay);  // started on an "OnWay" lane
        EXPECT_NE(car.gameObject().getComponent<game::VehicleControl>(), nullptr);

        const float probeZ = car.transform().inverseTransformPoint(car.raycastPoint->position()).z;
        int solid = 0;
        for (const Collider* c : car.gameObject().getComponentsInChildren<Collider>()) {
            if (c->isTrigger() || !c->enabled()) continue;
            ++solid;
            EXPECT_EQ(c->gameObject().tag(), "Vehicle") << c->gameObject().name();
            EXPECT_EQ(c->gameObject().layer(), ContentLayers::kVehicle) << c->gameObject().name();
            const Bounds b = c->bounds();
            EXPECT_GT(probeZ, car.transform().inverseTransformPoint(b.max).z) << c->gameObject().name();
        }
        EXPECT_GT(solid, 0);
        const uint32_t seen = car.layerMask;
        EXPECT_TRUE(seen & (1u << ContentLayers::kVehicle));
        EXPECT_TRUE(seen & (1u << ContentLayers::kHuman));
        EXPECT_TRUE(seen & (1u << ContentLayers::kBuildings));
        EXPECT_FALSE(seen & (1u << ContentLayers::kTrigger));
        EXPECT_FALSE(seen & (1u << ContentLayers::kGround));

        float worstSide = 0;
        for (int frame = 0; frame < 60 * 12; ++frame) {
            ts.world().step();
            ASSERT_FALSE(car.AIBrake) << "frame " << frame;
            ASSERT_FALSE(car.isBlocked()) << "frame " << frame;
            ASSERT_EQ(car.throttle(), car.forwardSpeed) << "frame " << frame;
            worstSide = std::max(worstSide, std::abs(car.transform().position().x));
        }
        // Well along the lane, and within its width.
        EXPECT_GT(car.transform().position().z, 60);
        EXPECT_LT(worstSide, 0.875f + 0.3f);
        EXPECT_GT(car.AIAccel, 0);
    }
}

}  // namespace
