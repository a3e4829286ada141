/*
 * Checks the culling geometry: planes taken from a projection matrix, boxes sorted into inside,
 * outside or intersecting, and boxes moved by a matrix. The first tests use a bare projection with
 * no view matrix, so world and camera space are the same and the expected results can be worked
 * out by hand. A later test goes through a real camera, whose pose and orthographic size must
 * reach the frustum. The last covers transformed and empty boxes.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Frustum.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;

namespace {

using R = Frustum::Result;

struct BoxCase {
    const char* name;
    Vec3 center;
    // Half sizes, so an extent of 1 makes a box 2 wide.
    Vec3 extents;
    R expected;
};

// A camera at the origin looking along +Z, 90 degrees vertical field of view, square
// aspect, near 1 and far 100: the side planes are x = ±z and y = ±z.
Frustum squareFrustum() {
    // The NO variant maps depth to -1..1, and plane extraction has to assume the same range or the
    // near plane would be misplaced.
    const Mat4 proj = glm::perspectiveLH_NO(90.0f * math::kDeg2Rad, 1.0f, 1.0f, 100.0f);
    return Frustum::fromMatrix(proj);
}

TEST(FrustumTest, BoxesInsideOutsideAndStraddlingEachPlane) {
    const Frustum f = squareFrustum();
    const BoxCase cases[] = {
        {"well inside", {0, 0, 50}, {1, 1, 1}, R::Inside},
        {"left, outside", {-60, 0, 50}, {1, 1, 1}, R::Outside},
        {"left, straddling", {-50, 0, 50}, {1, 1, 1}, R::Intersects},
        {"right, outside", {60, 0, 50}, {1, 1, 1}, R::Outside},
        {"right, straddling", {50, 0, 50}, {1, 1, 1}, R::Intersects},
        {"below, outside", {0, -60, 50}, {1, 1, 1}, R::Outside},
        {"below, straddling", {0, -50, 50}, {1, 1, 1}, R::Intersects},
        {"above, outside", {0, 60, 50}, {1, 1, 1}, R::Outside},
        {"above, straddling", {0, 50, 50}, {1, 1, 1}, R::Intersects},
        {"before near", {0, 0, 0.2f}, {0.3f, 0.3f, 0.3f}, R::Outside},
        {"on near", {0, 0, 1}, {0.3f, 0.3f, 0.3f}, R::Intersects},
        {"behind the camera", {0, 0, -10}, {1, 1, 1}, R::Outside},
        {"beyond far", {0, 0, 110}, {1, 1, 1}, R::Outside},
        {"on far", {0, 0, 100}, {1, 1, 1}, R::Intersects},
        {"enclosing everything", {0, 0, 50}, {500, 500, 500}, R::Intersects},
        {"on the corner of two planes", {-10, -10, 10}, {1, 1, 1}, R::Intersects},
        {"beyond the corner of two planes", {-20, -20, 10}, {2, 2, 2}, R::Outside},
    };
    for (const BoxCase& c : cases) {
        // For "left, outside" the box ends at x = -59 and z = 51, so x + z is at most -8 and no
        // corner is within the left plane. For "left, straddling" the centre lies on the plane.
        const Aabb box = Aabb::fromCenterExtents(c.center, c.extents);
        EXPECT_EQ(f.classify(box), c.expected) << c.name;
        EXPECT_EQ(f.intersects(box), c.expected != R::Outside) << c.name;
    }
    // A default box holds no points, so it must be culled and not treated as a point at the
    // origin.
    EXPECT_EQ(f.classify(Aabb{}), R::Outside) << "an empty box";
}

TEST(FrustumTest, PlanesAreNormalisedAndPointInwards) {
    const Frustum f = squareFrustum();
    for (const Vec4& p : f.planes) EXPECT_NEAR(glm::length(Vec3(p)), 1.0f, 1e-5f);
    EXPECT_TRUE(f.contains({0, 0, 10}));
    EXPECT_FALSE(f.contains({0, 0, -10}));
    EXPECT_NEAR(f.planes[Frustum::Near].z, 1.0f, 1e-5f);
    // A point is inside where dot(normal, p) + w is not negative: the near plane gives z - 1, the
    // far plane 100 - z.
    EXPECT_NEAR(f.planes[Frustum::Near].w, -1.0f, 1e-4f);
    EXPECT_NEAR(f.planes[Frustum::Far].w, 100.0f, 1e-2f);
}

TEST(FrustumTest, CameraFrustumFollowsItsPoseAndIsTurnedByANegativeOrthographicSize) {
    testing_support::TestWorld tw;
    auto& go = tw.create("Cam");
    go.transform().setPosition({0, 10, 0});
    go.transform().setEulerAngles({90, 0, 0});  // looking straight down
    auto& cam = go.addComponent<Camera>();
    cam.setOrthographic(true);
    cam.setOrthographicSize(5);
    // Unit boxes at height 0, ten below the camera.
    const auto box = [](float x, float z) { return Aabb::fromCenterExtents({x, 0, z}, Vec3(0.5f)); };
    EXPECT_TRUE(cam.frustum().intersects(box(4, 4)));
    // The orthographic size is half the view height, here along world z: this box starts at z =
    // 5.5, past the edge at 5.
    EXPECT_FALSE(cam.frustum().intersects(box(0, 6)));
    // Lifted to y = 20 the box is behind a camera at y = 10 that looks down.
    EXPECT_FALSE(cam.frustum().intersects(box(0, 0) .transformed(glm::translate(Mat4(1), Vec3(0, 20, 0)))))
        << "above the camera";
    // Turned by 180 degrees, the same region of the world is seen.
    cam.setOrthographicSize(-5);
    EXPECT_TRUE(cam.frustum().intersects(box(4, 4)));
    EXPECT_FALSE(cam.frustum().intersects(box(0, 6)));
    // The visible region is symmetric, so the frustum checks above can't show the turn; a
    // projected point can.
    const Vec3 vp = cam.worldToViewportPoint({4, 0, 4});
    EXPECT_LT(vp.x, 0.5f);  // right of centre in the world, left on the turned picture
    EXPECT_LT(vp.y, 0.5f);
}

TEST(AabbTest, TransformedBoxEnclosesTheRotatedCorners) {
    const Aabb unit = Aabb::fromCenterExtents(Vec3(0), Vec3(1, 2, 3));
    // A quarter turn about y swaps the x and z extents, (1, 2, 3) to (3, 2, 1), and the scale of 2
    // makes them (6, 4, 2).
    const Mat4 m = math::trs({10, 0, 0}, math::euler(0, 90, 0), Vec3(2));
    const Aabb t = unit.transformed(m);
    EXPECT_NEAR(t.center().x, 10, 1e-4f);
    EXPECT_NEAR(t.extents().x, 6, 1e-4f);  // z extent turned onto x, doubled
    EXPECT_NEAR(t.extents().y, 4, 1e-4f);
    EXPECT_NEAR(t.extents().z, 2, 1e-4f);
    // Emptiness must survive the matrix, or the translation would yield a box around nothing.
    EXPECT_TRUE(Aabb{}.transformed(m).empty());
    Aabb b;
    b.encapsulate(Vec3(std::nanf("")));
    EXPECT_TRUE(b.empty()) << "a NaN point is ignored";
}

}  // namespace
