#include <gtest/gtest.h>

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
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "tests/fixtures/TestWorld.h"

using namespace content;
using engine::GameObject;
using engine::Vec3;
using testing_support::TestWorld;

namespace {

// World box around every renderer of an object tree, inactive parts included or not.
engine::Aabb drawnBounds(GameObject& o, bool includeInactive = false) {
    engine::Aabb box;
    for (auto* r : o.getComponentsInChildren<engine::MeshRenderer>(includeInactive))
        if (r->gameObject().activeInHierarchy() || includeInactive) box.encapsulate(r->bounds());
    return box;
}

GameObject& part(GameObject& root, const char* path) {
    engine::Transform* t = root.transform().find(path);
    if (t == nullptr) t = root.transform().findDeep(path);
    EXPECT_NE(t, nullptr) << path;
    return t ? t->gameObject() : root;
}

// Ragdoll bodies wait kinematic with their colliders off; the figure's own body does not.
void expectHeldRagdoll(GameObject& figure) {
    int bodies = 0;
    for (auto* b : figure.getComponentsInChildren<engine::RigidBody>(true)) {
        if (&b->gameObject() == &figure) continue;
        EXPECT_TRUE(b->isKinematic()) << b->gameObject().name();
        for (auto* c : b->gameObject().getComponents<engine::Collider>())
            EXPECT_FALSE(c->enabled()) << b->gameObject().name();
        EXPECT_EQ(b->gameObject().tag(), "Human");
        ++bodies;
    }
    EXPECT_EQ(bodies, 11);
    EXPECT_EQ(figure.getComponentsInChildren<engine::Joint>(true).size(), 10u);
}

TEST(Models, FiguresStandAboutTheirHeightWithAHeldRagdoll) {
    TestWorld tw;
    struct Case {
        const char* name;
        float height;
    };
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
        EXPECT_NEAR(box.size().x, dim.width, 0.3f);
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
        EXPECT_GT(part(car, "WheelFR").transform().localPosition().x, 0);
        EXPECT_LT(part(car, "WheelBL").transform().localPosition().z, 0);
        for (const char* name : {"BrakeLightLeft", "BrakeLightRight", "ReverseLightLeft", "ReverseLightRight",
                                 "HeadlightLeft", "HeadlightRight"}) {
            auto* light = part(car, name).getComponent<engine::Light>();
            ASSERT_NE(light, nullptr) << name;
            EXPECT_FALSE(light->enabled()) << name;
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
    EXPECT_GT(handle.transform().forward().x, 0.99f);
    EXPECT_GT(part(car, "GirlTrigger").transform().position().x, 0);
    EXPECT_NE(part(car, "GirlTrigger").tag(), "HandleTrigger");
    EXPECT_TRUE(part(car, "GirlTrigger").getComponent<engine::BoxCollider>()->isTrigger());
    EXPECT_LT(part(car, "SitPoint").transform().position().x, 0);
    EXPECT_GT(part(car, "GirlSitPoint").transform().position().x, 0);
    // Doors start closed; the left one swings outward at (0, 45, 0).
    GameObject& door = part(car, "DoorLeft");
    EXPECT_EQ(door.transform().localRotation(), engine::math::identity());
    const Vec3 closed = drawnBounds(door).center();
    door.transform().setLocalEulerAngles({0, 45, 0});
    EXPECT_LT(drawnBounds(door).center().x, closed.x - 0.2f);
    // The driver waits inactive, seated, with a held ragdoll and no walking body.
    GameObject& driver = part(car, "Driver");
    EXPECT_FALSE(driver.activeSelf());
    EXPECT_EQ(driver.getComponent<engine::RigidBody>(), nullptr);
    expectHeldRagdoll(driver);
    EXPECT_LT(drawnBounds(driver, true).max.y, CarModel::dimensions(CarBody::Sedan).height);
}

TEST(Models, BodyColourIsSetPerCar) {
    TestWorld tw;
    GameObject& a = CarModel::build(tw.scene(), {});
    GameObject& b = CarModel::build(tw.scene(), {});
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
    for (const char* name : {"AxleFront/WheelFront", "AxleBack/WheelBack", "AxleFront", "AxleBack", "Body", "SitPoint",
                             "PassengerSitPoint", "PassengerTrigger", "CameraViews", "Drivers"})
        EXPECT_NE(bike.transform().find(name), nullptr) << name;
    for (const char* name : {"Body/Handlebar", "Body/Handlebar/RightHand", "Body/Handlebar/LeftHand", "Body/RightFoot",
                             "Body/LeftFoot", "Body/PassengerRightHand", "Body/PassengerLeftHand",
                             "Body/PassengerRightFoot", "Body/PassengerLeftFoot", "Body/BrakeLight", "Drivers/Rider"})
        EXPECT_NE(bike.transform().find(name), nullptr) << name;
    // The wheel models carry their own colliders, off until a crash.
    for (const char* name : {"AxleFront/WheelFront", "AxleBack/WheelBack"}) {
        auto* c = part(bike, name).getComponent<engine::Collider>();
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->enabled());
    }
    // No get-on trigger: riding adds its own.
    EXPECT_EQ(bike.transform().findDeep("HandleTrigger"), nullptr);
    const engine::Aabb box = drawnBounds(bike);
    EXPECT_NEAR(box.size().z, 2.1f, 0.15f);
    EXPECT_NEAR(part(bike, "AxleFront/WheelFront").transform().position().y, 0.3f, 1e-4f);
    // Hands on the grips, either side of the middle.
    EXPECT_GT(part(bike, "RightHand").transform().position().x, 0.2f);
    EXPECT_LT(part(bike, "LeftHand").transform().position().x, -0.2f);
    expectHeldRagdoll(part(bike, "Rider"));
}

TEST(Models, EveryTemplateInstantiatesByName) {
    TestWorld tw;
    engine::TemplateLibrary lib;
    ModelTemplates::registerAll(lib);
    EXPECT_EQ(lib.names().size(), 10u);
    for (const std::string& name : lib.names()) {
        GameObject& o = tw.scene().instantiate(*lib.find(name), {5, 0, 7}, engine::math::euler(0, 90, 0));
        EXPECT_EQ(o.transform().position(), Vec3(5, 0, 7)) << name;
        EXPECT_FALSE(o.components().empty()) << name;
    }
    engine::LogCapture log;
    GameObject& unknown = ModelTemplates::buildBare(tw.scene(), "Tank");
    EXPECT_EQ(unknown.name(), "Tank");
    EXPECT_TRUE(log.contains("no model named 'Tank'"));
}

}  // namespace
