/*
 * Checks the HUD's frame step and the two maps it drives. The fixture builds a scene by hand and
 * steps it once, so that start has normally made the marker before a test body runs. From then on
 * the player's pose feeds the marker and the mini map camera, and the chase camera's enabled flag
 * picks the panel, while ShowBigMap switches MoveMap on or off to centre and drag the big map
 * camera. The manager and the marker are static references that outlive a scene, so teardown and
 * the tests that rebuild the scene have to reset them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/core/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Cursor.h"
#include "game/cameras/PlayerCamera.h"
#include "game/cameras/VehicleCamera.h"
#include "game/player/GameControl.h"
#include "game/traffic/AIContoller.h"
#include "game/ui/GameUI.h"
#include "game/ui/MoveMap.h"
#include "tests/fixtures/GameWorld.h"

using namespace engine;
using game::GameUI;
using game::MoveMap;

namespace {

// The map lies well below the play area. The marker is expected 5 above it at y = -95 and the mini
// map camera 10 above it at y = -90, whatever the player's own height.
constexpr float kPlaneY = -100;
const Vec3 kBigHome(10, kPlaneY + 50, 20);

// A quaternion and its negation describe the same rotation, hence the absolute value. The
// tolerance allows a difference of about half a degree.
bool sameRotation(const Quat& a, const Quat& b) { return std::abs(glm::dot(a, b)) > 1 - 1e-5f; }
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A HUD over a bare scene: the player, the main camera with both gameplay cameras, the
// scene manager, the map plane with MoveMap, both map cameras and the four panels.
class GameUITest : public ::testing::Test {
protected:
    void SetUp() override { build(true, true); }
    void TearDown() override {
        AIContoller::manager = nullptr;
        GameUI::instPlayerIcon = nullptr;
    }
    using AIContoller = game::AIContoller;

    // Can be called again after newScene, provided the manager is cleared first. A panel that is
    // not wanted leaves its member pointer untouched, so the caller must null that too. With
    // startGameUI false the HUD is disabled before its start can run, and no marker exists until a
    // test enables it.
    void build(bool withVehicleControl, bool withPlayerControl, bool startGameUI = true) {
        gw.scene().build([&] {
            player = &gw.create("PlayerController");
            GameObject& eye = gw.create("Main Camera");
            eye.addComponent<Camera>();
            auto& onFoot = eye.addComponent<game::PlayerCamera>();
            onFoot.target = player->transform();
            chase = &eye.addComponent<game::VehicleCamera>();
            // A disabled chase camera means the player is on foot, which is the state the tests
            // begin in.
            chase->setEnabled(false);
            auto& manager = gw.create("AIController").addComponent<AIContoller>();
            manager.playerCamera = onFoot;
            manager.vehicleCamera = *chase;

            plane = &gw.create("MapPlane");
            plane->transform().setPosition(Vec3(0, kPlaneY, 0));
            mini = &gw.create("MiniMapCamera").addComponent<Camera>();
            mini->setOrthographic(true);
            mini->setOrthographicSize(-90);
            big = &gw.create("BigMapCamera").addComponent<Camera>();
            big->setOrthographic(true);
            // Sizes are negative throughout. This one lies within the -1200 to -200 range enforced
            // while the big map is open, so opening it does not change the zoom by itself.
            big->setOrthographicSize(-600);
            big->transform().setPositionAndRotation(kBigHome, math::euler(90, 180, 0));
            pan = &plane->addComponent<MoveMap>();
            pan->bigMapView = *big;
            // Enabling MoveMap centres the camera on the marker, which the HUD makes only at its
            // start, so it has to be off while the scene is built.
            pan->setEnabled(false);

            GameObject& hud = gw.create("HUD");
            ui = &hud.addComponent<GameUI>();
            ui->mapUI.playerIcon = std::make_shared<Template>(
                "Marker", [](Scene& s) -> GameObject& { return s.createObject("Marker"); });
            ui->mapUI.miniMapView = *mini;
            ui->mapUI.bigMapView = *big;
            ui->mapUI.mapPlane = *plane;
            miniPanel = &gw.create("MiniMap", &hud.transform());
            bigPanel = &gw.create("BigMap", &hud.transform());
            bigPanel->setActive(false);
            ui->panels.miniMap = *miniPanel;
            ui->panels.bigMap = *bigPanel;
            if (withVehicleControl) {
                vehicleControl = &gw.create("VehicleControl", &hud.transform());
                ui->panels.vehicleControl = *vehicleControl;
            }
            if (withPlayerControl) {
                playerControl = &gw.create("PlayerControl", &hud.transform());
                ui->panels.playerControl = *playerControl;
            }
            if (!startGameUI) ui->setEnabled(false);
        });
        // One frame lets the start steps run; the big map's home position, the player reference
        // and the marker are taken or made there.
        gw.step();
    }
    Vec3 marker() const { return GameUI::instPlayerIcon->transform().position(); }

    testing_support::GameWorld gw;
    GameObject* player = nullptr;
    game::VehicleCamera* chase = nullptr;
    GameObject* plane = nullptr;
    Camera* mini = nullptr;
    Camera* big = nullptr;
    MoveMap* pan = nullptr;
    GameUI* ui = nullptr;
    GameObject* miniPanel = nullptr;
    GameObject* bigPanel = nullptr;
    GameObject* vehicleControl = nullptr;
    GameObject* playerControl = nullptr;
};

TEST_F(GameUITest, StartTakesThePlayerTheCamerasAndMakesOneMarker) {
    EXPECT_EQ(ui->bigMapHome, kBigHome);
    EXPECT_EQ(ui->playerTarget.get(), &player->transform());
    EXPECT_EQ(ui->playerCameraTransform.get(), &AIContoller::manager->playerCamera->transform());
    ASSERT_TRUE(GameUI::instPlayerIcon);
    EXPECT_EQ(GameUI::instPlayerIcon->name(), "Marker");
    GameObject* made = GameUI::instPlayerIcon.get();
    gw.step(3);
    EXPECT_EQ(GameUI::instPlayerIcon.get(), made) << "made once, at start";
}

TEST_F(GameUITest, MiniMapPutsTheMarkerAndTheCameraOverThePlayer) {
    struct Case {
        Vec3 at;
        float yaw, cameraYaw;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, 0},
        {{120.5f, 3, -40}, 90, 75},
        {{-300, -2, 250}, 225, 200},
        {{12, 40, 7}, 359, 10},
    };
    Transform& eye = *ui->playerCameraTransform;
    for (const Case& c : cases) {
        player->transform().setPositionAndRotation(c.at, math::euler(0, c.yaw, 0));
        eye.setRotation(math::euler(12, c.cameraYaw, 0));
        // Called directly and not through a frame, so the eye rotation set just above is the one
        // used, before the camera component on the same object can change it.
        ui->ShowMiniMapUI();
        const Transform& m = GameUI::instPlayerIcon->transform();
        // For the second case the player at (120.5, 3, -40) puts the marker at (120.5, -95, -40).
        // The player's height does not enter.
        EXPECT_NEAR(glm::length(m.position() - Vec3(c.at.x, kPlaneY + 5, c.at.z)), 0, 1e-4) << c.yaw;
        EXPECT_TRUE(sameRotation(m.rotation(), math::euler(90, c.yaw, 0))) << c.yaw;
        EXPECT_NEAR(glm::length(mini->transform().position() - Vec3(c.at.x, kPlaneY + 10, c.at.z)), 0, 1e-4);
        // The mini map camera looks straight down and follows the view, not the player, turned by
        // half a circle: a view yaw of 75 gives 255, while the marker keeps the player's yaw of
        // 90.
        EXPECT_TRUE(sameRotation(mini->transform().rotation(), math::euler(90, c.cameraYaw + 180, 0))) << c.cameraYaw;
    }
    // Every frame while the big map is closed.
    player->transform().setPosition(Vec3(55, 0, 66));
    gw.step();
    EXPECT_NEAR(marker().x, 55, 1e-4);
    EXPECT_NEAR(marker().z, 66, 1e-4);
}

TEST_F(GameUITest, ZoomIsClampedWhileOpenAndFreeWhileClosed) {
    struct Case {
        float size, expected;
    };
    // Because sizes are negative, -1200 is the widest view and -200 the closest. Anything above
    // -200, positive sizes included, comes back to -200.
    const Case cases[] = {{-1300, -1200}, {-1200, -1200}, {-700, -700}, {-200, -200}, {-150, -200}, {50, -200}};
    ui->ShowBigMap(true);
    for (const Case& c : cases) {
        big->setOrthographicSize(c.size);
        gw.step();
        EXPECT_FLOAT_EQ(big->orthographicSize(), c.expected) << c.size;
    }
    // Closed: the size changes freely, through zero too, and the marker still moves.
    ui->ShowBigMap(false);
    big->setOrthographicSize(-300);
    // Starting from -300 the sizes are -200, -100, 0 and 100, so one frame is stepped at exactly
    // zero.
    for (float delta : {100.0f, 100.0f, 100.0f, 100.0f}) {
        ui->MapSize(delta);
        gw.step();
    }
    EXPECT_FLOAT_EQ(big->orthographicSize(), 100);
    EXPECT_TRUE(finite(marker()));
    // The first frame after opening clamps.
    ui->ShowBigMap(true);
    // Opening leaves the size alone; the clamp belongs to the frame step, so the old size is still
    // there until the next frame.
    EXPECT_FLOAT_EQ(big->orthographicSize(), 100);
    gw.step();
    EXPECT_FLOAT_EQ(big->orthographicSize(), -200);
}

TEST_F(GameUITest, ASizeOfZeroSkipsTheCameraAndNothingGoesNaN) {
    LogCapture log;
    big->setOrthographicSize(-100);
    ui->MapSize(100);  // exactly 0 while closed
    EXPECT_FLOAT_EQ(big->orthographicSize(), 0);
    EXPECT_FALSE(big->canProject());
    gw.step(2);
    player->transform().setPosition(Vec3(5, 0, 5));
    gw.step();
    EXPECT_TRUE(finite(marker()));
    EXPECT_TRUE(finite(mini->transform().position()));
    // An orthographic projection divides by the view size, so at zero the matrix is the likeliest
    // place for an infinity or NaN to appear.
    const Mat4 p = big->projectionMatrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(p[i][j]));
    ui->ShowBigMap(true);
    gw.step();
    // Zero lies above the upper limit, so the first open frame pulls it to -200 and the camera can
    // project again.
    EXPECT_FLOAT_EQ(big->orthographicSize(), -200);
    EXPECT_TRUE(big->canProject());
    EXPECT_TRUE(finite(big->transform().position()));
}

TEST_F(GameUITest, OpeningGoesHomeAndHidesTheMiniMapAndBothPanels) {
    chase->setEnabled(true);
    gw.step();
    EXPECT_TRUE(vehicleControl->activeSelf());
    EXPECT_FALSE(playerControl->activeSelf());
    big->transform().setPosition(Vec3(900, 0, 900));
    ui->ShowBigMap(true);
    // Just the height is compared, since opening also enables MoveMap, which then moves x and z
    // over the marker.
    EXPECT_EQ(big->transform().position().y, kBigHome.y);
    EXPECT_TRUE(bigPanel->activeSelf());
    EXPECT_FALSE(miniPanel->activeSelf());
    EXPECT_FALSE(vehicleControl->activeSelf());
    EXPECT_FALSE(playerControl->activeSelf());
    EXPECT_TRUE(pan->enabled());
    // While open the panels stay hidden whatever the chase camera does.
    chase->setEnabled(false);
    gw.step(2);
    EXPECT_FALSE(vehicleControl->activeSelf());
    EXPECT_FALSE(playerControl->activeSelf());
    // Closing shows both for the rest of that frame; the next frame keeps the one that applies.
    ui->ShowBigMap(false);
    // With MoveMap switched off again nothing recentres the camera, so all three coordinates must
    // match its home.
    EXPECT_EQ(big->transform().position(), kBigHome);
    EXPECT_FALSE(bigPanel->activeSelf());
    EXPECT_TRUE(miniPanel->activeSelf());
    EXPECT_TRUE(vehicleControl->activeSelf());
    EXPECT_TRUE(playerControl->activeSelf());
    EXPECT_FALSE(pan->enabled());
    gw.step();
    EXPECT_FALSE(vehicleControl->activeSelf());
    EXPECT_TRUE(playerControl->activeSelf());
}

TEST_F(GameUITest, TheMKeyTogglesTheBigMapWhichFreesTheMouseAndStopsTheViewTurning) {
    gw.create("GameControl").addComponent<game::GameControl>();
    Transform& eye = AIContoller::manager->playerCamera->transform();
    Cursor::setVisible(false);  // as the on-foot camera leaves it in the window
    gw.step();
    // Whether a sweep of the mouse turns the view, once the view has settled either way.
    const auto turnAndRead = [&] {
        gw.step(60);
        const Quat before = eye.rotation();
        gw.input().postMouseMotion(Vec2(120, 0));
        gw.step(60);
        return !sameRotation(before, eye.rotation());
    };
    ASSERT_TRUE(turnAndRead());  // the mouse turns the view on foot
    gw.input().postKey(Key::M, true);
    gw.step();
    // The release is posted without a step of its own and is taken in by the frames that follow,
    // so that the later press counts as a new one and toggles the map back.
    gw.input().postKey(Key::M, false);
    EXPECT_TRUE(bigPanel->activeSelf());
    EXPECT_FALSE(gw.input().mouseLook());
    EXPECT_TRUE(Cursor::visible());
    EXPECT_FALSE(turnAndRead());  // dragging the map leaves the view behind it where it was
    gw.input().postKey(Key::M, true);
    gw.step();
    gw.input().postKey(Key::M, false);
    EXPECT_FALSE(bigPanel->activeSelf());
    EXPECT_TRUE(gw.input().mouseLook());
    EXPECT_FALSE(Cursor::visible());
    gw.step();
    EXPECT_TRUE(turnAndRead());
    // Cursor visibility is static and would carry over into later tests.
    Cursor::setVisible(true);
}

TEST_F(GameUITest, PanelsFollowTheChaseCameraAndMissingOnesAreSkipped) {
    struct Case {
        bool withVehicle, withPlayer;
    };
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        gw.world().newScene("test");
        AIContoller::manager = nullptr;
        // build assigns these only for the panels it makes; without the reset they would point
        // into the scene just dropped.
        vehicleControl = playerControl = nullptr;
        build(c.withVehicle, c.withPlayer);
        LogCapture log;
        // Going on, off and on again covers both changes of panel, not just the state after the
        // build.
        for (bool driving : {true, false, true}) {
            chase->setEnabled(driving);
            player->transform().setPosition(Vec3(driving ? 10.0f : -10.0f, 0, 0));
            gw.step();
            if (vehicleControl != nullptr) {
                EXPECT_EQ(vehicleControl->activeSelf(), driving);
            }
            if (playerControl != nullptr) {
                EXPECT_EQ(playerControl->activeSelf(), !driving);
            }
            EXPECT_NEAR(marker().x, driving ? 10.0f : -10.0f, 1e-4) << "the maps move either way";
        }
        // A panel left unset is a supported setup, so it must neither log anything nor stop the
        // map update that follows.
        EXPECT_EQ(log.count("GameUI"), 0) << c.withVehicle << c.withPlayer;
    }
}

TEST_F(GameUITest, MoveMapCentresOnTheMarkerAtEachOpeningAndDragsAgainstThePointer) {
    player->transform().setPosition(Vec3(40, 0, -30));
    gw.step();
    ui->ShowBigMap(true);
    EXPECT_EQ(big->transform().position(), Vec3(40, kBigHome.y, -30));
    // A press keeps where the camera is; each drag event moves it by -25 x the mouse axes.
    pan->onPointerDown({});
    EXPECT_EQ(pan->dragOrigin, Vec3(40, kBigHome.y, -30));
    EXPECT_EQ(pan->dragOffset, Vec3(0));
    struct Step {
        Vec2 motion;  // px this frame; the mouse axes are a tenth of it
        Vec3 offset;  // accumulated
    };
    // The first motion gives axes (1, 0) and moves x by -25. The second gives -2 on the vertical
    // axis, which adds 50 to z. The third gives (-0.4, 0.8), adding 10 to x and -20 to z, which
    // leaves (-15, 0, 30).
    const Step steps[] = {{{10, 0}, {-25, 0, 0}}, {{0, -20}, {-25, 0, 50}}, {{-4, 8}, {-15, 0, 30}}};
    for (const Step& s : steps) {
        gw.input().postMouseMotion(s.motion);
        // The mouse axes hold the motion of the current frame, so the frame has to be stepped
        // before the drag handler reads them.
        gw.step();
        pan->onPointerDrag({});
        EXPECT_NEAR(glm::length(pan->dragOffset - s.offset), 0, 1e-3);
        EXPECT_NEAR(glm::length(big->transform().position() - (pan->dragOrigin + s.offset)), 0, 1e-3);
    }
    // A new press starts from where the camera is, not from the marker.
    const Vec3 dragged = big->transform().position();
    pan->onPointerDown({});
    EXPECT_EQ(pan->dragOrigin, dragged);
    // Closed and opened again: over the marker, which has moved meanwhile.
    ui->ShowBigMap(false);
    player->transform().setPosition(Vec3(-70, 0, 15));
    gw.step();
    ui->ShowBigMap(true);
    EXPECT_EQ(big->transform().position(), Vec3(-70, kBigHome.y, 15));
}

TEST_F(GameUITest, MoveMapEnabledBeforeItsStartTakesTheCameraHeightItself) {
    gw.world().newScene("test");
    AIContoller::manager = nullptr;
    build(true, true);
    MoveMap* early = nullptr;
    gw.scene().build([&] {
        GameObject& other = gw.create("OtherPlane");
        early = &other.addComponent<MoveMap>();
        early->bigMapView = *big;
    });
    // Enabled at creation, before its start step: it opens at the camera's own height.
    EXPECT_FALSE(early->started());
    // The start position is normally ready before the map opens. Here enabling comes first, so it
    // is taken from the camera on the spot; a zero height would otherwise put the camera level
    // with the origin.
    EXPECT_EQ(early->viewStartPosition, kBigHome);
    EXPECT_EQ(big->transform().position(), Vec3(marker().x, kBigHome.y, marker().z));
}

TEST_F(GameUITest, MoveMapEnabledBeforeTheHudStartsStopsOnTheMissingMarker) {
    gw.world().newScene("test");
    AIContoller::manager = nullptr;
    // The earlier marker is dropped and the HUD is kept from starting, so MoveMap finds no marker
    // to centre on.
    GameUI::instPlayerIcon = nullptr;
    build(true, true, false);
    ASSERT_FALSE(GameUI::instPlayerIcon);
    Log::resetOnce();
    LogCapture log;
    pan->setEnabled(true);
    // The failure is logged and leaves the component enabled with the camera unmoved, so it does
    // not retry by itself.
    EXPECT_TRUE(pan->enabled());
    EXPECT_EQ(big->transform().position(), kBigHome);
    EXPECT_GE(log.count("MoveMap"), 1);
    // Once the HUD has started, the next enabling centres the map.
    ui->setEnabled(true);
    gw.step();
    // It is still enabled from the failed attempt, and centring happens on the change from off to
    // on, so it has to be switched off first.
    pan->setEnabled(false);
    pan->setEnabled(true);
    EXPECT_EQ(big->transform().position(), Vec3(marker().x, kBigHome.y, marker().z));
}

TEST_F(GameUITest, TheMarkerOfAnUnloadedSceneReadsMissing) {
    ASSERT_TRUE(GameUI::instPlayerIcon);
    gw.world().newScene("after");
    gw.create("Marker");  // a new object may take the old one's slot
    EXPECT_FALSE(GameUI::instPlayerIcon);
    // The static reference outlives its object: it tests false and throws when used, and does not
    // reach the new object even though that has the same name.
    EXPECT_THROW(GameUI::instPlayerIcon->name(), MissingReference);
}

TEST_F(GameUITest, WithoutABigMapPanelTheFrameStepStopsAndTriesAgain) {
    Log::resetOnce();
    LogCapture log;
    ui->panels.bigMap = nullptr;
    player->transform().setPosition(Vec3(3, 0, 4));
    // All three frames fail at the missing panel, but the message is of the log-once kind, so one
    // entry is expected.
    gw.step(3);
    EXPECT_EQ(log.count("GameUI"), 1) << "logged once";
    EXPECT_NE(marker().x, 3) << "the step stopped before the mini map";
    ui->panels.bigMap = *bigPanel;
    // The step is attempted anew every frame, so putting the reference back is enough for the
    // marker to catch up, without a restart.
    gw.step();
    EXPECT_NEAR(marker().x, 3, 1e-4);
}

}  // namespace
