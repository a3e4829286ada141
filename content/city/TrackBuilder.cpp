/*
 * Builds the test ground inside a single scene build: flat slabs, ramps and bumps come from one
 * helper that gives each its own object, mesh and box collider, while the rings round the edge
 * come from EdgeWall. The rings are nested by arithmetic on half the ground's size, so a change to
 * one thickness shifts its neighbour. Ground height is y = 0 throughout, and the other heights are
 * chosen against it.
 */
#include "content/city/TrackBuilder.h"

#include <string>

#include "content/city/EdgeWall.h"
#include "content/models/ContentLayers.h"
#include "content/models/MeshBuilder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CollisionMesh.h"
#include "engine/physics/MeshCollider.h"
#include "engine/audio/AudioListener.h"
#include "engine/render/Camera.h"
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

// One static slab (or ramp) with a box collider on its own object, so that its tag is
// the ground tag that wheels read.
GameObject& slab(engine::Scene& scene, engine::Transform& parent, const std::string& name, const char* tag,
                 const Vec3& centre, const Vec3& size, const engine::Quat& rotation, const Vec4& colour,
                 const std::shared_ptr<engine::Material>& material) {
    GameObject& o = scene.createObject(name, &parent);
    o.setTag(tag);
    o.setLayer(ContentLayers::kGround);
    o.transform().setPositionAndRotation(centre, rotation);
    MeshBuilder m;
    // The box is centred on the object's own origin and unturned; the pose comes from the
    // transform. Mesh and collider take the same `size`, so what is drawn is what is hit.
    m.box(Mat4(1), size, colour);
    auto& r = o.addComponent<engine::MeshRenderer>();
    r.setMesh(m.build(name));
    r.setSharedMaterial(material);
    o.addComponent<engine::BoxCollider>().setSize(size);
    return o;
}

}  // namespace

GameObject& TrackBuilder::build(engine::Scene& scene) {
    return scene.build([&]() -> GameObject& {
        ContentLayers::define();
        GameObject& root = scene.createObject("Track");
        // Colours go into the meshes box by box, so this one material serves the whole track.
        auto material = engine::Material::create("TrackLit", engine::Shader::Lit);
        const Vec4 asphalt(0.25f, 0.25f, 0.27f, 1), ramp(0.55f, 0.5f, 0.42f, 1), bump(0.8f, 0.7f, 0.2f, 1);

        // The ground's top is at y = 0; grass and sand lie flush in it.
        slab(scene, root.transform(), "Ground", "street", {0, -0.5f, 0}, {kSize, 1, kSize}, math::identity(), asphalt,
             material);
        // Centred at 0.005 and 0.01 thick, the patch spans y = 0 to 0.01: its top is 1 cm above
        // the asphalt's, so the two faces do not coincide.
        slab(scene, root.transform(), "Grass", "grass", {-150, 0.005f, 0}, {60, 0.01f, 200}, math::identity(),
             {0.3f, 0.5f, 0.22f, 1}, material);
        slab(scene, root.transform(), "Sand", "sand", {150, 0.005f, 0}, {60, 0.01f, 200}, math::identity(),
             {0.86f, 0.78f, 0.56f, 1}, material);

        // Round the edge a striped kerb inside a concrete barrier, and grass beyond.
        const float half = kSize * 0.5f;
        EdgeWallStyle barrier;
        barrier.height = kBarrierHeight;
        barrier.thickness = 0.6f;
        barrier.sink = 0.2f;
        barrier.colour = {0.7f, 0.7f, 0.68f, 1};
        // North and south are 600 m, exactly 150 blocks. East and west fit between them at 600 - 2
        // * 0.6 = 598.8 m: 149 whole blocks and a last one cut to 2.8 m.
        barrier.stripeLength = 4;
        barrier.stripeColour = {0.64f, 0.64f, 0.62f, 1};
        barrier.layer = ContentLayers::kProps;
        EdgeWall::build(scene, root.transform(), "Barrier", -half, -half, half, half, barrier, material);
        EdgeWallStyle kerb;
        kerb.height = 0.1f;
        kerb.thickness = 1.2f;
        kerb.sink = 0.2f;
        kerb.colour = {0.8f, 0.12f, 0.1f, 1};
        kerb.stripeLength = 2;
        kerb.stripeColour = {0.95f, 0.95f, 0.93f, 1};
        kerb.tag = "street";
        kerb.layer = ContentLayers::kGround;
        // The kerb's outer face meets the barrier's inner one, at 300 - 0.6 = 299.4 m from the
        // centre.
        const float in = half - barrier.thickness;
        EdgeWall::build(scene, root.transform(), "Kerb", -in, -in, in, in, kerb, material);
        EdgeWallStyle field;
        // With no height the ring is all sink: its top lies at `base`, 1 cm below the asphalt, and
        // its underside at -1.01. Its thickness equals the field's width, so it reaches from 600 m
        // in to the ground's edge at 300 m.
        field.height = 0;
        field.thickness = kFieldWidth;
        field.base = -0.01f;
        field.sink = 1;
        field.colour = {0.3f, 0.5f, 0.22f, 1};
        field.tag = "grass";
        field.layer = ContentLayers::kGround;
        const float out = half + kFieldWidth;
        EdgeWall::build(scene, root.transform(), "Field", -out, -out, out, out, field, material);

        // Ramps: boxes tilted about X, rising towards +Z, their low edge sunk into the ground.
        struct Ramp {
            float x, z, degrees, length;
        };
        for (const Ramp& rp : {Ramp{-40, 80, 10, 16}, Ramp{0, 80, 15, 14}, Ramp{40, 80, 20, 12}}) {
            // For the 10 degree ramp, 16 m long, the centre comes out at y = 1.389 - 0.492 = 0.897
            // and z = 79.97. The top face then starts at y = 0, z = 72 and climbs to 16 * sin(10)
            // = 2.78 m.
            const float a = rp.degrees * math::kDeg2Rad;
            const float thick = 1.0f;
            // Centre so that the top face's low edge meets the ground at z - length/2.
            const Vec3 centre(rp.x, std::sin(a) * rp.length * 0.5f - std::cos(a) * thick * 0.5f,
                              rp.z + (std::cos(a) - 1) * rp.length * 0.5f + std::sin(a) * thick * 0.5f);
            slab(scene, root.transform(), "Ramp" + std::to_string(int(rp.degrees)), "street", centre,
                 {8, thick, rp.length}, math::euler(-rp.degrees, 0, 0), ramp, material);
        }
        // Bumps across a straight: low rounded sleepers, 8 m apart.
        for (int i = 0; i < 6; ++i) {
            // Centred on the ground plane, so half of the 0.16 m is buried and 8 cm stands up; the
            // row runs from z = -60 to -100.
            slab(scene, root.transform(), "Bump" + std::to_string(i + 1), "street",
                                 {0, 0.0f, -60.0f - 8.0f * float(i)}, {10, 0.16f, 0.6f}, math::identity(), bump, material);
        }

        GameObject& sun = scene.createObject("Sun");
        sun.transform().setRotation(math::euler(50, -30, 0));
        sun.addComponent<engine::Light>().setType(engine::LightType::Directional);

        GameObject& cam = scene.createObject("Main Camera");
        cam.setTag("MainCamera");
        const Vec3 eye(0, 30, -120);
        cam.transform().setPositionAndRotation(eye, math::lookRotation(Vec3(0, 0, 20) - eye));
        auto& c = cam.addComponent<engine::Camera>();
        // Beyond the farthest corners of the field, which lie about 940 m from the eye.
        c.setFarClip(1500);
        cam.addComponent<engine::AudioListener>();  // the sound is heard at the camera
        return root;
    });
}

}  // namespace content
