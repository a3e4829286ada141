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
    slotWrites_.assign(size_t(maxMarks), 0);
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
    const size_t slot = size_t(markCount % size);
    SkidMark& cur = skidmarks[slot];
    slotWrites_[slot] = ++writes_;
    cur.position = position + normal * groundOffset;
    cur.normal = normal;
    cur.intensity = intensity;
    cur.previousIndex = previousIndex;
    if (previousIndex != -1) {
        const size_t prevSlot = size_t(previousIndex % size);
        SkidMark& prev = skidmarks[prevSlot];
        const Vec3 dir = cur.position - prev.position;
        Vec3 side = glm::cross(dir, normal);
        const float length = glm::length(side);
        side = length > 1e-5f ? side / length : Vec3(0);
        const Vec3 half = side * markWidth * 0.5f;
        cur.leftEdge = cur.position + half;
        cur.rightEdge = cur.position - half;
        cur.tangent = Vec4(side, 1);
        if (prev.previousIndex == -1) {
            slotWrites_[prevSlot] = ++writes_;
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
    drawn_.clear();  // drawn again in full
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
    const int32_t size = int32_t(skidmarks.size());
    const int32_t filled = std::min(markCount, size);
    // A mark makes a quad while its predecessor is still in the ring: above `oldest`. The
    // live running indices are oldest + 1 .. markCount - 1; those from `base` on sit in
    // slots 0, 1, ... and the earlier ones in the slots after `split`. So a predecessor's
    // slot takes no division per quad.
    const int32_t oldest = markCount - size;
    const int32_t split = markCount % size;
    const int32_t base = markCount - split;
    auto slotOf = [&](int32_t index) { return size_t(index >= base ? index - base : index - base + size); };
    int quads = 0;
    for (int32_t i = 0; i < filled; ++i) {
        const int32_t p = skidmarks[size_t(i)].previousIndex;
        if (p != -1 && p > oldest) ++quads;
    }
    // Written in place into the mesh's own arrays (the rebuild runs after every frame with
    // new marks, over up to the whole ring: no allocation once the ring has filled, and
    // memory the last rebuild used). A quad showing the same two marks as at the last
    // rebuild is left as it is; one new to its place also gets its texture coordinates
    // and triangles, which are the same for quad s whatever it shows.
    if (mesh_->version() != meshVersion_) drawn_.clear();
    const size_t count = size_t(quads);
    mesh_->editArrays([&](engine::Mesh::Arrays& a) {
        const size_t n = count * 4;
        a.vertices.resize(n), a.normals.resize(n), a.tangents.resize(n), a.colors.resize(n), a.uv.resize(n);
        a.triangles.resize(count * 6);
        drawn_.resize(count);
        size_t s = 0;
        for (int32_t i = 0; i < filled; ++i) {
            const SkidMark& cur = skidmarks[size_t(i)];
            if (cur.previousIndex == -1 || cur.previousIndex <= oldest) continue;
            const size_t p = slotOf(cur.previousIndex);
            const DrawnQuad shown{slotWrites_[size_t(i)], slotWrites_[p]};
            DrawnQuad& was = drawn_[s];
            const size_t q = s++;
            if (was == shown) continue;
            const SkidMark& prev = skidmarks[p];
            Vec3* v = &a.vertices[q * 4];
            v[0] = prev.leftEdge, v[1] = prev.rightEdge, v[2] = cur.leftEdge, v[3] = cur.rightEdge;
            Vec3* nm = &a.normals[q * 4];
            nm[0] = nm[1] = prev.normal, nm[2] = nm[3] = cur.normal;
            Vec4* tg = &a.tangents[q * 4];
            tg[0] = tg[1] = prev.tangent, tg[2] = tg[3] = cur.tangent;
            Vec4* cl = &a.colors[q * 4];
            cl[0] = cl[1] = Vec4(0, 0, 0, prev.intensity), cl[2] = cl[3] = Vec4(0, 0, 0, cur.intensity);
            if (was.cur == 0) {
                engine::Vec2* tc = &a.uv[q * 4];
                tc[0] = {0, 0}, tc[1] = {1, 0}, tc[2] = {0, 1}, tc[3] = {1, 1};
                uint32_t* tri = &a.triangles[q * 6];
                const uint32_t b = uint32_t(q * 4);
                tri[0] = b, tri[1] = b + 2, tri[2] = b + 1, tri[3] = b + 2, tri[4] = b + 3, tri[5] = b + 1;
            }
            was = shown;
        }
    });
    meshVersion_ = mesh_->version();
    ++rebuilds_;
}

}  // namespace game
