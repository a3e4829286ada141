/*
 * Builds each figure, car and motorbike in a fresh world and checks the finished object tree: its
 * drawn size, its named parts, and which components start enabled, kinematic or inactive. Three
 * helpers carry most of the work: one merges renderer bounds, one looks up a part by path or name,
 * and one checks a ragdoll that is waiting to be used. One test goes further and renders two
 * offscreen frames, comparing pixels with the tail lamps off and on. Every test owns its world, so
 * the tests can run in any order, and a part that a test turns stays turned only until that test
 * ends.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <string>

#include "content/models/BikeModel.h"
#include "content/models/CarModel.h"
#include "content/models/HumanModel.h"
#include "content/models/ModelTemplates.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Aabb.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "tests/fixtures/TestWorld.h"

using namespace content;
using engine::GameObject;
using engine::Vec3;
using testing_support::TestWorld;

namespace {

// World box around every renderer of an object tree, inactive parts included or not.
engine::Aabb drawnBounds(GameObject& o, bool includeInactive = false) {
    // With no matching renderer the box comes back as constructed, so callers measuring a hidden
    // object must pass includeInactive or their size checks say nothing.
    engine::Aabb box;
    for (auto* r : o.getComponentsInChildren<engine::MeshRenderer>(includeInactive))
        if (r->gameObject().activeInHierarchy() || includeInactive) box.encapsulate(r->bounds());
    return box;
}

// Tries the exact path first and then searches the whole tree, so a bare name such as "RightHand"
// also finds a nested part. A miss is recorded as a non-fatal failure and the root is returned,
// because the function must hand back a reference and gtest's ASSERT macros work only in functions
// returning void. Checks that follow a miss therefore run against the root.
GameObject& part(GameObject& root, const char* path) {
    engine::Transform* t = root.transform().find(path);
    if (t == nullptr) t = root.transform().findDeep(path);
    EXPECT_NE(t, nullptr) << path;
    return t ? t->gameObject() : root;
}

// Ragdoll bodies wait kinematic with their colliders off; the figure's own body does not.
void expectHeldRagdoll(GameObject& figure) {
    int bodies = 0;
    // Inactive objects are included because drivers and riders are checked too, and a car's driver
    // starts inactive.
    for (auto* b : figure.getComponentsInChildren<engine::RigidBody>(true)) {
        // A standing figure has a free walking body on its root, which would fail the kinematic
        // check. For a seated driver without that body nothing is skipped, so the count of 11
        // holds for both.
        if (&b->gameObject() == &figure) continue;
        EXPECT_TRUE(b->isKinematic()) << b->gameObject().name();
        for (auto* c : b->gameObject().getComponents<engine::Collider>())
            EXPECT_FALSE(c->enabled()) << b->gameObject().name();
        EXPECT_EQ(b->gameObject().tag(), "Human");
        ++bodies;
    }
    EXPECT_EQ(bodies, 11);
    // Ten joints fit eleven bodies linked as a tree: one joint for each body except the one at the
    // top.
    EXPECT_EQ(figure.getComponentsInChildren<engine::Joint>(true).size(), 10u);
}

TEST(Models, FiguresStandAboutTheirHeightWithAHeldRagdoll) {
    TestWorld tw;
    struct Case {
        const char* name;
        float height;
    };
    // Heights are in metres and are compared with the top of the drawn box. As the feet are
    // checked to be at 0, the top is also the height: the companion at 1.68 passes from 1.62 to
    // 1.74.
    for (const Case c : {Case{ModelTemplates::kPlayer, 1.8f}, Case{ModelTemplates::kCompanion, 1.68f},
                         Case{"Pedestrian1", 1.7f}, Case{"Pedestrian4", 1.82f}}) {
        GameObject& h = ModelTemplates::buildBare(tw.scene(), c.name);
        EXPECT_EQ(h.name(), c.name);
        EXPECT_EQ(h.tag(), "Human");
        const engine::Aabb box = drawnBounds(h);
        EXPECT_NEAR(box.max.y, c.height, 0.06f) << c.name;
        EXPECT_NEAR(box.min.y, 0, 0.02f) << c.name;
        expectHeldRagdoll(h);
        // The walking body: a free body with rotation frozen and an enabled capsule.
        auto* body = h.getComponent<engine::RigidBody>();
        // A fatal check, since the next line dereferences the pointer.
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->isKinematic());
        ASSERT_NE(h.getComponent<engine::Collider>(), nullptr);
        EXPECT_TRUE(h.getComponent<engine::Collider>()->enabled());
        EXPECT_NE(h.transform().find("Hips"), nullptr);
    }
}

TEST(Models, TheCompanionLooksUnlikeThePlayer) {
    const HumanLook p = HumanModel::playerLook(), c = HumanModel::companionLook();
    EXPECT_NE(p.shirt, c.shirt);
    EXPECT_NE(p.hair, c.hair);
    EXPECT_NE(p.hairStyle, c.hairStyle);
    // Only neighbouring looks are compared, so i starts at 1 to have a predecessor. Looks 0 and 2
    // may share a shirt colour without failing.
    for (int i = 1; i < HumanModel::kPedestrianLooks; ++i)
        EXPECT_NE(HumanModel::pedestrianLook(i).shirt, HumanModel::pedestrianLook(i - 1).shirt);
}

TEST(Models, CarShapesHaveTheirSizesAndEveryNamedPart) {
    TestWorld tw;
    for (CarBody body : {CarBody::Hatchback, CarBody::Sedan, CarBody::Van}) {
        CarDesign d;
        d.body = body;
        GameObject& car = CarModel::build(tw.scene(), d);
        const CarDimensions dim = CarModel::dimensions(body);
        const engine::Aabb box = drawnBounds(car);
        EXPECT_NEAR(box.size().z, dim.length, 0.15f);
        // The width tolerance is twice that of the length, and the box covers whatever the car
        // draws, so parts standing out at the sides count towards it.
        EXPECT_NEAR(box.size().x, dim.width, 0.3f);
        // Uses the top of the box and not its size, so the height is measured from the ground at y
        // = 0.
        EXPECT_NEAR(box.max.y, dim.height, 0.05f);
        EXPECT_EQ(car.tag(), "Vehicle");
        ASSERT_NE(car.getComponent<engine::RigidBody>(), nullptr);
        for (const char* name : {"Body", "Trim", "WheelFR", "WheelFL", "WheelBR", "WheelBL", "DoorLeft", "DoorRight",
                                 "HandleTrigger", "SitPoint", "GirlTrigger", "GirlSitPoint", "CameraViews", "Drivers"})
            EXPECT_NE(car.transform().find(name), nullptr) << name;
        for (const char* name : {"SteeringColumn/SteeringWheel", "CameraViews/ViewBehind", "Drivers/Driver"})
            EXPECT_NE(car.transform().find(name), nullptr) << name;
        // Wheels sit on the ground, on the right side for their names.
        EXPECT_NEAR(part(car, "WheelFR").transform().position().y, dim.wheelRadius, 1e-4f);
        // In the car's own axes +x is its right and +z its front, so a front right wheel has
        // positive x and a back wheel negative z.
        EXPECT_GT(part(car, "WheelFR").transform().localPosition().x, 0);
        EXPECT_LT(part(car, "WheelBL").transform().localPosition().z, 0);
        for (const char* name : {"BrakeLightLeft", "BrakeLightRight", "ReverseLightLeft", "ReverseLightRight",
                                 "HeadlightLeft", "HeadlightRight"}) {
            auto* light = part(car, name).getComponent<engine::Light>();
            ASSERT_NE(light, nullptr) << name;
            // The lamps must exist but start switched off; a model that came with them lit would
            // fail here.
            EXPECT_FALSE(light->enabled()) << name;
        }
    }
}

// At night, a car with its brake and reverse lamps at the full intensity the controller
// gives them: they light the car's own tail, and neither the road two metres behind nor
// a figure standing a metre and a half behind.
TEST(Models, TailLampsLightTheTailAndNothingAFewMetresBehind) {
    TestWorld tw;
    engine::RenderSettings rs;
    rs.mode = engine::RenderMode::Offscreen;
    rs.width = 320;
    rs.height = 240;
    // A dim, even light keeps surfaces above black in the dark frame, so both frames have a real
    // value to compare.
    rs.ambientColor = Vec3(0.15f);
    auto& render = tw.world().addSystem<engine::RenderSystem>(tw.world(), rs);
    // The system may end up in another mode than the one asked for. Without an offscreen frame
    // there is nothing to measure, so the test is skipped, not failed.
    if (render.mode() != engine::RenderMode::Offscreen) GTEST_SKIP() << "no offscreen GL on this machine";
    const auto grey = engine::Material::create("Grey", engine::Shader::Lit, {0.7f, 0.7f, 0.7f, 1});
    auto solid = [&](const char* name, const Vec3& at, const Vec3& size) {
        auto& r = tw.create(name).addComponent<engine::MeshRenderer>();
        r.transform().setPosition(at);
        r.setMesh(engine::Mesh::box(size));
        r.setSharedMaterial(grey);
    };
    // The box is centred on its position: 0.1 thick at y = -0.05 puts its top at y = 0, level with
    // the bottom of the wheels.
    solid("Road", {0, -0.05f, 0}, {30, 0.1f, 30});
    GameObject& car = CarModel::build(tw.scene(), CarDesign{.withDriver = false});
    // The car is centred on the origin and faces +z, so its tail lies half a length along -z. The
    // sedan's length is used because the design leaves the body shape at its default.
    const float tail = -CarModel::dimensions(CarBody::Sedan).length * 0.5f;
    // The figure is 0.3 deep, so its front face is at tail - 1.5 + 0.15 = tail - 1.35, which is
    // the z sampled for the chest and knees below.
    solid("Figure", {0, 0.9f, tail - 1.5f}, {0.5f, 1.8f, 0.3f});
    auto& eye = tw.create("Camera");
    eye.setTag("MainCamera");
    // From beside the tail, looking back at the figure's front and along the road.
    const Vec3 from(3.5f, 1.8f, tail + 1.5f), to(0, 0.5f, tail - 1.2f);
    eye.transform().setPositionAndRotation(from, engine::math::lookRotation(to - from));
    auto& cam = eye.addComponent<engine::Camera>();
    cam.setBackgroundColor({0, 0, 0, 1});

    // Sets the brake and reverse lamps, runs one frame and returns its image by value, so the
    // second shot cannot overwrite the first. Other lights of the car, such as the headlights, are
    // left alone.
    auto shot = [&](bool lit) {
        for (auto* l : car.getComponentsInChildren<engine::Light>(true)) {
            const std::string& n = l->gameObject().name();
            // rfind with position 0 can match only at the start of the name, which makes this a
            // prefix test covering both the left and right lamps.
            if (n.rfind("BrakeLight", 0) != 0 && n.rfind("ReverseLight", 0) != 0) continue;
            l->setIntensity(lit ? 8 : 0);
            l->setEnabled(lit);
        }
        // The capture has to be requested before the step, because the step draws the frame that
        // is read afterwards.
        render.requestCapture();
        tw.step(1);
        return *render.capturedFrame();
    };
    // The two shots run from left to right, dark first, with only the lamps changed between them,
    // so any difference in a pixel comes from the lamps.
    const engine::Image dark = shot(false), lit = shot(true);
    auto red = [&](const engine::Image& img, const Vec3& world) {
        const Vec3 s = cam.worldToScreenPoint(world);
        // Screen y counts up from the bottom while image rows count down from the top, hence the
        // flip: at a height of 240, screen y 0 is row 239.
        return int(img.pixel(int(s.x), img.height - 1 - int(s.y))[0]);
    };
    struct Case {
        const char* what;
        Vec3 at;
        bool reached;
    };
    const Case cases[] = {
        {"the road under the lamps", {0.7f, 0, tail - 0.3f}, true},
        {"the figure's chest", {0, 1.2f, tail - 1.35f}, false},
        {"the figure's knees", {0, 0.5f, tail - 1.35f}, false},
        {"the road 2 m behind", {0, 0, tail - 2}, false},
        {"the road 3 m behind, to the side", {1.2f, 0, tail - 3}, false},
    };
    for (const Case& c : cases) {
        if (c.reached) {
            // A lit point must gain clearly and an unlit one hardly at all. If a pixel's red is 30
            // in the dark frame, it must exceed 70 here, while the branch below allows at most 32,
            // which leaves room for rounding.
            EXPECT_GT(red(lit, c.at), red(dark, c.at) + 40) << c.what;
        } else {
            EXPECT_LE(red(lit, c.at), red(dark, c.at) + 2) << c.what;
        }
    }
}

TEST(Models, CarEntryPointsAreWhereGettingInExpects) {
    TestWorld tw;
    GameObject& car = CarModel::build(tw.scene(), {});
    GameObject& handle = part(car, "HandleTrigger");
    EXPECT_EQ(handle.tag(), "HandleTrigger");
    auto* trigger = handle.getComponent<engine::BoxCollider>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->isTrigger());
    // Beside the driver's (left) door, on the ground, facing the car.
    const Vec3 h = handle.transform().position();
    EXPECT_LT(h.x, -CarModel::dimensions(CarBody::Sedan).width * 0.5f);
    EXPECT_NEAR(h.y, 0, 1e-4f);
    // A cosine above 0.99 allows about 8 degrees of error from facing straight along +x, towards
    // the car from its left side.
    EXPECT_GT(handle.transform().forward().x, 0.99f);
    EXPECT_GT(part(car, "GirlTrigger").transform().position().x, 0);
    // The passenger's trigger must not carry the driver's tag, or code looking for that tag could
    // not tell the two doors apart.
    EXPECT_NE(part(car, "GirlTrigger").tag(), "HandleTrigger");
    EXPECT_TRUE(part(car, "GirlTrigger").getComponent<engine::BoxCollider>()->isTrigger());
    EXPECT_LT(part(car, "SitPoint").transform().position().x, 0);
    EXPECT_GT(part(car, "GirlSitPoint").transform().position().x, 0);
    // Doors start closed; the left one swings outward at (0, 45, 0).
    GameObject& door = part(car, "DoorLeft");
    EXPECT_EQ(door.transform().localRotation(), engine::math::identity());
    const Vec3 closed = drawnBounds(door).center();
    // A positive turn about y takes +z towards +x, so a door reaching back from its hinge along -z
    // moves towards -x, away from the car.
    door.transform().setLocalEulerAngles({0, 45, 0});
    EXPECT_LT(drawnBounds(door).center().x, closed.x - 0.2f);
    // The driver waits inactive, seated, with a held ragdoll and no walking body.
    GameObject& driver = part(car, "Driver");
    EXPECT_FALSE(driver.activeSelf());
    EXPECT_EQ(driver.getComponent<engine::RigidBody>(), nullptr);
    expectHeldRagdoll(driver);
    // Inactive renderers must be included here, since the driver is inactive and the box would
    // otherwise hold none of it. The check keeps the driver's head below the roof.
    EXPECT_LT(drawnBounds(driver, true).max.y, CarModel::dimensions(CarBody::Sedan).height);
}

TEST(Models, BodyColourIsSetPerCar) {
    TestWorld tw;
    GameObject& a = CarModel::build(tw.scene(), {});
    GameObject& b = CarModel::build(tw.scene(), {});
    // Only the first car is recoloured. The second must keep the default design's colour, which
    // fails if the two cars share one body material that is changed in place.
    ModelTemplates::setBodyColour(a, {0, 0, 1, 1});
    auto colourOf = [](GameObject& car) {
        return car.transform().find("Body")->gameObject().getComponent<engine::MeshRenderer>()->material()->color();
    };
    EXPECT_EQ(colourOf(a), engine::Vec4(0, 0, 1, 1));
    EXPECT_EQ(colourOf(b), CarDesign{}.bodyColour);
    EXPECT_EQ(part(a, "DoorLeft").getComponent<engine::MeshRenderer>()->material()->color(), engine::Vec4(0, 0, 1, 1));
    // The trim keeps its own colours.
    EXPECT_EQ(part(a, "Trim").getComponent<engine::MeshRenderer>()->sharedMaterial()->color(), engine::Vec4(1));
}

TEST(Models, TheMotorbikeHasItsWheelsAxlesAndRiderPoints) {
    TestWorld tw;
    GameObject& bike = BikeModel::build(tw.scene(), {});
    EXPECT_EQ(bike.tag(), "Vehicle");
    ASSERT_NE(bike.getComponent<engine::RigidBody>(), nullptr);
    for (const char* name : {"Body/AxleFront/WheelFront", "Body/AxleBack/WheelBack", "Body/AxleFront", "Body/AxleBack",
                             "Body", "Body/SitPoint", "Body/PassengerSitPoint", "PassengerTrigger", "CameraViews", "Drivers"})
        EXPECT_NE(bike.transform().find(name), nullptr) << name;
    for (const char* name : {"Body/Handlebar", "Body/Handlebar/RightHand", "Body/Handlebar/LeftHand", "Body/RightFoot",
                             "Body/LeftFoot", "Body/PassengerRightHand", "Body/PassengerLeftHand",
                             "Body/PassengerRightFoot", "Body/PassengerLeftFoot", "Body/BrakeLight", "Drivers/Rider"})
        EXPECT_NE(bike.transform().find(name), nullptr) << name;
    // The wheel models carry their own colliders, off until a crash.
    for (const char* name : {"Body/AxleFront/WheelFront", "Body/AxleBack/WheelBack"}) {
        auto* c = part(bike, name).getComponent<engine::Collider>();
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->enabled());
    }
    // No get-on trigger: riding adds its own.
    EXPECT_EQ(bike.transform().findDeep("HandleTrigger"), nullptr);
    const engine::Aabb box = drawnBounds(bike);
    EXPECT_NEAR(box.size().z, 2.1f, 0.15f);
    engine::Transform& front = part(bike, "Body/AxleFront/WheelFront").transform();
    engine::Transform& back = part(bike, "Body/AxleBack/WheelBack").transform();
    // The wheel's radius is 0.3, so a centre at 0.3 puts the tyre on the ground.
    EXPECT_NEAR(front.position().y, 0.3f, 1e-4f);
    // Hands on the grips, either side of the middle.
    EXPECT_GT(part(bike, "RightHand").transform().position().x, 0.2f);
    EXPECT_LT(part(bike, "LeftHand").transform().position().x, -0.2f);
    // The body turns about the back wheel's contact: a wheelie lifts the front wheel and
    // the seat with it and leaves the back wheel where it is; a lean rolls both wheels
    // about the line through their contacts.
    engine::Transform& body = part(bike, "Body").transform();
    const Vec3 seat = part(bike, "Body/SitPoint").transform().position();
    // The pivot is on the ground directly below the back wheel. The wheelie and lean figures below
    // depend on it.
    EXPECT_EQ(body.position(), Vec3(0, 0, -0.7f));
    body.setLocalRotation(engine::math::euler(-30, 0, 0));
    // With the front wheel 1.4 ahead of the pivot, a 30 degree wheelie lifts its centre to 0.3 *
    // cos 30 + 1.4 * sin 30, about 0.96. The limit of 0.93 is just under that.
    EXPECT_GT(front.position().y, 0.3f + 1.4f * 0.45f);
    // 0.5236 is 30 degrees in radians. The back wheel's centre turns about its contact point at a
    // radius of 0.3, from (0.3, -0.7) in y and z to about (0.26, -0.85).
    EXPECT_LT(glm::distance(back.position(), Vec3(0, 0.3f * std::cos(0.5236f), -0.7f - 0.3f * std::sin(0.5236f))), 1e-3f);
    EXPECT_GT(part(bike, "Body/SitPoint").transform().position().y, seat.y + 0.2f);
    // Replaces the wheelie rotation and does not add to it, so the lean is tested alone.
    body.setLocalRotation(engine::math::euler(0, 0, 40));
    for (engine::Transform* w : {&front, &back}) {
        const Vec3 bottom = w->position() - body.up() * 0.3f;  // the tyre's contact, leaning
        EXPECT_NEAR(bottom.y, 0, 1e-4f);
        EXPECT_NEAR(bottom.x, 0, 1e-4f);
    }
    expectHeldRagdoll(part(bike, "Rider"));
}

TEST(Models, EveryTemplateInstantiatesByName) {
    TestWorld tw;
    engine::TemplateLibrary lib;
    ModelTemplates::registerAll(lib);
    EXPECT_EQ(lib.names().size(), 10u);
    for (const std::string& name : lib.names()) {
        GameObject& o = tw.scene().instantiate(*lib.find(name), {5, 0, 7}, engine::math::euler(0, 90, 0));
        // Exact comparison works because 5, 0 and 7 have exact float values and instantiating must
        // set the position without further arithmetic.
        EXPECT_EQ(o.transform().position(), Vec3(5, 0, 7)) << name;
        EXPECT_FALSE(o.components().empty()) << name;
    }
    // Capturing starts only after the loop, so the message found below comes from the unknown name
    // and not from a template. An unknown name still yields an object bearing that name.
    engine::LogCapture log;
    GameObject& unknown = ModelTemplates::buildBare(tw.scene(), "Tank");
    EXPECT_EQ(unknown.name(), "Tank");
    EXPECT_TRUE(log.contains("no model named 'Tank'"));
}

}  // namespace
