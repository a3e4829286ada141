#include "content/city/EdgeWall.h"

#include <algorithm>
#include <cmath>

#include "content/models/MeshBuilder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace content {

using engine::GameObject;
using engine::Vec3;

namespace {

// m the colliders reach outwards past the drawn wall: a body pressed into a wall face is
// pushed back inwards, never out through the far side.
constexpr float kColliderBackfill = 4;
constexpr float kCapOverhang = 0.08f;  // m on each side of the wall

struct Side {
    const char* name;
    Vec3 from, to;  // ends of the wall's centre line on the ground
    Vec3 outward;   // unit, horizontal
};

}  // namespace

GameObject& EdgeWall::build(engine::Scene& scene, engine::Transform& parent, const std::string& name, float minX,
                            float minZ, float maxX, float maxZ, const EdgeWallStyle& style,
                            std::shared_ptr<engine::Material> material) {
    GameObject& root = scene.createObject(name, &parent);
    root.setTag(style.tag);
    root.setLayer(style.layer);
    const float t = style.thickness, h = style.height + style.sink;
    const float midY = style.base - style.sink + h * 0.5f;
    // North and south run the full width; east and west fit between them.
    const Side sides[] = {
        {"North", {minX, 0, maxZ - t * 0.5f}, {maxX, 0, maxZ - t * 0.5f}, {0, 0, 1}},
        {"South", {minX, 0, minZ + t * 0.5f}, {maxX, 0, minZ + t * 0.5f}, {0, 0, -1}},
        {"East", {maxX - t * 0.5f, 0, minZ + t}, {maxX - t * 0.5f, 0, maxZ - t}, {1, 0, 0}},
        {"West", {minX + t * 0.5f, 0, minZ + t}, {minX + t * 0.5f, 0, maxZ - t}, {-1, 0, 0}},
    };
    MeshBuilder mesh;
    for (const Side& s : sides) {
        const Vec3 along = s.to - s.from;
        const float length = glm::length(along);
        const Vec3 dir = along / length;
        const bool alongX = std::abs(dir.x) > 0.5f;
        auto size = [&](float l, float across, float high) { return alongX ? Vec3(l, high, across) : Vec3(across, high, l); };
        // Drawn blocks: one, or alternating stripes with the last one cut to fit.
        const float block = style.stripeLength > 0 ? style.stripeLength : length;
        int index = 0;
        for (float at = 0; at < length - 1e-3f; at += block, ++index) {
            const float l = std::min(block, length - at);
            const Vec3 centre = s.from + dir * (at + l * 0.5f) + Vec3(0, midY, 0);
            mesh.box(centre, size(l, t, h), index % 2 == 0 ? style.colour : style.stripeColour);
        }
        if (style.capHeight > 0)
            mesh.box(s.from + along * 0.5f + Vec3(0, style.base + style.height + style.capHeight * 0.5f, 0),
                     size(length + (alongX ? 2 * kCapOverhang : 0), t + 2 * kCapOverhang, style.capHeight),
                     style.capColour);

        GameObject& part = scene.createObject(name + s.name, &root.transform());
        part.setTag(style.tag);
        part.setLayer(style.layer);
        const float top = style.height + style.capHeight;
        part.transform().setPosition(s.from + along * 0.5f + s.outward * (kColliderBackfill * 0.5f) +
                                     Vec3(0, style.base - style.sink + (top + style.sink) * 0.5f, 0));
        part.addComponent<engine::BoxCollider>().setSize(size(length, t + kColliderBackfill, top + style.sink));
    }
    auto& r = root.addComponent<engine::MeshRenderer>();
    r.setMesh(mesh.build(name));
    r.setSharedMaterial(std::move(material));
    return root;
}

}  // namespace content
