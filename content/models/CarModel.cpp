/*
 * Puts a car together from boxes and cylinders, with box colliders for what can be hit and empty
 * child objects that mark seats and camera views. dimensions() gives the sizes of the chosen shape
 * and build() derives the layout from them, in metres from an origin on the ground under the car's
 * middle, +X to the right and +Z forward. The cabin's length and place are settled first, because
 * the seats, doors, mirrors and triggers are measured from them. The lamps and the driver figure
 * from HumanModel start switched off.
 */
#include "content/models/CarModel.h"

#include <string>

#include "content/models/ContentLayers.h"
#include "content/models/MeshBuilder.h"
#include "content/models/ModelParts.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace content {

using engine::GameObject;
using engine::Mat4;
using engine::Transform;
using engine::Vec3;
using engine::Vec4;
namespace math = engine::math;

namespace {

using model_parts::at;
using model_parts::child;
using model_parts::draw;

constexpr float kBrakeLampRange = 1.0f;    // m
constexpr float kReverseLampRange = 1.2f;  // m

// Makes the brake and reverse lamps. They start both disabled and at intensity 0, so enabling one
// alone shows nothing: the intensity has to be set too.
engine::Light& pointLight(GameObject& o, const Vec3& colour, float range) {
    auto& l = o.addComponent<engine::Light>();
    l.setType(engine::LightType::Point);
    l.setColor(colour);
    l.setRange(range);
    l.setIntensity(0);
    l.setEnabled(false);
    return l;
}

}  // namespace

// Each list fills CarDimensions in the order its fields are declared, ending with wheel radius,
// wheel width and belt line, so reordering the struct silently reshapes the cars. A value outside
// the three shapes matches no case and keeps the struct's own defaults.
CarDimensions CarModel::dimensions(CarBody body) {
    CarDimensions d;
    switch (body) {
        case CarBody::Hatchback:
            d = {3.9f, 1.74f, 1.5f, 2.45f, 0.31f, 0.2f, 0.85f};
            break;
        case CarBody::Sedan:
            d = {4.2f, 1.8f, 1.45f, 2.7f, 0.33f, 0.22f, 0.85f};
            break;
        case CarBody::Van:
            d = {4.7f, 1.9f, 1.95f, 2.9f, 0.35f, 0.24f, 1.05f};
            break;
    }
    return d;
}

GameObject& CarModel::build(engine::Scene& scene, const CarDesign& design) {
    return scene.build([&]() -> GameObject& {
        ContentLayers::define();
        const CarDimensions d = dimensions(design.body);
        const float hl = d.length * 0.5f, hw = d.width * 0.5f;
        const float floor = 0.22f;  // m: underside of the body above the ground

        GameObject& root = scene.createObject("Car");
        root.setTag("Vehicle");
        root.setLayer(ContentLayers::kVehicle);
        auto& rb = root.addComponent<engine::RigidBody>();
        // A mass of zero or less falls back to 1200 kg. Unlike the bike's body, this one is not
        // made kinematic here.
        rb.setMass(design.mass > 0 ? design.mass : 1200);
        rb.setAngularDrag(0.05f);

        auto paint = engine::Material::create("CarBody", engine::Shader::Lit, design.bodyColour);
        auto trimMaterial = engine::Material::create("CarTrim", engine::Shader::Lit);
        const Vec4 white(1), glass(0.12f, 0.16f, 0.2f, 1), rubber(0.08f, 0.08f, 0.08f, 1);
        const Vec4 chrome(0.6f, 0.62f, 0.64f, 1), lamp(1, 0.97f, 0.85f, 1), tail(0.75f, 0.05f, 0.04f, 1);

        // The body: a lower hull to the belt line and a cabin on top; the van's cabin runs
        // to its back and sits high.
        const float lowerH = d.beltLine - floor;
        // The sedan uses these starting values: a cabin of 4.2 * 0.47 = 1.97 m, 12 cm behind the
        // middle, which leaves a bonnet and a boot. The other shapes place theirs from the tail,
        // at -hl plus half the cabin's length plus a gap.
        float cabinLen = d.length * 0.47f, cabinZ = -0.12f;
        if (design.body == CarBody::Hatchback) {
            cabinLen = d.length * 0.55f;
            // For the 3.9 m hatchback: -1.95 + 1.0725 + 0.25 = -0.6275, so the cabin's back face
            // stands 25 cm ahead of the tail. The van's gap is 5 cm.
            cabinZ = -hl + cabinLen * 0.5f + 0.25f;
        } else if (design.body == CarBody::Van) {
            cabinLen = d.length * 0.74f;
            cabinZ = -hl + cabinLen * 0.5f + 0.05f;
        }
        const float cabinH = d.height - d.beltLine;
        const Vec3 lowerCentre(0, floor + lowerH * 0.5f, 0);
        const Vec3 cabinCentre(0, d.beltLine + cabinH * 0.5f, cabinZ);
        const Vec3 lowerSize(d.width, lowerH, d.length), cabinSize(d.width - 0.12f, cabinH, cabinLen);

        GameObject& body = child(root, "Body", Vec3(0));
        body.setTag("Vehicle");
        MeshBuilder hull;
        hull.box(at(lowerCentre), lowerSize, white);
        hull.box(at(cabinCentre), cabinSize, white);
        draw(body, hull, paint);
        // The colliders reuse the centres and sizes of the two drawn boxes, so change them
        // together. Bumpers, mirrors and lenses in "Trim" get no collider here.
        auto& lowerBox = body.addComponent<engine::BoxCollider>();
        lowerBox.setCenter(lowerCentre);
        lowerBox.setSize(lowerSize);
        auto& cabinBox = body.addComponent<engine::BoxCollider>();
        cabinBox.setCenter(cabinCentre);
        cabinBox.setSize(cabinSize);

        GameObject& trim = child(root, "Trim", Vec3(0));
        // The glass box is 3 cm wider and longer than the cabin, so 1.5 cm stands out on each side
        // instead of being buried in it. At 72% of the cabin's height and set 8% lower, it leaves
        // 22% of paint under the roof and 6% above the belt line.
        MeshBuilder t;
        // Glass all round the cabin, below its roof.
        t.box(at(cabinCentre - Vec3(0, cabinH * 0.08f, 0)), cabinSize * Vec3(1.0f, 0.72f, 1.0f) + Vec3(0.03f, 0, 0.03f),
              glass);
        t.box(at({0, floor + 0.12f, hl}), Vec3(d.width + 0.04f, 0.2f, 0.12f), rubber);
        t.box(at({0, floor + 0.12f, -hl}), Vec3(d.width + 0.04f, 0.2f, 0.12f), rubber);
        for (float side : {-1.0f, 1.0f}) {
            t.box(at({side * (hw - 0.28f), d.beltLine - 0.16f, hl + 0.01f}), Vec3(0.34f, 0.14f, 0.04f), lamp);
            t.box(at({side * (hw - 0.2f), d.beltLine - 0.14f, -hl - 0.01f}), Vec3(0.26f, 0.16f, 0.04f), tail);
            t.box(at({side * (hw + 0.06f), d.beltLine + 0.05f, cabinZ + cabinLen * 0.5f - 0.1f}),
                  Vec3(0.12f, 0.1f, 0.16f), chrome);
        }
        t.box(at({0, d.beltLine - 0.3f, hl + 0.01f}), Vec3(d.width * 0.45f, 0.16f, 0.03f), rubber);
        draw(trim, t, trimMaterial);

        // Wheels: tyre and hub, as direct children of the root at their axles.
        const float wx = hw - d.wheelWidth * 0.5f - 0.03f, wz = d.wheelBase * 0.5f;
        // wx keeps each tyre's outer face 3 cm inside the hull's side (sedan: 0.9 - 0.11 - 0.03 =
        // 0.76). A height of one radius lets the tyre just touch the ground.
        const std::pair<const char*, Vec3> wheels[] = {{"WheelFR", {wx, d.wheelRadius, wz}},
                                                       {"WheelFL", {-wx, d.wheelRadius, wz}},
                                                       {"WheelBR", {wx, d.wheelRadius, -wz}},
                                                       {"WheelBL", {-wx, d.wheelRadius, -wz}}};
        MeshBuilder wheelMesh;
        const Mat4 sideways = glm::mat4_cast(math::euler(0, 0, 90));
        wheelMesh.cylinder(sideways, d.wheelRadius, d.wheelWidth, 16, rubber);
        wheelMesh.cylinder(sideways, d.wheelRadius * 0.6f, d.wheelWidth + 0.02f, 10, chrome);
        // The bar across the hub breaks its round shape, so that the wheel can be seen turning.
        wheelMesh.box(Mat4(1), Vec3(d.wheelWidth + 0.03f, d.wheelRadius * 1.1f, 0.06f), chrome);
        const auto sharedWheel = wheelMesh.build("Wheel");
        for (const auto& [name, pos] : wheels) {
            GameObject& w = child(root, name, pos);
            auto& r = w.addComponent<engine::MeshRenderer>();
            r.setMesh(sharedWheel);
            r.setSharedMaterial(trimMaterial);
        }

        // The steering wheel, in front of the driver (left-hand drive: traffic keeps right).
        const float driverX = -hw * 0.42f;
        // The seat lies 1.05 m behind the cabin's front face: -0.12 + 0.987 - 1.05 = -0.183 for
        // the sedan. The steering column, doors, triggers and seat points follow from this value
        // and move with it.
        const float seatZ = cabinZ + cabinLen * 0.5f - 1.05f;
        // The column holds the tilt, so the steering wheel under it rests unrotated and can be
        // steered by its own Z angle alone.
        GameObject& column = child(root, "SteeringColumn", {driverX, d.beltLine + 0.05f, seatZ + 0.55f},
                                   math::euler(-25, 0, 0));
        GameObject& steering = child(column, "SteeringWheel", Vec3(0));
        MeshBuilder sw;
        sw.cylinder(glm::mat4_cast(math::euler(90, 0, 0)), 0.19f, 0.03f, 14, rubber);
        sw.box(Mat4(1), Vec3(0.36f, 0.04f, 0.04f), chrome);
        draw(steering, sw, trimMaterial);

        // Doors hinge at their front edge.
        const float doorLen = std::min(1.1f, cabinLen * 0.55f), doorFront = seatZ + 0.45f;
        for (float side : {-1.0f, 1.0f}) {
            GameObject& door = child(root, side < 0 ? "DoorLeft" : "DoorRight", {side * (hw + 0.02f), floor, doorFront});
            MeshBuilder panel;
            const float h = d.beltLine - floor + cabinH * 0.8f;
            // The panel extends backwards from the door's origin, so a turn about Y swings it
            // round its front edge. It lies 1.5 cm outside the hull, which would otherwise hide
            // it.
            panel.box(at({side * 0.02f, (d.beltLine - floor) * 0.5f, -doorLen * 0.5f}),
                      Vec3(0.05f, d.beltLine - floor - 0.02f, doorLen), white);
            draw(door, panel, paint);
            // As a child of the door the pane swings with it. Its height comes to cabinH * 0.8 -
            // 0.05, 43 cm for the sedan, starting at the belt line.
            GameObject& pane = child(door, "Window", Vec3(0));
            MeshBuilder w;
            w.box(at({side * 0.02f, d.beltLine - floor + cabinH * 0.36f, -doorLen * 0.5f}),
                  Vec3(0.04f, h - (d.beltLine - floor) - 0.05f, doorLen - 0.1f), glass);
            draw(pane, w, trimMaterial);
            auto& doorBox = door.addComponent<engine::BoxCollider>();
            doorBox.setCenter({side * 0.02f, (d.beltLine - floor) * 0.5f, -doorLen * 0.5f});
            doorBox.setSize({0.06f, d.beltLine - floor - 0.02f, doorLen});
            doorBox.setEnabled(false);  // the body's box covers a closed door
        }

        // Lamps.
        for (float side : {-1.0f, 1.0f}) {
            const char* s = side < 0 ? "Left" : "Right";
            GameObject& head = child(root, std::string("Headlight") + s, {side * (hw - 0.28f), d.beltLine - 0.16f, hl + 0.05f},
                                     math::euler(6, 0, 0));
            // The lamp sits 2 cm ahead of its lens and points 6 degrees down. Its intensity is
            // already set, so enabling it is enough.
            auto& hlight = head.addComponent<engine::Light>();
            hlight.setType(engine::LightType::Spot);
            hlight.setColor({1, 0.95f, 0.85f});
            hlight.setRange(35);
            hlight.setSpotAngle(55);
            hlight.setIntensity(1.5f);
            hlight.setEnabled(false);
            // Tail lamps glow on the car's own tail and barely reach the road under the
            // bumper: at their full intensity of 8 a longer reach would paint the street,
            // the player and the next car red (or white) metres away.
            GameObject& brake = child(root, std::string("BrakeLight") + s, {side * (hw - 0.2f), d.beltLine - 0.14f, -hl - 0.08f});
            pointLight(brake, {1, 0.05f, 0.03f}, kBrakeLampRange);
            GameObject& reverse = child(root, std::string("ReverseLight") + s, {side * (hw - 0.45f), d.beltLine - 0.2f, -hl - 0.08f});
            pointLight(reverse, {1, 1, 0.95f}, kReverseLampRange);
        }

        // Getting in: the driver's door on the left, the companion's on the right.
        const float seatY = 0.03f;  // m: root of a seated figure, whose hips then rest on the cushion
        const float kPassengerLift = 0.1f;  // m
        for (float side : {-1.0f, 1.0f}) {
            // The yaw turns the trigger's +Z toward the car, so the box's 1.4 m side runs along
            // the car and its 1.0 m side outwards. Centred 0.6 m off the hull, it covers 0.1 to
            // 1.1 m from it, level with the middle of the door.
            GameObject& trigger = child(root, side < 0 ? "HandleTrigger" : "GirlTrigger",
                                        {side * (hw + 0.6f), 0, doorFront - doorLen * 0.5f},
                                        math::euler(0, side < 0 ? 90.0f : -90.0f, 0));
            trigger.setLayer(ContentLayers::kTrigger);
            if (side < 0) trigger.setTag("HandleTrigger");
            auto& box = trigger.addComponent<engine::BoxCollider>();
            box.setTrigger(true);
            box.setCenter({0, 0.9f, 0});
            box.setSize({1.4f, 1.8f, 1.0f});
            // The passenger sits a little higher, her feet on the floor rather than under it.
            child(root, side < 0 ? "SitPoint" : "GirlSitPoint",
                  {side * std::abs(driverX), side < 0 ? seatY : seatY + kPassengerLift, seatZ});
        }

        GameObject& views = child(root, "CameraViews", Vec3(0));
        child(views, "ViewBehind", {0, d.height + 1.0f, -hl - 4.5f}, math::euler(12, 0, 0));
        child(views, "ViewBonnet", {0, d.beltLine + 0.3f, hl - 0.9f});
        child(views, "ViewDriver", {driverX, d.beltLine + 0.35f, seatZ});

        GameObject& drivers = child(root, "Drivers", Vec3(0));
        // With walker off the figure gets no capsule of its own, which would overlap the car's
        // boxes. "Drivers" lies at the root's origin, so the position set below is the same as
        // that of "SitPoint".
        if (design.withDriver) {
            HumanDesign hd;
            hd.look = design.driverLook;
            hd.height = 1.76f;
            hd.walker = false;
            GameObject& driver = HumanModel::build(scene, "Driver", hd);
            driver.transform().setParent(&drivers.transform(), false);
            driver.transform().setLocalPositionAndRotation({driverX, seatY, seatZ}, math::identity());
            HumanModel::poseSeated(driver);
            driver.setActive(false);
        }
        return root;
    });
}

}  // namespace content
