#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/navigation/NavMesh.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;
using testing_support::TempDir;

namespace {

// A box's six faces as triangles of one area.
void addBox(NavMeshGeometry& g, const Vec3& lo, const Vec3& hi, int area) {
    const auto base = uint32_t(g.vertices.size());
    for (int i = 0; i < 8; ++i) g.vertices.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    const uint32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces) {
        g.indices.insert(g.indices.end(), {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
        g.areas.insert(g.areas.end(), {area, area});
    }
}

// 40 x 40 m of ground with a wall across it at x = wallX.
NavMeshGeometry ground(float wallX = 0) {
    NavMeshGeometry g;
    addBox(g, {-20, -0.2f, -20}, {20, 0, 20}, kNavAreaWalkable);
    addBox(g, {wallX - 0.5f, 0, -12}, {wallX + 0.5f, 2, 12}, kNavAreaNotWalkable);
    return g;
}

NavMeshBuildSettings small() {
    NavMeshBuildSettings s;
    s.tileSize = 32;  // several tiles, so the file holds more than one
    return s;
}

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void spit(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

struct NavMeshTileCacheTest : ::testing::Test {
    TempDir dir;
    std::string file = (dir.path() / "data" / "tiles.bin").string();
    // What a mesh built without any file finds: the reference for every loaded one.
    NavMesh reference;
    NavMeshBuildReport built = reference.build(ground(), small());

    void expectSameAsReference(const NavMesh& mesh) {
        EXPECT_EQ(mesh.polygonCount(), reference.polygonCount());
        const NavMeshPath want = reference.calculatePath({-15, 0, 0}, {15, 0, 0});
        const NavMeshPath got = mesh.calculatePath({-15, 0, 0}, {15, 0, 0});
        ASSERT_EQ(got.status, NavMeshPathStatus::Complete);
        ASSERT_EQ(got.corners.size(), want.corners.size());
        for (size_t i = 0; i < got.corners.size(); ++i) EXPECT_EQ(got.corners[i], want.corners[i]) << i;
    }
};

TEST_F(NavMeshTileCacheTest, TheSecondBuildLoadsWhatTheFirstStored) {
    ASSERT_GT(built.tiles, 1);
    NavMesh first;
    const NavMeshBuildReport cold = first.build(ground(), small(), file);
    EXPECT_FALSE(cold.fromCache);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(cold.tiles, built.tiles);

    NavMesh second;
    const NavMeshBuildReport warm = second.build(ground(), small(), file);
    EXPECT_TRUE(warm.fromCache);
    EXPECT_EQ(warm.tiles, built.tiles);
    EXPECT_EQ(warm.polygons, built.polygons);
    expectSameAsReference(second);
    // Carving still rebuilds single tiles of a loaded mesh.
    const uint64_t version = second.version();
    second.setCarves({{1, NavMeshCarve::Shape::Box, {-10, 0, 0}, {1, 1, 1}}});
    EXPECT_GT(second.version(), version);
    EXPECT_FALSE(second.samplePosition({-10, 0, 0}, 0.5f).found);
}

TEST_F(NavMeshTileCacheTest, AnotherGroundOrOtherSettingsBuildAnewAndReplaceTheFile) {
    NavMesh().build(ground(), small(), file);
    NavMeshBuildSettings wider = small();
    wider.agentRadius = 0.8f;
    struct Case {
        const char* what;
        NavMeshGeometry geometry;
        NavMeshBuildSettings settings;
    };
    const Case cases[] = {{"moved wall", ground(5), small()}, {"wider agents", ground(), wider}};
    for (const Case& c : cases) {
        NavMesh plain;
        plain.build(c.geometry, c.settings);
        NavMesh cached;
        EXPECT_FALSE(cached.build(c.geometry, c.settings, file).fromCache) << c.what;
        EXPECT_EQ(cached.polygonCount(), plain.polygonCount()) << c.what;
        // The file now holds this build's tiles.
        NavMesh again;
        EXPECT_TRUE(again.build(c.geometry, c.settings, file).fromCache) << c.what;
        EXPECT_EQ(again.polygonCount(), plain.polygonCount()) << c.what;
    }
}

// The file's checksum (FNV-1a 64 at bytes 16..23) made to match whatever follows it, as
// a file made on purpose would have it.
std::string withChecksum(std::string bytes) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 24; i < bytes.size(); ++i) h = (h ^ (unsigned char)bytes[i]) * 1099511628211ull;
    if (bytes.size() >= 24) bytes.replace(16, 8, reinterpret_cast<const char*>(&h), 8);
    return bytes;
}

TEST_F(NavMeshTileCacheTest, ADamagedFileIsNeverUsedAndIsReplaced) {
    NavMesh().build(ground(), small(), file);
    const std::string good = slurp(file);
    ASSERT_GT(good.size(), 1000u);
    std::vector<std::pair<std::string, std::string>> damaged = {
        {"empty", ""},
        {"not ours", std::string(good.size(), 'x')},
        {"one byte", good.substr(0, 1)},
        {"cut in the header", good.substr(0, 15)},
        {"cut in a tile", good.substr(0, good.size() / 2)},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"a byte too many", good + '\0'},
    };
    for (size_t at = 16; at + 4 <= good.size(); at += 101) {
        std::string bad = good;
        bad.replace(at, 4, "\xff\xff\xff\x7f");
        damaged.emplace_back("bytes at " + std::to_string(at), bad);
    }
    for (const auto& [what, bytes] : damaged) {
        spit(file, bytes);
        NavMesh mesh;
        EXPECT_FALSE(mesh.build(ground(), small(), file).fromCache) << what;
        expectSameAsReference(mesh);
        // Built anew and stored again, just as the first time.
        EXPECT_TRUE(slurp(file) == good) << what;
    }
}

TEST_F(NavMeshTileCacheTest, AFileMadeToMisleadNeverCrashesTheGame) {
    NavMesh().build(ground(), small(), file);
    const std::string good = slurp(file);
    // Every field of the tile count and the first tile overwritten in turn with values
    // that are huge, negative, not a number or zero (the other tiles have the same
    // layout), the checksum made to match: counts, sizes, offsets and indices that would
    // send the library outside the tile are refused before it sees them.
    uint32_t firstTile = 0;
    std::memcpy(&firstTile, good.data() + 36, 4);
    ASSERT_LT(40 + firstTile, good.size());
    for (const char* value : {"\xff\xff\xff\x7f", "\x00\x00\x00\x80"}) {
        for (size_t at = 24; at < 40 + firstTile; at += 2) {
            std::string bad = good;
            bad.replace(at, 4, value, 4);
            spit(file, withChecksum(bad));
            NavMesh mesh;
            const NavMeshBuildReport r = mesh.build(ground(), small(), file);
            ASSERT_GT(r.polygons, 0) << at;
            // Queries over whatever was taken, on every tile, stay within the mesh.
            mesh.calculatePath({-19, 0, -19}, {19, 0, 19});
            for (float x = -18; x <= 18; x += 4)
                for (float z = -18; z <= 18; z += 4) mesh.samplePosition({x, 0, z}, 3);
        }
    }
}

TEST_F(NavMeshTileCacheTest, AFileThatCannotBeWrittenLeavesTheBuildIntact) {
    // The data folder's place is taken by a file: nothing can be stored there.
    std::filesystem::create_directories(dir.path());
    spit(dir.path() / "data", "in the way");
    NavMesh mesh;
    const NavMeshBuildReport r = mesh.build(ground(), small(), file);
    EXPECT_FALSE(r.fromCache);
    expectSameAsReference(mesh);
}

}  // namespace
