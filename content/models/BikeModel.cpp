#include "content/models/BikeModel.h"

#include <string>

#include "content/models/ContentLayers.h"
#include "content/models/MeshBuilder.h"
#include "content/models/ModelParts.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace content {

using engine::GameObject;
using engine::Mat4;
using engine::Vec3;
using engine::Vec4;
namespace math = engine::math;

namespace {

using model_parts::at;
using model_parts::child;
using model_parts::draw;

}  // namespace

GameObject& BikeModel::build(engine::Scene& scene, const BikeDesign& design) {
    return scene.build([&]() -> GameObject& {
        ContentLayers::define();
        const float r = design.wheelRadius > 0.1f ? design.wheelRadius : 0.3f;
        const float axle = 0.7f;  // m: each axle from the middle

        GameObject& root = scene.createObject("Motorbike");
        root.setTag("Vehicle");
        root.setLayer(ContentLayers::kVehicle);
        auto& rb = root.addComponent<engine::RigidBody>();
        rb.setMass(design.mass > 0 ? design.mass : 220);
        // Its wheels only carry it once a controller gives it wheel colliders; until then
        // the bike stands where it is parked, as scenery the player can walk into.
        rb.setKinematic(true);

        auto paint = engine::Material::create("BikeBody", engine::Shader::Lit, design.colour);
        auto parts = engine::Material::create("BikeTrim", engine::Shader::Lit);
        const Vec4 white(1), black(0.07f, 0.07f, 0.07f, 1), metal(0.55f, 0.57f, 0.6f, 1);
        const Vec4 seat(0.12f, 0.1f, 0.09f, 1), lamp(1, 0.96f, 0.85f, 1), tail(0.75f, 0.05f, 0.04f, 1);

        MeshBuilder wheel;
        const Mat4 sideways = glm::mat4_cast(math::euler(0, 0, 90));
        wheel.cylinder(sideways, r, 0.12f, 16, black);
        wheel.cylinder(sideways, r * 0.55f, 0.13f, 10, metal);
        const auto wheelMesh = wheel.build("BikeWheel");

        // The body model turns about the back wheel's contact with the ground: leaning, the
        // whole bike rolls about the line through its tyres; in a wheelie the front, fork
        // and front wheel included, rises about the back wheel. Positions in the body are
        // given from the bike's middle (`mid`, the root's origin) as for the root's children.
        GameObject& body = child(root, "Body", {0, 0, -axle});
        body.setTag("Vehicle");
        const Vec3 mid(0, 0, axle);
        auto inBody = [&](const Vec3& p) { return at(p + mid); };
        // The fork leans back from the head tube to the front axle; the swing arm runs
        // from the engine to the back axle.
        GameObject& fork = child(body, "AxleFront", Vec3(0, r, axle) + mid);
        MeshBuilder forkMesh;
        for (float side : {-0.09f, 0.09f})
            forkMesh.box(at({side, 0.33f, -0.1f}) * glm::mat4_cast(math::euler(-17, 0, 0)), Vec3(0.05f, 0.72f, 0.05f), metal);
        draw(fork, forkMesh, parts);
        GameObject& arm = child(body, "AxleBack", Vec3(0, r, -axle) + mid);
        MeshBuilder armMesh;
        for (float side : {-0.1f, 0.1f})
            armMesh.box(at({side, 0.08f, 0.3f}) * glm::mat4_cast(math::euler(-15, 0, 0)), Vec3(0.04f, 0.06f, 0.62f), metal);
        draw(arm, armMesh, parts);
        // Each wheel hangs on its axle and goes up and down with it.
        for (GameObject* a : {&fork, &arm}) {
            GameObject& w = child(*a, a == &fork ? "WheelFront" : "WheelBack", Vec3(0));
            auto& mr = w.addComponent<engine::MeshRenderer>();
            mr.setMesh(wheelMesh);
            mr.setSharedMaterial(parts);
            auto& sphere = w.addComponent<engine::SphereCollider>();
            sphere.setRadius(r);
            sphere.setEnabled(false);  // on only while the bike lies crashed
        }

        MeshBuilder b;
        b.box(inBody({0, 0.92f, 0.25f}), Vec3(0.3f, 0.22f, 0.5f), white);                               // tank
        b.box(inBody({0, 0.78f, 0.58f}) * glm::mat4_cast(math::euler(-30, 0, 0)), Vec3(0.22f, 0.34f, 0.12f), white);  // nose
        b.box(inBody({0, 0.82f, -0.55f}), Vec3(0.24f, 0.12f, 0.5f), white);                              // tail
        draw(body, b, paint);
        GameObject& frame = child(body, "Frame", Vec3(0));
        MeshBuilder f;
        f.box(inBody({0, 0.55f, 0.02f}), Vec3(0.3f, 0.32f, 0.45f), metal);       // engine
        f.box(inBody({0, 0.96f, -0.22f}), Vec3(0.26f, 0.09f, 0.62f), seat);      // seat and pillion
        f.box(inBody({0.16f, 0.42f, -0.45f}), Vec3(0.08f, 0.08f, 0.6f), metal);  // exhaust
        f.box(inBody({0, 0.9f, 0.66f}), Vec3(0.14f, 0.12f, 0.05f), lamp);        // headlamp
        f.box(inBody({0, 0.86f, -0.81f}), Vec3(0.14f, 0.06f, 0.04f), tail);      // tail lamp
        draw(frame, f, parts);
        // The body's shape stays with the root: the body model tilts for the lean and the
        // wheelie, which must not swing the bike's collider into the ground.
        GameObject& hull = child(root, "BodyCollider", Vec3(0));
        hull.setTag("Vehicle");
        auto& box = hull.addComponent<engine::BoxCollider>();
        box.setCenter({0, 0.75f, 0});
        box.setSize({0.36f, 0.5f, 1.6f});

        GameObject& bar = child(body, "Handlebar", Vec3(0, 1.05f, 0.52f) + mid);
        MeshBuilder hb;
        hb.box(Mat4(1), Vec3(0.68f, 0.035f, 0.035f), metal);
        hb.box(at({0, -0.08f, 0}), Vec3(0.05f, 0.16f, 0.05f), metal);
        for (float side : {-0.3f, 0.3f}) hb.box(at({side, 0, 0}), Vec3(0.1f, 0.045f, 0.045f), black);
        draw(bar, hb, parts);
        child(bar, "RightHand", {0.3f, 0, 0});
        child(bar, "LeftHand", {-0.3f, 0, 0});
        child(body, "RightFoot", Vec3(0.2f, 0.38f, -0.05f) + mid);
        child(body, "LeftFoot", Vec3(-0.2f, 0.38f, -0.05f) + mid);
        // The passenger holds on round the rider's waist.
        child(body, "PassengerRightHand", Vec3(0.18f, 1.1f, -0.3f) + mid);
        child(body, "PassengerLeftHand", Vec3(-0.18f, 1.1f, -0.3f) + mid);
        child(body, "PassengerRightFoot", Vec3(0.2f, 0.45f, -0.42f) + mid);
        child(body, "PassengerLeftFoot", Vec3(-0.2f, 0.45f, -0.42f) + mid);
        GameObject& brake = child(body, "BrakeLight", Vec3(0, 0.86f, -0.86f) + mid);
        auto& light = brake.addComponent<engine::Light>();
        light.setType(engine::LightType::Point);
        light.setColor({1, 0.05f, 0.03f});
        light.setRange(1);  // the tail lamp and the road just behind it, not the rider
        light.setIntensity(0);
        light.setEnabled(false);

        // Seated hips drop 0.22 m on a bike: these roots put them on the seat. Both seats
        // are in the body, so rider and passenger lean and rise with it.
        child(body, "SitPoint", Vec3(0, 0.1f, -0.12f) + mid);
        child(body, "PassengerSitPoint", Vec3(0, 0.16f, -0.5f) + mid);
        GameObject& trigger = child(root, "PassengerTrigger", {0.9f, 0, -0.5f}, math::euler(0, -90, 0));
        trigger.setLayer(ContentLayers::kTrigger);
        auto& tb = trigger.addComponent<engine::BoxCollider>();
        tb.setTrigger(true);
        tb.setCenter({0, 0.9f, 0});
        tb.setSize({1.2f, 1.8f, 1.0f});

        GameObject& views = child(root, "CameraViews", Vec3(0));
        child(views, "ViewBehind", {0, 2.0f, -4.0f}, math::euler(12, 0, 0));
        child(views, "ViewRider", {0, 1.55f, -0.2f});

        GameObject& drivers = child(root, "Drivers", Vec3(0));
        if (design.withRider) {
            HumanDesign hd;
            hd.look = design.riderLook;
            hd.walker = false;
            GameObject& rider = HumanModel::build(scene, "Rider", hd);
            rider.transform().setParent(&drivers.transform(), false);
            rider.transform().setLocalPositionAndRotation({0, 0.1f, -0.12f}, math::identity());
            HumanModel::poseSeated(rider);
            rider.setActive(false);
        }
        return root;
    });
}

}  // namespace content
