#include <gtest/gtest.h>

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/navigation/CorridorMove.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshImpl.h"
#include "tests/engine/navigation/GridCity.h"

using namespace engine;
using testing_support::GridCity;

namespace {

// What a corridor holds, bit for bit.
struct CorridorState {
    uint32_t pos[3];
    std::vector<dtPolyRef> path;
    bool operator==(const CorridorState&) const = default;
};

CorridorState stateOf(const dtPathCorridor& c) {
    CorridorState s{};
    for (int i = 0; i < 3; ++i) s.pos[i] = std::bit_cast<uint32_t>(c.getPos()[i]);
    s.path.assign(c.getPath(), c.getPath() + c.getPathCount());
    return s;
}

// A 40 m square of ground with a building in its middle, cut into several polygons.
struct CorridorMove : ::testing::Test {
    NavMesh mesh;
    std::unique_ptr<dtNavMeshQuery, NavMesh::Impl::QueryDeleter> query{dtAllocNavMeshQuery()};
    dtQueryFilter filter = NavMesh::Impl::filterFor(kNavAllAreas);

    void SetUp() override {
        NavMeshGeometry g;
        GridCity::addQuad(g, 0, 0, 40, 40, 0, kNavAreaWalkable);
        GridCity::addBox(g, {15, 0, 15}, {25, 6, 25});
        ASSERT_GT(mesh.build(g).polygons, 1);
        ASSERT_TRUE(dtStatusSucceed(query->init(mesh.impl().nav.get(), 512)));
    }
    dtPolyRef polyAt(const Vec3& p, float* onMesh) const {
        const float at[3] = {p.x, p.y, p.z}, ext[3] = {1, 2, 1};
        dtPolyRef ref = 0;
        query->findNearestPoly(at, ext, &filter, &ref, onMesh);
        return ref;
    }
    // A corridor standing at `p` on the mesh, as a move leaves it.
    void standAt(dtPathCorridor& c, const Vec3& p) const {
        float on[3];
        const dtPolyRef ref = polyAt(p, on);
        ASSERT_NE(ref, 0u);
        c.reset(ref, on);
        ASSERT_TRUE(c.movePosition(on, query.get(), &filter));
    }
};

// Leaving a move out must never change what the corridor holds or whether the move
// succeeds: every case is moved once by the library and once by moveCorridor, from the
// same start, and both must end alike.
TEST_F(CorridorMove, IsLeftOutOnlyWhenItWouldChangeNothing) {
    struct Case {
        const char* name;
        // Sets the corridor up and gives the point it is moved to.
        std::function<void(dtPathCorridor&, float* to)> setUp;
        bool keeps;  // the move changes nothing and is left out
    };
    const auto settledBy = [this](float dy) {
        return [this, dy](dtPathCorridor& c, float* to) {
            standAt(c, {5, 0, 5});
            dtVcopy(to, c.getPos());
            to[1] += dy;
        };
    };
    const Case cases[] = {
        {"settled higher on the same spot", settledBy(0.3f), true},
        {"settled lower on the same spot", settledBy(-0.1f), true},
        {"same spot, same height", settledBy(0), true},
        {"moved along by a centimetre",
         [this](dtPathCorridor& c, float* to) {
             standAt(c, {5, 0, 5});
             dtVcopy(to, c.getPos());
             to[0] += 0.01f;
         },
         false},
        {"held above the mesh's height",
         [this](dtPathCorridor& c, float* to) {
             float on[3];
             const dtPolyRef ref = polyAt({5, 0, 5}, on);
             on[1] += 0.5f;
             c.reset(ref, on);
             dtVcopy(to, on);
         },
         false},
        {"standing off its first polygon",
         [this](dtPathCorridor& c, float* to) {
             float a[3], b[3];
             const dtPolyRef ref = polyAt({2, 0, 2}, a);
             ASSERT_NE(polyAt({38, 0, 38}, b), ref);
             c.reset(ref, b);
             dtVcopy(to, b);
         },
         false},
        {"path coming back through its first polygon",
         [this](dtPathCorridor& c, float* to) {
             standAt(c, {5, 0, 5});
             float b[3];
             const dtPolyRef first = c.getFirstPoly(), other = polyAt({38, 0, 38}, b);
             ASSERT_NE(other, first);
             const dtPolyRef path[] = {first, other, first};
             c.setCorridor(c.getPos(), path, 3);
             dtVcopy(to, c.getPos());
         },
         false},
        {"first polygon gone from the mesh",
         [this](dtPathCorridor& c, float* to) {
             standAt(c, {5, 0, 5});
             const dtNavMesh& nav = *mesh.impl().nav;
             unsigned int salt = 0, tile = 0, poly = 0;
             nav.decodePolyId(c.getFirstPoly(), salt, tile, poly);
             float at[3];
             dtVcopy(at, c.getPos());
             c.reset(nav.encodePolyId(salt + 1, tile, poly), at);
             dtVcopy(to, at);
             to[1] += 0.2f;
         },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        dtPathCorridor byLibrary, byUs;
        ASSERT_TRUE(byLibrary.init(16) && byUs.init(16));
        float to[3], again[3];
        k.setUp(byLibrary, to);
        k.setUp(byUs, again);
        if (HasFatalFailure()) return;
        const CorridorState before = stateOf(byUs);
        EXPECT_EQ(moveKeepsCorridor(byUs, *query, to), k.keeps);
        const bool movedByLibrary = byLibrary.movePosition(to, query.get(), &filter);
        const bool movedByUs = moveCorridor(byUs, to, *query, &filter);
        EXPECT_EQ(movedByUs, movedByLibrary);
        EXPECT_TRUE(stateOf(byUs) == stateOf(byLibrary));
        // The cases that are not left out are ones where the move does something.
        if (!k.keeps) {
            EXPECT_TRUE(!movedByLibrary || !(stateOf(byLibrary) == before));
        }
    }
}

}  // namespace
