/*
 * Builds a small outdoor test scene out of primitive meshes. registerDefaultScene hands the world
 * a callback, and that callback fills whichever scene object it is given. The solid shapes go
 * through shape(), while the smoke, sun and camera are made directly because they carry other
 * components.
 */
#include "app/DefaultScene.h"

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace {

// The position is taken as it stands, so callers lift a mesh by half its height to rest it on the
// ground: a ball of radius 0.8 gets y = 0.8. The object and its material share one name.
void shape(engine::Scene& scene, const char* name, std::shared_ptr<engine::Mesh> mesh, const engine::Vec3& position,
           const engine::Vec4& color, const engine::Vec3& euler = engine::Vec3(0)) {
    engine::GameObject& go = scene.createObject(name);
    go.transform().setPosition(position);
    go.transform().setEulerAngles(euler);
    auto& r = go.addComponent<engine::MeshRenderer>();
    r.setMesh(std::move(mesh));
    r.setSharedMaterial(engine::Material::create(name, engine::Shader::Lit, color));
}

}  // namespace

void registerDefaultScene(engine::World& world) {
    world.registerScene(std::string(kGroundSceneName), [](engine::Scene& scene) {
        using engine::Mesh;
        using engine::Vec3;
        using engine::Vec4;
        shape(scene, "Ground", Mesh::plane(200, 20), {0, 0, 0}, {0.36f, 0.5f, 0.32f, 1});
        shape(scene, "Road", Mesh::box({8, 0.02f, 200}), {0, 0.01f, 0}, {0.22f, 0.22f, 0.24f, 1});
        shape(scene, "Block", Mesh::box({2, 1.2f, 4}), {-1.8f, 0.6f, 4}, {0.85f, 0.12f, 0.1f, 1}, {0, 15, 0});
        shape(scene, "Ball", Mesh::sphere(0.8f), {2.5f, 0.8f, 3}, {0.15f, 0.35f, 0.9f, 1});
        shape(scene, "Post", Mesh::cylinder(0.3f, 3), {4.5f, 1.5f, 8}, {0.95f, 0.8f, 0.2f, 1});
        shape(scene, "Pill", Mesh::capsule(0.4f, 1.8f), {0.8f, 0.9f, 7}, {0.8f, 0.8f, 0.85f, 1});
        // Two rows of three: x alternates between -12 and 12, and z is 14, 26 and 38. Heights come
        // out as 6, 12, 18, 9, 15 and 6, so neighbours differ without random numbers.
        for (int i = 0; i < 6; ++i) {
            const float h = 6.0f + float((i * 7) % 5) * 3.0f;
            shape(scene, "Building", Mesh::box({7, h, 7}), {-12.0f + float(i % 2) * 24.0f, h * 0.5f, 14.0f + float(i / 2) * 12.0f},
                  {0.6f + 0.06f * float(i), 0.55f, 0.5f + 0.05f * float(i), 1});
        }

        engine::GameObject& smoke = scene.createObject("Smoke");
        // Shares the block's x and z and starts 0.1 above its top at 1.2.
        smoke.transform().setPosition({-1.8f, 1.3f, 4});
        auto& ps = smoke.addComponent<engine::ParticleSystem>();
        ps.setStartColor({0.75f, 0.75f, 0.75f, 0.6f});

        engine::GameObject& sun = scene.createObject("Sun");
        sun.transform().setRotation(engine::math::euler(50, -30, 0));
        sun.addComponent<engine::Light>().setIntensity(1.1f);

        engine::GameObject& camera = scene.createObject("Main Camera");
        camera.setTag("MainCamera");
        camera.transform().setPosition({0, 3, -10});
        camera.transform().setEulerAngles({8, 0, 0});
        camera.addComponent<engine::Camera>();
    });
}
