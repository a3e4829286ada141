#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/render/GizmoDrawList.h"
#include "engine/render/Gizmos.h"
#include "game/vehicles/VehicleControl.h"
#include "tests/game/vehicles/CarScene.h"

using namespace game;
using namespace vehicles_test;
using engine::GizmoDrawList;
using engine::Vec3;
using engine::Vec4;

namespace {

Vec3 placed(const GizmoDrawList::Solid& s, const Vec3& p) { return Vec3(s.model * Vec4(p, 1)); }

// The car's markers, drawn as the marker view draws them: its body box and its centre of
// mass, in half-transparent red, in the car's own frame (a car turned and placed anywhere).
TEST(VehicleMarkersTest, TheCarMarksItsBodyAndCentreOfMassInItsOwnFrame) {
    CarScene cs;
    VehicleControl& car = cs.addCar(VehicleStatus::EmptyOn, {10, 0, -4});
    cs.steps(1);
    car.transform().setEulerAngles({0, 90, 0});  // facing +X
    const Vec3 at = car.transform().position();
    ASSERT_TRUE(car.carSetting.showNormalGizmos);  // the city's cars show them

    engine::Gizmos::setEnabled(true);
    car.onDrawGizmos();
    const std::vector<GizmoDrawList::Solid> solids = GizmoDrawList::solids();
    car.carSetting.showNormalGizmos = false;
    GizmoDrawList::clear();
    car.onDrawGizmos();
    const bool drewWhenOff = !GizmoDrawList::empty();
    engine::Gizmos::setEnabled(false);

    ASSERT_EQ(solids.size(), 2u);
    const GizmoDrawList::Solid& body = solids[0];
    EXPECT_EQ(body.shape, GizmoDrawList::Shape::Box);
    EXPECT_EQ(body.color, Vec4(1, 0, 0, 0.5f));
    EXPECT_LT(glm::length(placed(body, Vec3(0)) - (at + Vec3(0, 1 / 1.5f, 0))), 1e-3f);
    // The box's 6 m length lies along the car's forward axis, now world +X.
    EXPECT_LT(glm::length(placed(body, {0, 0, 0.5f}) - (at + Vec3(3, 1 / 1.5f, 0))), 1e-3f);
    EXPECT_LT(glm::length(placed(body, {0.5f, 0, 0}) - (at + Vec3(0, 1 / 1.5f, -1.25f))), 1e-3f);
    const GizmoDrawList::Solid& centre = solids[1];
    EXPECT_EQ(centre.shape, GizmoDrawList::Shape::Sphere);
    EXPECT_LT(glm::length(placed(centre, Vec3(0)) - (at + Vec3(car.carSetting.shiftCentre))), 1e-3f);
    EXPECT_NEAR(glm::length(placed(centre, {0.5f, 0, 0}) - placed(centre, Vec3(0))), 0.2f, 1e-4f);
    EXPECT_FALSE(drewWhenOff);
}

}  // namespace
