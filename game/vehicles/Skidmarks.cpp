#include "game/vehicles/Skidmarks.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicles/WheelSkidmarks.h"

namespace game {

using engine::Vec3;
using engine::Vec4;
namespace math = engine::math;

Skidmarks& Skidmarks::addTo(engine::Scene& scene) {
    engine::GameObject& o = scene.createObject("Skidmarks");
    auto& renderer = o.addComponent<engine::MeshRenderer>();
    // Black strips whose vertex alpha is each mark's opacity, seen from above and below.
    auto material = engine::Material::create("Skidmarks", engine::Shader::Transparent, Vec4(1));
    material->setVertexColors(true);
    material->setDoubleSided(true);
    renderer.setSharedMaterial(material);
    return o.addComponent<Skidmarks>();
}

void Skidmarks::awake() {
    auto* renderer = gameObject().getComponent<engine::MeshRenderer>();
    if (renderer != nullptr && renderer->mesh() == nullptr) renderer->setMesh(std::make_shared<engine::Mesh>("Skidmarks"));
    if (renderer != nullptr) mesh_ = renderer->mesh();
    if (mesh_ == nullptr) mesh_ = std::make_shared<engine::Mesh>("Skidmarks");
}

void Skidmarks::start() {
    // Mark coordinates are world coordinates.
    if (transform().position() != Vec3(0)) transform().setPosition(Vec3(0));
    makeRing();
}

void Skidmarks::makeRing() {
    if (!skidmarks.empty()) return;
    if (maxMarks <= 0) {
        engine::Log::once("Skidmarks.maxMarks", "Skidmarks: maxMarks must be above 0; the ring keeps " +
                                                    std::to_string(kDefaultMaxMarks) + " marks");
        maxMarks = kDefaultMaxMarks;
    }
    skidmarks.assign(size_t(maxMarks), SkidMark{});
}

bool Skidmarks::livePrevious(int32_t index) const {
    // Marks older than one ring have been overwritten; the slot of markCount - maxMarks is
    // the one the new mark takes.
    return index >= 0 && index < markCount && index > markCount - maxMarks;
}

int32_t Skidmarks::AddSkidMark(const Vec3& position, const Vec3& normal, float intensity, int32_t previousIndex) {
    if (!math::isFinite(position) || !math::isFinite(normal) || !std::isfinite(intensity)) return -1;
    intensity = std::min(intensity, 1.0f);
    if (intensity < 0) return -1;
    makeRing();
    if (markCount >= kRebaseAt) rebase(), previousIndex = -1;
    if (!livePrevious(previousIndex)) previousIndex = -1;

    const int32_t size = int32_t(skidmarks.size());
    SkidMark& cur = skidmarks[size_t(markCount % size)];
    cur.position = position + normal * groundOffset;
    cur.normal = normal;
    cur.intensity = intensity;
    cur.previousIndex = previousIndex;
    if (previousIndex != -1) {
        SkidMark& prev = skidmarks[size_t(previousIndex % size)];
        const Vec3 dir = cur.position - prev.position;
        Vec3 side = glm::cross(dir, normal);
        const float length = glm::length(side);
        side = length > 1e-5f ? side / length : Vec3(0);
        const Vec3 half = side * markWidth * 0.5f;
        cur.leftEdge = cur.position + half;
        cur.rightEdge = cur.position - half;
        cur.tangent = Vec4(side, 1);
        if (prev.previousIndex == -1) {
            prev.tangent = cur.tangent;
            prev.leftEdge = cur.leftEdge;
            prev.rightEdge = cur.rightEdge;
        }
    }
    updated = true;
    return markCount++;
}

void Skidmarks::rebase() {
    // Shift by whole rings, so every mark keeps its slot; one ring and the slot within it
    // stay, so the marks still on the ground keep their quads.
    const int32_t size = int32_t(skidmarks.size());
    const int32_t shift = (markCount / size - 1) * size;
    markCount -= shift;
    for (SkidMark& m : skidmarks)
        if (m.previousIndex != -1) m.previousIndex = m.previousIndex - shift >= 0 ? m.previousIndex - shift : -1;
}

void Skidmarks::attachFeeders() {
    engine::Scene& s = scene();
    // A new wheel collider comes with new components: a scan is needed only then.
    if (skidmake && s.componentCount() == componentsAtScan_) return;
    for (engine::WheelCollider* wheel : s.findObjectsOfType<engine::WheelCollider>())
        if (wheel->gameObject().getComponent<WheelSkidmarks>() == nullptr)
            wheel->gameObject().addComponent<WheelSkidmarks>();
    skidmake = true;
    componentsAtScan_ = s.componentCount();
}

void Skidmarks::lateUpdate() {
    attachFeeders();
    if (!updated) return;
    updated = false;
    rebuildMesh();
}

void Skidmarks::rebuildMesh() {
    engine::Mesh& mesh = *mesh_;
    mesh.clear();
    const int32_t size = int32_t(skidmarks.size());
    const int32_t filled = std::min(markCount, size);
    int quads = 0;
    for (int32_t i = 0; i < filled; ++i) {
        const int32_t p = skidmarks[size_t(i)].previousIndex;
        if (p != -1 && p > markCount - size) ++quads;
    }
    // Sized to the quads and filled in order (no zeroing first: the rebuild runs after every
    // frame with new marks).
    const size_t n = size_t(quads) * 4;
    std::vector<Vec3> vertices, normals;
    std::vector<Vec4> tangents, colours;
    std::vector<engine::Vec2> uv;
    std::vector<uint32_t> triangles;
    vertices.reserve(n), normals.reserve(n), tangents.reserve(n), colours.reserve(n), uv.reserve(n);
    triangles.reserve(size_t(quads) * 6);
    for (int32_t i = 0; i < filled; ++i) {
        const SkidMark& cur = skidmarks[size_t(i)];
        if (cur.previousIndex == -1 || cur.previousIndex <= markCount - size) continue;
        const SkidMark& prev = skidmarks[size_t(cur.previousIndex % size)];
        const uint32_t b = uint32_t(vertices.size());
        vertices.insert(vertices.end(), {prev.leftEdge, prev.rightEdge, cur.leftEdge, cur.rightEdge});
        normals.insert(normals.end(), {prev.normal, prev.normal, cur.normal, cur.normal});
        tangents.insert(tangents.end(), {prev.tangent, prev.tangent, cur.tangent, cur.tangent});
        const Vec4 from(0, 0, 0, prev.intensity), to(0, 0, 0, cur.intensity);
        colours.insert(colours.end(), {from, from, to, to});
        uv.insert(uv.end(), {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
        triangles.insert(triangles.end(), {b, b + 2, b + 1, b + 2, b + 3, b + 1});
    }
    mesh.setVertices(std::move(vertices));
    mesh.setNormals(std::move(normals));
    mesh.setTangents(std::move(tangents));
    mesh.setTriangles(std::move(triangles));
    mesh.setColors(std::move(colours));
    mesh.setUv(std::move(uv));
    ++rebuilds_;
}

}  // namespace game
