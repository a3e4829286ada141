#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "content/city/BikeScenes.h"
#include "content/city/CityScenes.h"
#include "engine/core/InputScript.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/ImageWidget.h"
#include "game/GameSetup.h"
#include "game/cameras/CameraPathRecorder.h"
#include "game/cameras/Tarn_CameraCarSelection.h"
#include "game/cameras/Tarn_FOVForCinematicCamera.h"
#include "game/cameras/Tarn_UIDrag.h"
#include "tests/game/cameras/BikeCameraFixture.h"

using namespace engine;
using camera_test::BikeCameraFixture;
using game::CameraMode;
using game::CameraPathRecorder;

namespace {

// Steers the stand-in bike along a ride that is a function of the physics step alone, so
// the bike takes the same path at any frame rate: away at 15 m/s, a long left turn, a
// short right one, faster, and a stop.
class RideDriver : public Component {
public:
    int step = 0;
    void fixedUpdate() override {
        const float t = float(step++) * Time::kFixedDeltaTime;
        auto* body = gameObject().getComponent<RigidBody>();
        auto* bike = gameObject().getComponent<game::BikeControl>();
        const float mps = t < 13 ? 15 + t : std::max(0.0f, 28 - 10 * (t - 13));
        const float turn = t > 3 && t < 6 ? -0.5f : t > 8 && t < 9 ? 0.8f : 0.0f;  // rad/s about up
        body->setAngularVelocity({0, turn, 0});
        body->setVelocity(transform().forward() * mps + transform().right() * (turn * 2));
        bike->speed = mps * game::BikeControl::kSpeedFactor;
        bike->Backward = false;
    }
};

struct Paths {
    std::vector<CameraPathRecorder::Sample> camera, bike;
};

// The stand-in bike's ride seen through every view (C at 2, 5 and 8 s; B held from 9 to
// 10.4 s; an orbit drag at 11 s), at `fps` frames a second.
Paths rideAt(int fps) {
    BikeCameraFixture f;
    f.bike->addComponent<RideDriver>();
    f.addFixed({4, 3, 40});
    f.addCinematic();
    f.camera->useFixedCameraMode = f.camera->useCinematicCameraMode = f.camera->useOrbitInTPSCameraMode = true;
    auto& cameraPath = f.rig->addComponent<CameraPathRecorder>();
    cameraPath.watched = f.lens->transform();
    auto& bikePath = f.bike->addComponent<CameraPathRecorder>();
    bikePath.watched = f.bike->transform();
    const float dt = 1.0f / float(fps);
    Input& in = f.gw.input();
    auto at = [&](double t) { return std::abs(f.gw.time().time() - t) < dt * 0.5; };
    while (f.gw.time().time() < 15) {
        const double now = f.gw.time().time();
        for (double t : {2.0, 5.0, 8.0}) {
            if (std::abs(now - t) < dt * 0.5) in.postKey(Key::C, true);
            if (std::abs(now - (t + 0.1)) < dt * 0.5) in.postKey(Key::C, false);
        }
        if (at(9)) in.postKey(Key::B, true);
        if (at(10.4)) in.postKey(Key::B, false);
        if (at(11)) f.camera->OnDrag(DragEventData{0, {0, 0}, {-150, 40}});
        f.gw.step(1, dt);
    }
    return {cameraPath.path(), bikePath.path()};
}

TEST(BikeCameraFrameRate, TheSameRideAt30And60FramesASecondGivesCameraPathsWithinTwoPercent) {
    const Paths slow = rideAt(30), fast = rideAt(60);
    ASSERT_EQ(slow.camera.size(), fast.camera.size());
    ASSERT_GT(fast.camera.size(), 70u);
    float worst = 0;
    for (size_t i = 0; i < fast.camera.size(); ++i) {
        SCOPED_TRACE(fast.camera[i].time);
        ASSERT_NEAR(slow.camera[i].time, fast.camera[i].time, 1e-4f);
        ASSERT_LT(glm::length(slow.bike[i].position - fast.bike[i].position), 0.05f);  // the same ride
        // Within 2% of how far the camera stands from the bike: the scale of the view.
        const float scale = glm::length(fast.camera[i].position - fast.bike[i].position);
        const float apart = glm::length(slow.camera[i].position - fast.camera[i].position);
        worst = std::max(worst, apart / scale);
        EXPECT_LE(apart, 0.02f * scale);
    }
    RecordProperty("worstShare", std::to_string(worst));
}

// The world as the game sets it up, with the bike scene loaded and the checked-in ride
// playing.
void startRide(testing_support::GameWorld& gw) {
    World& world = gw.world();
    content::CityScenesOptions options;
    options.afterBuild = game::GameSetup::install(world);
    std::string error;
    ASSERT_TRUE(content::registerScenes(world, options, error)) << error;
    auto script = InputScript::load(CITYDRIVE_BIKE_CAMERAS_FILE, error);
    ASSERT_TRUE(script) << error;
    world.setInputScript(std::move(*script));
    ASSERT_TRUE(world.loadScene(content::kBikeSceneName));
}

struct Watch {
    game::BikeCameraFallow* camera;
    const game::BikeControl* bike;
    const Transform* eye;
};

Watch watch(testing_support::GameWorld& gw) {
    auto* camera = gw.scene().findObjectOfType<game::BikeCameraFallow>();
    EXPECT_NE(camera, nullptr);
    const Transform* eye = camera != nullptr ? &camera->thisCam->transform() : nullptr;
    return {camera, camera != nullptr ? camera->playerCar.get() : nullptr, eye};
}

TEST(BikeScene, TheCheckedInRideVisitsEveryView) {
    testing_support::GameWorld gw;
    ASSERT_NO_FATAL_FAILURE(startRide(gw));
    gw.step();
    const Watch w = watch(gw);
    ASSERT_NE(w.bike, nullptr);
    EXPECT_TRUE(w.eye->gameObject().compareTag("MainCamera"));
    EXPECT_NE(gw.scene().findObjectOfType<game::Tarn_FOVForCinematicCamera>(), nullptr);
    EXPECT_FALSE(gw.input().mouseLook());  // the pointer is free to drag on the relay

    std::vector<CameraMode> views;
    bool orbited = false, pulledIn = false, lookedBack = false, kicked = false, slowed = false;
    float nearest = 1e9f;
    while (gw.time().time() < 33) {
        gw.step();
        const game::BikeCameraFallow& c = *w.camera;
        if (views.empty() || views.back() != c.cameraMode) views.push_back(c.cameraMode);
        const Vec3 toEye = w.eye->position() - w.bike->transform().position();
        const Vec3 ahead = w.bike->transform().forward();
        if (c.cameraMode == CameraMode::TPS) {
            orbited |= std::abs(c.orbitX) > 10;
            // Swung round toward a wall, the camera stands nearer the bike than its distance.
            pulledIn |= std::abs(c.orbitX) > 10 &&
                        glm::length(toEye) < glm::length(c.trackPoint - w.bike->transform().position()) - 1;
            lookedBack |= glm::dot(toEye, ahead) > 3;
            kicked |= c.impactWobble > 5;
        }
        slowed |= w.bike->speed > 40;
        nearest = std::min(nearest, glm::length(toEye));
    }
    EXPECT_EQ(views, (std::vector<CameraMode>{CameraMode::TPS, CameraMode::FIXED, CameraMode::CINEMATIC, CameraMode::TPS}));
    EXPECT_TRUE(orbited);
    EXPECT_TRUE(pulledIn);
    EXPECT_TRUE(lookedBack);
    EXPECT_TRUE(kicked);
    EXPECT_TRUE(slowed);
    EXPECT_GT(nearest, 1.5f);  // never in the bike or its rider
    EXPECT_LT(w.bike->speed, 1);  // stopped at the barrier
}

TEST(BikeScene, TheRideAt30And60FramesASecondGivesCameraPathsWithinTwoPercent) {
    Paths run[2];
    for (int i = 0; i < 2; ++i) {
        testing_support::GameWorld gw;
        ASSERT_NO_FATAL_FAILURE(startRide(gw));
        gw.step(1, i == 0 ? 1.0f / 30 : 1.0f / 60);
        const Watch w = watch(gw);
        auto& bikePath = w.bike->gameObject().addComponent<CameraPathRecorder>();
        bikePath.watched = w.bike->transform();
        gw.run(32, i == 0 ? 1.0f / 30 : 1.0f / 60);
        run[i] = {w.camera->gameObject().getComponent<CameraPathRecorder>()->path(), bikePath.path()};
    }
    const Paths& slow = run[0];
    const Paths& fast = run[1];
    ASSERT_GT(fast.camera.size(), 150u);
    // The bike itself drifts apart a little between the two rates (its controller works
    // partly per frame), so the paths are held to 2% of the way the camera has come, with
    // 5 cm of slack for the first metres.
    float travelled = 0;
    for (size_t i = 0; i < fast.camera.size() && i < slow.camera.size(); ++i) {
        SCOPED_TRACE(fast.camera[i].time);
        ASSERT_NEAR(slow.camera[i].time, fast.camera[i].time, 1e-4f);
        if (i > 0) travelled += glm::length(fast.camera[i].position - fast.camera[i - 1].position);
        EXPECT_LE(glm::length(slow.camera[i].position - fast.camera[i].position), 0.02f * travelled + 0.05f);
    }
    EXPECT_GT(travelled, 300);
}

TEST(BikeScene, TheShowroomSpinsItsCameraRoundTheBike) {
    testing_support::GameWorld gw;
    World& world = gw.world();
    content::CityScenesOptions options;
    options.afterBuild = game::GameSetup::install(world);
    std::string error;
    ASSERT_TRUE(content::registerScenes(world, options, error)) << error;
    ASSERT_TRUE(world.loadScene(content::kShowroomSceneName));
    gw.step();
    auto* orbit = gw.scene().findObjectOfType<game::Tarn_CameraCarSelection>();
    ASSERT_NE(orbit, nullptr);
    ASSERT_NE(orbit->target.get(), nullptr);
    EXPECT_NE(gw.scene().findObjectOfType<game::BikeControl>(), nullptr);
    const float yaw = orbit->orbitYaw;
    gw.run(2);
    EXPECT_NEAR(orbit->orbitYaw - yaw, 250, 5);
    EXPECT_NEAR(glm::length(orbit->transform().position() - orbit->target->position()), orbit->distance, 1e-3f);

    // Dragged as low as it goes (a press over the bike or the floor too), the camera stays
    // above the floor.
    camera_test::dragPointer(gw, 0, {640, 300}, {640, 700});
    EXPECT_FLOAT_EQ(orbit->orbitPitch, orbit->yMinLimit);
    EXPECT_GT(orbit->transform().position().y, 0.2f);

    // The pointer is free here; a scene loaded after it has mouse look again.
    EXPECT_FALSE(gw.input().mouseLook());
    ASSERT_TRUE(world.loadScene(content::kTrackSceneName));
    gw.step();
    EXPECT_TRUE(gw.input().mouseLook());
}

}  // namespace
