/*
 * Creates the touch controls as one object tree and keeps the right half of it visible. build
 * makes the sticks and buttons, stores the buttons in TouchDrivingControls, and switches the input
 * hub to touch mode if the scene has one. After that update chooses between the on-foot and the
 * driving panel in each frame, from the state of the chase camera.
 */
#include "game/ui/TouchPanel.h"

#include <string>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/TextWidget.h"
#include "game/cameras/VehicleCamera.h"
#include "game/player/GameControl.h"
#include "game/player/TouchDrivingControls.h"
#include "game/traffic/AIContoller.h"

namespace game {

using engine::Anchor;
using engine::Button;
using engine::GameObject;
using engine::Vec2;
using engine::Vec4;

namespace {

const Vec4 kButtonColour(0.1f, 0.12f, 0.15f, 0.55f);
constexpr Vec2 kButtonSize(120, 90);  // reference px

// The caption is a child that stretches over its button, so it follows the button's size and
// place. Its object name is derived from the button's: "Jump" gives "JumpLabel".
Button& button(GameObject& parent, const std::string& name, const std::string& caption, Anchor anchor,
               Vec2 position, Vec2 size = kButtonSize) {
    GameObject& o = parent.scene().createObject(name, &parent.transform());
    Button& b = o.addComponent<Button>();
    b.place(anchor, position, size);
    b.color = kButtonColour;
    GameObject& label = parent.scene().createObject(name + "Label", &o.transform());
    auto& text = label.addComponent<engine::TextWidget>();
    text.stretch();
    text.fontSize = 26;
    text.align = engine::TextAlign::Center;
    text.setText(caption);
    return b;
}

void stick(GameObject& parent, const std::string& name, Anchor anchor, Vec2 position,
           const char* horizontalAxis, const char* verticalAxis) {
    GameObject& o = parent.scene().createObject(name, &parent.transform());
    auto& j = o.addComponent<engine::Joystick>();
    j.place(anchor, position, Vec2(220, 220));
    j.horizontalAxis = horizontalAxis;
    j.verticalAxis = verticalAxis;
}

// Groups controls so that one setActive switches them together. The panel covers its whole parent,
// so it must not be a raycast target itself or it would catch touches meant for what lies under
// its empty area.
GameObject& panel(engine::Scene& scene, GameObject& parent, const std::string& name) {
    GameObject& o = scene.createObject(name, &parent.transform());
    auto& w = o.addComponent<engine::Widget>();
    w.stretch();
    w.raycastTarget = false;
    return o;
}

}  // namespace

TouchPanel& TouchPanel::build(engine::Scene& scene) {
    GameObject& root = scene.createObject("TouchControls");
    auto& canvas = root.addComponent<engine::Widget>();
    canvas.stretch();
    canvas.raycastTarget = false;
    TouchPanel& self = root.addComponent<TouchPanel>();
    TouchDrivingControls& controls = root.addComponent<TouchDrivingControls>();

    stick(root, "CameraStick", Anchor::BottomRight, Vec2(-40, 250), "Camera X", "Camera Y");
    // IN and OUT sit above the left thumb's controls, away from the camera stick and the
    // scene manager's status lines at the top right.
    Button& getIn = button(root, "GetIn", "IN", Anchor::BottomLeft, Vec2(40, 300));

    GameObject& foot = panel(scene, root, "FootPanel");
    stick(foot, "MoveStick", Anchor::BottomLeft, Vec2(40, 40), "HorizontalJoystick", "VerticalJoystick");
    controls.jump = button(foot, "Jump", "JUMP", Anchor::BottomRight, Vec2(-40, 40));

    GameObject& drive = panel(scene, root, "DrivePanel");
    controls.left = button(drive, "Left", "<", Anchor::BottomLeft, Vec2(40, 40));
    controls.right = button(drive, "Right", ">", Anchor::BottomLeft, Vec2(180, 40));
    controls.accelerate = button(drive, "Accelerate", "GAS", Anchor::BottomRight, Vec2(-40, 40), Vec2(120, 160));
    controls.brakeReverse = button(drive, "BrakeReverse", "BRAKE", Anchor::BottomRight, Vec2(-180, 40));
    controls.handBrake = button(drive, "HandBrake", "HAND", Anchor::BottomRight, Vec2(-320, 40));
    // Sits above the brake button, which starts at 40 and is 90 high; it ends at 130, which leaves
    // a gap of 20 below this one.
    controls.boost = button(drive, "Boost", "BOOST", Anchor::BottomRight, Vec2(-180, 150));
    controls.getOut = button(drive, "GetOut", "OUT", Anchor::BottomLeft, Vec2(180, 300));
    controls.getIn = getIn;

    self.footPanel = foot;
    self.drivePanel = drive;
    // While the scene is still being built the hub has not been made the manager yet.
    if (GameControl* hub = scene.findObjectOfType<GameControl>(true)) {
        hub->controlMode = ControlMode::touch;
        hub->getInVehicle = getIn.gameObject();
    }
    getIn.gameObject().setActive(false);  // vehicle entry shows it by a car's door
    // The tree starts in its on-foot state; update sets both panels from then on.
    drive.setActive(false);
    return self;
}

void TouchPanel::update() {
    // The manager and its camera are tested before they are followed, so a scene that lacks either
    // one counts as on foot.
    const bool driving = AIContoller::manager && AIContoller::manager->vehicleCamera &&
                         AIContoller::manager->vehicleCamera->enabled();
    if (drivePanel) drivePanel->setActive(driving);
    if (footPanel) footPanel->setActive(!driving);
}

}  // namespace game
