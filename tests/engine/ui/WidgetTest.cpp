/*
 * Posts pointer and script events into a test world, steps it, and checks what buttons, joysticks,
 * drag listeners and picked world objects were told. Posted events take effect in the next step,
 * so checks follow a step and not the post itself. The pointer tests also step once after building
 * their widgets, so that these are laid out before the first press. Positions count from the
 * bottom-left corner, and the numbers assume a 1280 x 720 screen, on which one layout unit is one
 * pixel.
 */
#include <gtest/gtest.h>

#include "engine/core/InputScript.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageWidget.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/TextWidget.h"
#include "engine/ui/UiSystem.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

struct Counts {
    int pressed = 0;
    int released = 0;
    int clicked = 0;
};

class WidgetTest : public ::testing::Test {
protected:
    WidgetTest() : ui_(tw_.world().addSystem<UiSystem>(tw_.world())) {}

    Button& button(const std::string& name, Vec2 pos, Vec2 size, Counts& counts, Transform* parent = nullptr) {
        auto& b = tw_.create(name, parent).addComponent<Button>();
        b.place(Anchor::BottomLeft, pos, size);
        // The handlers keep a reference to the caller's counters, so these must live for as long
        // as the button can still receive events.
        b.addPressHandler([&counts] { ++counts.pressed; });
        b.addReleaseHandler([&counts] { ++counts.released; });
        b.addClickHandler([&counts] { ++counts.clicked; });
        return b;
    }
    void down(int id, Vec2 p) { tw_.input().postPointer(id, p, true); }
    void up(int id, Vec2 p) { tw_.input().postPointer(id, p, false); }
    void move(int id, Vec2 p) { tw_.input().postPointerMove(id, p); }

    // Must stay declared before ui_: members are built in this order, and the constructor adds the
    // UI system to this world.
    TestWorld tw_;
    UiSystem& ui_;
};

TEST_F(WidgetTest, AButtonIsHeldFromPressToReleaseWhereverThePointerGoes) {
    Counts c;
    Button& b = button("Accel", {10, 10}, {100, 100}, c);
    b.virtualButton = "Jump";
    tw_.step();
    EXPECT_EQ(b.screenRect(), Vec4(10, 10, 100, 100));
    down(1, {50, 50});
    tw_.step();
    EXPECT_EQ(c.pressed, 1);
    EXPECT_TRUE(b.held());
    EXPECT_TRUE(tw_.input().getButton("Jump"));
    ASSERT_NE(tw_.input().pointer(1), nullptr);
    EXPECT_TRUE(tw_.input().pointer(1)->captured);  // turns no camera
    // This point is far outside the button, yet the hold goes on. As the pointer is captured, its
    // 350 px of travel must not show up on the mouse axis either.
    move(1, {400, 300});
    tw_.step();
    EXPECT_EQ(tw_.input().getAxis("Mouse X"), 0.0f);
    EXPECT_TRUE(b.held());
    up(1, {400, 300});
    tw_.step();
    EXPECT_EQ(c.released, 1);
    EXPECT_EQ(c.clicked, 0);  // lifted beside the button: no click
    EXPECT_FALSE(b.held());
    EXPECT_FALSE(tw_.input().getButton("Jump"));
    // A tap within one frame still presses, releases and clicks; a press beside it does nothing.
    down(2, {60, 60});
    // Press and release reach the UI in the same step, so they have to be handled as separate
    // events; the pointer's state at the end of the frame would show no press at all.
    up(2, {60, 60});
    down(3, {300, 300});
    tw_.step();
    EXPECT_EQ(c.pressed, 2);
    EXPECT_EQ(c.released, 2);
    EXPECT_EQ(c.clicked, 1);
}

TEST_F(WidgetTest, AButtonHiddenWhileHeldGetsItsReleaseOnce) {
    struct Case {
        const char* how;
        // A plain function pointer is enough because the lambdas capture nothing; they are handed
        // the objects of the world built for their case.
        void (*hide)(TestWorld&, GameObject& panel, Button& b);
    };
    const Case cases[] = {
        {"object hidden", [](TestWorld&, GameObject&, Button& b) { b.gameObject().setActive(false); }},
        {"parent hidden", [](TestWorld&, GameObject& panel, Button&) { panel.setActive(false); }},
        {"component disabled", [](TestWorld&, GameObject&, Button& b) { b.setEnabled(false); }},
        {"object destroyed", [](TestWorld& tw, GameObject&, Button& b) { tw.scene().destroy(b.gameObject()); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.how);
        // A new world for each case, since the one before was left with its button hidden,
        // disabled or destroyed. The fixture's own world is not used here.
        TestWorld tw;
        tw.world().addSystem<UiSystem>(tw.world());
        auto& panelObject = tw.create("panel");
        panelObject.addComponent<ImageWidget>().stretch();
        Counts c;
        auto& b = tw.create("Brake", &panelObject.transform()).addComponent<Button>();
        b.place(Anchor::BottomLeft, {10, 10}, {100, 100});
        b.virtualButton = "Brake";
        b.addPressHandler([&c] { ++c.pressed; });
        b.addReleaseHandler([&c] { ++c.released; });
        b.addClickHandler([&c] { ++c.clicked; });
        tw.step();
        tw.input().postPointer(1, {50, 50}, true);
        tw.step();
        ASSERT_EQ(c.pressed, 1);
        // The pointer is still down here, so the next step must give the release without any
        // pointer event. One case destroys the button's object, so b must not be touched after
        // this call.
        k.hide(tw, panelObject, b);
        tw.step();
        EXPECT_EQ(c.released, 1);
        EXPECT_FALSE(tw.input().getButton("Brake"));
        EXPECT_FALSE(tw.input().pointer(1)->captured);
        // The finger lifts only now. The release was already given, so it must not come a second
        // time, and the lift must not count as a click.
        tw.input().postPointer(1, {50, 50}, false);
        tw.step(2);
        EXPECT_EQ(c.released, 1);
        EXPECT_EQ(c.clicked, 0);
    }
}

TEST_F(WidgetTest, ScriptedUiEventsPressButtonsByName) {
    Counts accel, hidden;
    button("Accel", {10, 10}, {100, 100}, accel);
    button("Hidden", {200, 10}, {100, 100}, hidden).gameObject().setActive(false);
    std::string error;
    auto script = InputScript::parse(
        "0.0 ui press Accel\n0.1 ui release Accel\n0.2 ui click Accel\n0.2 ui click Hidden\n0.3 ui click Nobody\n",
        error);
    ASSERT_TRUE(script) << error;
    tw_.world().setInputScript(std::move(*script));
    LogCapture log;
    // The first step runs only what is due at 0.0, the press; its release waits until 0.1.
    tw_.step();
    EXPECT_EQ(accel.pressed, 1);
    EXPECT_EQ(accel.released, 0);
    tw_.run(0.5);
    // A scripted click is a press and a release together, so the click at 0.2 brings both counters
    // from 1 to 2.
    EXPECT_EQ(accel.pressed, 2);
    EXPECT_EQ(accel.released, 2);
    EXPECT_EQ(hidden.pressed, 0);  // what the player cannot see, a script cannot press
    EXPECT_TRUE(log.contains("no shown button named 'Nobody'"));
}

TEST_F(WidgetTest, AScriptedClickOnAButtonThatHidesItselfIsNoFault) {
    // The map button opens the big map over itself on its press: the click's release then
    // finds no shown button, which is what the press asked for, not a script's mistake.
    Counts c;
    Button& b = button("OpenMap", {10, 10}, {100, 100}, c);
    // Hides the button from inside its own press, so the UI has to finish the click on a widget
    // that vanished while its handlers ran.
    b.addPressHandler([&b] { b.gameObject().setActive(false); });
    std::string error;
    auto script = InputScript::parse("0.0 ui click OpenMap\n0.2 ui release OpenMap\n", error);
    ASSERT_TRUE(script) << error;
    tw_.world().setInputScript(std::move(*script));
    LogCapture log;
    tw_.step();
    EXPECT_EQ(c.pressed, 1);
    // The release still arrives once although the button is hidden by then, because the press was
    // given to it.
    EXPECT_EQ(c.released, 1);
    EXPECT_FALSE(log.contains("no shown button named 'OpenMap'"));
    // A release with no press before it is still the script's mistake.
    tw_.run(0.3);
    EXPECT_TRUE(log.contains("no shown button named 'OpenMap'"));
}

TEST_F(WidgetTest, JoysticksPublishTheirAxesWhileHeld) {
    auto& stick = tw_.create("MoveStick").addComponent<Joystick>();
    stick.place(Anchor::BottomLeft, {100, 100}, {200, 200});  // centre (200, 200), radius 100
    auto& cam = tw_.create("CameraStick").addComponent<Joystick>();
    // The right edge lies at 1280 - 100 = 1180, and half of the width of 200 further left is the
    // centre.
    cam.place(Anchor::BottomRight, {-100, 100}, {200, 200});  // centre (1080, 200)
    cam.horizontalAxis = "Camera X";
    cam.verticalAxis = "Camera Y";
    tw_.step();
    struct Case {
        Vec2 at;
        Vec2 expect;
    };
    // Expected values are the offset from the centre divided by the radius: (250 - 200) / 100 =
    // 0.5. The point (300, 300) is 141 px out and is pulled back to the rim, which leaves 0.7071
    // on each axis. The point (205, 203) is under 6 px from the centre and reads as zero.
    const Case path[] = {
        {{250, 200}, {0.5f, 0}},
        {{200, 150}, {0, -0.5f}},
        {{200, 500}, {0, 1}},             // held on past the rim: clamped to the circle
        {{300, 300}, {0.7071f, 0.7071f}},
        {{205, 203}, {0, 0}},             // dead zone
    };
    // One press serves the whole path: the stick keeps its pointer even at points outside its
    // rectangle.
    down(1, path[0].at);
    for (const Case& c : path) {
        move(1, c.at);
        tw_.step();
        EXPECT_NEAR(tw_.input().getAxis("HorizontalJoystick"), c.expect.x, 1e-3) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(tw_.input().getAxis("VerticalJoystick"), c.expect.y, 1e-3) << c.at.x << "," << c.at.y;
    }
    // A second finger steers the camera stick at the same time.
    down(2, {1080, 250});
    // The first finger is now on the left rim, -100 / 100 = -1, while the second is 50 px above
    // the other stick's centre, which gives 0.5. Pointer ids keep the two apart.
    move(1, {100, 200});
    tw_.step();
    EXPECT_NEAR(tw_.input().getAxis("Camera Y"), 0.5f, 1e-3);
    EXPECT_NEAR(tw_.input().getAxis("HorizontalJoystick"), -1.0f, 1e-3);
    up(1, {100, 200});
    tw_.step();
    // Lifting one finger returns only its own stick to zero; the other keeps its value.
    EXPECT_EQ(tw_.input().getAxis("HorizontalJoystick"), 0.0f);
    EXPECT_NEAR(tw_.input().getAxis("Camera Y"), 0.5f, 1e-3);
    cam.gameObject().setActive(false);  // hidden while held: back to 0
    tw_.step();
    EXPECT_EQ(tw_.input().getAxis("Camera Y"), 0.0f);
    EXPECT_FALSE(cam.held());
}

// Records screen drags. One instance sits on an object without a widget and hears drags that began
// on no widget; the other shares its object with a widget and hears the drags that began there.
struct DragLog : Component {
    std::vector<DragEventData> moves;
    int ends = 0;
    void onScreenDrag(const DragEventData& e) override { moves.push_back(e); }
    void onScreenDragEnd(const DragEventData&) override { ++ends; }
};

// Records presses and drags on an object in the world. The object needs no widget or collider
// here, because the tests supply the picker that chooses it.
struct PointerLog : Component {
    int downs = 0;
    std::vector<PointerEventData> drags;
    void onPointerDown(const PointerEventData&) override { ++downs; }
    void onPointerDrag(const PointerEventData& e) override { drags.push_back(e); }
};

TEST_F(WidgetTest, DragsGoToTheElementUnderThePressOrToTheScene) {
    auto& sceneListener = tw_.create("orbit").addComponent<DragLog>();
    auto& area = tw_.create("dragArea");
    // Covers x from 880 to 1280 over the full height, so the press at (1000, 300) lands on it and
    // the one at (300, 300) does not.
    area.addComponent<ImageWidget>().place(Anchor::BottomRight, {0, 0}, {400, 720});
    auto& areaListener = area.addComponent<DragLog>();
    // Covers x from 0 to 200 and y from 520 to 720, counted from the bottom; the press at (50,
    // 650) lands here.
    tw_.create("blocker").addComponent<ImageWidget>().place(Anchor::TopLeft, {0, 0}, {200, 200});
    tw_.step();

    // On no widget: broadcast to the scene's listeners, not the element's.
    down(1, {300, 300});
    tw_.step();
    move(1, {310, 305});
    tw_.step();
    // Lifted 2 px beyond the last move, so the release itself produces one more drag event before
    // the end.
    up(1, {312, 305});
    tw_.step();
    ASSERT_EQ(sceneListener.moves.size(), 2u);  // the release moved it too
    EXPECT_EQ(sceneListener.moves[0].delta, Vec2(10, 5));
    EXPECT_EQ(sceneListener.ends, 1);
    EXPECT_TRUE(areaListener.moves.empty());

    // On the element: only the element hears it, and the pointer is captured.
    down(2, {1000, 300});
    tw_.step();
    move(2, {900, 300});
    tw_.step();
    EXPECT_TRUE(tw_.input().pointer(2)->captured);
    up(2, {900, 300});
    tw_.step();
    // This time the pointer was lifted where it last was, so the release adds no second move.
    ASSERT_EQ(areaListener.moves.size(), 1u);
    EXPECT_EQ(areaListener.moves[0].delta, Vec2(-100, 0));
    EXPECT_EQ(areaListener.ends, 1);
    EXPECT_EQ(sceneListener.moves.size(), 2u);

    // On a plain panel: nothing at all.
    down(3, {50, 650});
    tw_.step();
    // The panel has no drag listener, but it still swallows the press: the drag must not fall
    // through to the scene's listener.
    move(3, {80, 600});
    up(3, {80, 600});
    tw_.step();
    EXPECT_EQ(sceneListener.moves.size(), 2u);
    EXPECT_EQ(areaListener.moves.size(), 1u);
}

TEST_F(WidgetTest, PressAndDragOnAnObjectGoToTheObjectTheTopmostCameraSees) {
    auto& map = tw_.create("mapPlane");
    auto& mapLog = map.addComponent<PointerLog>();
    auto& other = tw_.create("other");
    auto& otherLog = other.addComponent<PointerLog>();
    auto& mainCam = tw_.create("main").addComponent<Camera>();
    auto& mapCam = tw_.create("bigMap").addComponent<Camera>();
    mapCam.setRect(Vec4(0.5f, 0, 0.5f, 1));  // right half of the screen, drawn last
    mapCam.setDepth(1);
    mapCam.transform().setPosition(Vec3(0, 100, 0));
    std::vector<Vec3> rayOrigins;
    // Stand-in for the physics ray cast: rays from high up hit the map.
    ui_.setObjectPicker([&](const Ray& ray, uint32_t) -> std::optional<PointerHit> {
        // Only the map camera stands above y = 50, so the ray's origin tells which camera was
        // used. The hit is put 100 below that origin, so that the expected point can be worked out
        // from the recorded ray.
        rayOrigins.push_back(ray.origin);
        return PointerHit{ray.origin.y > 50 ? &map : &other, ray.origin + Vec3(0, -100, 0)};
    });
    tw_.step();
    // The map camera covers x from 640 and has the higher depth, so it wins at 900; at 100 only
    // the main camera's view is left.
    EXPECT_EQ(UiSystem::cameraAt(tw_.scene(), {900, 300}), &mapCam);
    EXPECT_EQ(UiSystem::cameraAt(tw_.scene(), {100, 300}), &mainCam);

    down(1, {900, 300});
    tw_.step();
    move(1, {920, 300});
    tw_.step();
    EXPECT_FALSE(tw_.input().pointer(1)->captured);  // the map reads the pointer's motion
    up(1, {920, 300});
    tw_.step();
    EXPECT_EQ(mapLog.downs, 1);
    ASSERT_EQ(mapLog.drags.size(), 1u);
    EXPECT_EQ(mapLog.drags[0].delta, Vec2(20, 0));
    // The drag must report the picker's hit for the latest ray, not the point of the original
    // press, so the expectation is built from the last recorded origin.
    const Vec3 expected = rayOrigins.back() + Vec3(0, -100, 0);
    EXPECT_NEAR(glm::length(mapLog.drags[0].worldPoint - expected), 0, 1e-4);
    EXPECT_EQ(otherLog.downs, 0);

    down(1, {100, 300});
    tw_.step();
    EXPECT_EQ(otherLog.downs, 1);
}

// A map shown through a render texture inside a panel: the press goes on through the
// picture to the camera that drew it, through the same point of its view.
TEST_F(WidgetTest, PressesOnACameraImageGoThroughItToTheObjectsThatCameraShows) {
    auto& map = tw_.create("mapPlane");
    auto& mapLog = map.addComponent<PointerLog>();
    auto& sceneDrags = tw_.create("orbit").addComponent<DragLog>();
    auto texture = RenderTexture::create(200, 100, "map");
    auto& mapCam = tw_.create("bigMap").addComponent<Camera>();
    mapCam.setOrthographic(true);
    mapCam.setOrthographicSize(10);  // 20 m high, 40 m wide
    mapCam.setTargetTexture(texture);
    // Turned to look straight down. An orthographic camera's rays are parallel, so a ray's x and z
    // are already those of the point where it meets the ground.
    mapCam.transform().setPositionAndRotation(Vec3(0, 100, 0), math::euler(90, 0, 0));
    auto& panel = tw_.create("panel").addComponent<ImageWidget>();
    // The picture is 400 x 200 px and shows 40 x 20 m, so 10 px are 1 m, and its centre (300, 200)
    // looks at the ground's origin.
    panel.place(Anchor::BottomLeft, {100, 100}, {400, 200});
    auto& picture = tw_.create("picture", &panel.transform()).addComponent<ImageWidget>();
    picture.stretch();
    picture.setSprite(Sprite::create(texture));
    auto& plain = tw_.create("plain").addComponent<ImageWidget>();
    plain.place(Anchor::BottomLeft, {700, 100}, {200, 200});
    std::vector<Ray> rays;
    ui_.setObjectPicker([&](const Ray& ray, uint32_t) -> std::optional<PointerHit> {
        rays.push_back(ray);
        return PointerHit{&map, Vec3(ray.origin.x, 0, ray.origin.z)};
    });
    tw_.step();
    struct Case {
        Vec2 pixel;
        Vec3 ground;  // where the camera's ray meets the ground
    };
    // Each offset from the picture's centre is divided by 10: (400, 200) is 100 px to the right
    // and gives x = 10, while the lower left corner (100, 100) gives (-20, -10) in x and z.
    const Case cases[] = {{{300, 200}, {0, 0, 0}}, {{400, 200}, {10, 0, 0}}, {{100, 100}, {-20, 0, -10}},
                          {{200, 250}, {-10, 0, 5}}};
    int presses = 0;
    for (const Case& c : cases) {
        down(1, c.pixel);
        tw_.step();
        ++presses;
        // Fatal on purpose: a counted press proves that the picker ran, so rays.back() below has a
        // ray to read.
        ASSERT_EQ(mapLog.downs, presses);
        EXPECT_NEAR(rays.back().origin.x, c.ground.x, 1e-3) << c.pixel.x;
        EXPECT_NEAR(rays.back().origin.z, c.ground.z, 1e-3) << c.pixel.y;
        EXPECT_NEAR(rays.back().direction.y, -1, 1e-5);
        up(1, c.pixel);
        tw_.step();
    }
    // Drags follow through the picture too, and the pointer is not captured.
    down(1, {300, 200});
    tw_.step();
    move(1, {340, 200});
    tw_.step();
    ASSERT_EQ(mapLog.drags.size(), 1u);
    // The pointer moved 40 px to the right of the centre, which is 4 m on the ground.
    EXPECT_NEAR(mapLog.drags[0].worldPoint.x, 4, 1e-3);
    EXPECT_FALSE(tw_.input().pointer(1)->captured);
    up(1, {340, 200});
    tw_.step();
    // A camera that cannot project, and an image of no camera, take the press themselves.
    mapCam.setOrthographicSize(0);
    const size_t raysBefore = rays.size();
    // The first point is on the picture whose camera now has no view height, the second on the
    // image without a camera. Both go through press, drag and release.
    for (Vec2 p : {Vec2(300, 200), Vec2(800, 200)}) {
        down(2, p);
        tw_.step();
        move(2, p + Vec2(30, 0));
        tw_.step();
        up(2, p + Vec2(30, 0));
        tw_.step();
    }
    // The one extra press is that of the drag above. The two presses in the loop reached no
    // object, cast no ray and did not become scene drags.
    EXPECT_EQ(mapLog.downs, presses + 1);
    EXPECT_EQ(rays.size(), raysBefore);
    EXPECT_TRUE(sceneDrags.moves.empty());
}

TEST_F(WidgetTest, LayoutFollowsAnchorsAndScalesWithTheWindow) {
    auto& panel = tw_.create("panel").addComponent<ImageWidget>();
    panel.place(Anchor::TopRight, {-10, -10}, {400, 200});
    auto& inner = tw_.create("inner", &panel.transform()).addComponent<ImageWidget>();
    // The margins are left, bottom, right, top: inside 400 x 200 they leave 400 - 10 - 30 = 360 by
    // 200 - 20 - 40 = 140.
    inner.stretch(10, 20, 30, 40);
    auto& holder = tw_.create("holder", &panel.transform());  // no widget: passes the rectangle on
    auto& deep = tw_.create("deep", &holder.transform()).addComponent<ImageWidget>();
    deep.place(Anchor::BottomLeft, {0, 0}, {50, 50});
    struct Case {
        int w, h;
        Vec4 panel, inner, deep;
    };
    // In the first row the panel's left edge is 1280 - 10 - 400 = 870 and its lower edge 720 - 10
    // - 200 = 510. In the second the scale is 1440 / 720 = 2, so margins and sizes double as well:
    // 2560 - 20 - 800 = 1740.
    const Case cases[] = {
        {1280, 720, {870, 510, 400, 200}, {880, 530, 360, 140}, {870, 510, 50, 50}},
        {2560, 1440, {1740, 1020, 800, 400}, {1760, 1060, 720, 280}, {1740, 1020, 100, 100}},
    };
    for (const Case& c : cases) {
        tw_.input().setScreenSize(c.w, c.h);
        // Called directly, so that the rectangles follow the new screen size without running a
        // frame.
        ui_.layout();
        EXPECT_FLOAT_EQ(ui_.scale(), float(c.h) / 720);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(panel.screenRect()[k], c.panel[k], 1e-3) << c.w << " " << k;
            EXPECT_NEAR(inner.screenRect()[k], c.inner[k], 1e-3) << c.w << " " << k;
            EXPECT_NEAR(deep.screenRect()[k], c.deep[k], 1e-3) << c.w << " " << k;
        }
    }
    // Drawn back to front: a parent before its children; higher sorting order on top.
    auto& overlay = tw_.create("overlay").addComponent<ImageWidget>();
    overlay.sortingOrder = 5;
    overlay.place(Anchor::TopRight, {-10, -10}, {400, 200});
    auto& later = tw_.create("later").addComponent<ImageWidget>();
    later.place(Anchor::TopRight, {-10, -10}, {400, 200});
    tw_.input().setScreenSize(1280, 720);
    ui_.layout();
    const auto& order = ui_.widgets();
    // Six objects but five widgets, as the holder has none. Children follow their parent, and
    // "later" comes before the overlay although it was made after it, because the overlay's
    // sorting order is higher.
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0], &panel);
    EXPECT_EQ(order[1], &inner);
    EXPECT_EQ(order[2], &deep);
    EXPECT_EQ(order[3], &later);
    EXPECT_EQ(order[4], &overlay);
    // Panel, deep, later and overlay all contain this point; the last one in drawing order must
    // win.
    EXPECT_EQ(ui_.widgetAt({900, 520}), &overlay);
    overlay.gameObject().setActive(false);
    // The layout has to run again before the lookup, so that the hidden overlay drops out and the
    // next widget below it is found.
    ui_.layout();
    EXPECT_EQ(ui_.widgetAt({875, 515}), &later);
}

}  // namespace
