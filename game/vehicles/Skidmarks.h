#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace engine {
class Scene;
}  // namespace engine

namespace game {

// The dark strips that sliding wheels leave on the ground: one fixed ring of `maxMarks`
// marks shared by every wheel, shown as one run-time mesh in world coordinates (its object
// is kept at the origin). A mark remembers the running index of the mark before it in its
// wheel's trail; each mark and its predecessor make one quad. When the ring is full the
// oldest mark is overwritten and every quad that reached back to it vanishes.
//
// After every frame the builder gives each wheel collider in the scene that has none a
// WheelSkidmarks feeder (also wheels of vehicles spawned later), then rebuilds the mesh if
// a mark was added since the last rebuild. Adding a mark allocates nothing.
//
// Refused input: `maxMarks` at or below 0 (the default ring is made instead, logged once),
// a non-finite position, normal or intensity, or a negative intensity (no mark, -1). A
// `previousIndex` that is not -1 but names no live mark of the ring (negative, not yet
// added, or already overwritten) starts a new trail. The running count never overflows: far
// before the 32-bit limit the indices are shifted back by whole rings, which only makes
// every open trail start anew. Main thread only.
class Skidmarks : public engine::Component {
public:
    struct SkidMark {
        engine::Vec3 position{0};   // ground point + normal x groundOffset
        engine::Vec3 normal{0};
        engine::Vec4 tangent{0};    // sideways direction of the strip, w = 1
        engine::Vec3 leftEdge{0};
        engine::Vec3 rightEdge{0};
        float intensity = 0;        // opacity 0..1
        int32_t previousIndex = 0;  // running index of the mark before it; -1 opens a trail
    };

    static constexpr int32_t kDefaultMaxMarks = 1024;
    // The running count at which indices are shifted back by whole rings.
    static constexpr int32_t kRebaseAt = int32_t(1) << 30;

    int32_t maxMarks = kDefaultMaxMarks;  // size of the ring; read once, when the ring is made
    float markWidth = 0.275f;             // m, width of the strips
    float groundOffset = 0.02f;           // m, lift of each mark along its normal
    bool skidmake = false;                // set once the first feeders are attached

    // Adds a mark at the ground point `position` with the ground `normal`, opacity
    // `intensity` (at most 1) after the mark `previousIndex` of the same trail (-1: a new
    // trail). Returns the new mark's running index, to be passed back with the next mark of
    // the trail, or -1 when nothing was added.
    int32_t AddSkidMark(const engine::Vec3& position, const engine::Vec3& normal, float intensity,
                        int32_t previousIndex);

    // Marks added so far (after any shift back, see above) and the ring.
    int32_t marksAdded() const { return markCount; }
    const std::vector<SkidMark>& ring() const { return skidmarks; }
    // The mesh the marks are drawn with (null before the builder's creation step).
    const std::shared_ptr<engine::Mesh>& mesh() const { return mesh_; }
    // How many times the mesh has been rebuilt.
    int rebuilds() const { return rebuilds_; }

    // Adds the scene's "Skidmarks" object: the builder with its renderer and material.
    static Skidmarks& addTo(engine::Scene& scene);

    void awake() override;
    void start() override;
    void lateUpdate() override;

private:
    friend class SkidmarksTestAccess;
    void makeRing();
    void attachFeeders();
    void rebuildMesh();
    void rebase();
    bool livePrevious(int32_t index) const;

    int32_t markCount = 0;             // running index of the next mark
    std::vector<SkidMark> skidmarks;   // mark k lives in slot k mod the ring's size
    bool updated = false;              // marks changed since the last mesh rebuild
    std::shared_ptr<engine::Mesh> mesh_;
    // The rebuild rewrites only the quads whose marks changed: every write to a slot gets a
    // new serial (from 1), and each quad of the mesh remembers the serials of the two marks
    // it shows (0: not drawn yet). Valid while the mesh is at version meshVersion_.
    struct DrawnQuad {
        uint64_t cur = 0, prev = 0;
        bool operator==(const DrawnQuad&) const = default;
    };
    std::vector<uint64_t> slotWrites_;  // per slot, serial of its last write
    uint64_t writes_ = 0;
    std::vector<DrawnQuad> drawn_;      // per quad of the mesh
    uint64_t meshVersion_ = 0;
    size_t componentsAtScan_ = 0;  // the scene's component count at the last feeder scan
    int rebuilds_ = 0;
};

}  // namespace game
