#pragma once

#include <optional>
#include <string>
#include <vector>

#include "content/city/CityData.h"
#include "engine/core/Math.h"

namespace content {

// An axis-aligned rectangle on the ground plane (X east, Z north), in metres.
struct GroundRect {
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;

    float width() const { return maxX - minX; }   // along X
    float depth() const { return maxZ - minZ; }   // along Z
    float area() const { return width() * depth(); }
    engine::Vec3 centre(float y = 0) const { return {(minX + maxX) * 0.5f, y, (minZ + maxZ) * 0.5f}; }
    bool contains(float x, float z, float margin = 0) const {
        return x >= minX - margin && x <= maxX + margin && z >= minZ - margin && z <= maxZ + margin;
    }
    // True when the interiors share some area (touching edges do not count).
    bool overlaps(const GroundRect& o, float tolerance = 1e-3f) const {
        return minX < o.maxX - tolerance && o.minX < maxX - tolerance && minZ < o.maxZ - tolerance &&
               o.minZ < maxZ - tolerance;
    }
    GroundRect shrunk(float by) const { return {minX + by, minZ + by, maxX - by, maxZ - by}; }
};

// What a piece of ground is made of; each has the ground tag that vehicles' surface
// records and footsteps look up.
enum class Surface { Street, Pavement, Grass, Sand, Water };
// "street", "pavement", "grass", "sand", "Water".
const char* surfaceTag(Surface surface);
// Pavements, parks, beaches and squares are walked on; roads and water are not.
bool isWalkable(Surface surface);

// One flat piece of ground. Together the patches cover the city's bounds exactly once.
struct GroundPatch {
    GroundRect rect;
    Surface surface = Surface::Street;
    float top = 0;  // m: height of the walked or driven surface
};

// A straight stretch of one street between two junctions (or a junction and the end of
// the line). Pass-through crossings with no other street do not split it.
struct Road {
    StreetAxis axis = StreetAxis::NorthSouth;
    int line = 0;
    GroundRect rect;                 // lanes and parking strips, between the junction areas
    bool oneWay = false;
    bool parking = false;
    float width = 0;                 // m, kerb to kerb
    int fromJunction = -1;           // junction at the south or west end
    int toJunction = -1;             // junction at the north or east end
    std::vector<int> lanes;          // indices into CityLayout::lanes
    int sourceLine = 0;
};

// One traffic lane of a road: its centre line runs from `start` to `end` in the direction
// of travel, from the edge of one junction area to the edge of the next.
struct Lane {
    int road = -1;
    engine::Vec3 start{0};
    engine::Vec3 end{0};
    engine::Vec3 direction{0};       // unit, horizontal, direction of travel
    float width = 0;                 // m
    int index = 0;                   // 0 is the lane nearest the centre of the road
    int fromJunction = -1;           // where traffic in this lane comes from
    int toJunction = -1;             // where it goes

    float length() const;
    // Points along the centre line from start to end, `spacing` apart at most (both ends
    // included). A spacing below 1 m is taken as 1 m.
    std::vector<engine::Vec3> points(float spacing) const;
};

// One road meeting a junction.
struct JunctionWay {
    engine::Vec3 direction{0};       // unit, from the junction's centre out along the road
    int road = -1;
    bool twoWay = false;
    std::vector<int> entryLanes;     // lanes arriving at the junction from this side
    std::vector<int> exitLanes;      // lanes leaving the junction on this side
    engine::Vec3 entryPoint{0};      // middle of the arriving lanes at the junction's edge
    engine::Vec3 exitPoint{0};       // middle of the leaving lanes at the junction's edge
};

struct Junction {
    int column = 0, row = 0;
    engine::Vec3 centre{0};
    GroundRect rect;                 // the road surface shared by the crossing streets
    JunctionControl control = JunctionControl::GiveWay;
    float greenTime = 10;            // s, lights only
    // The ways in the order north, east, south, west (those present): 2 for a corner,
    // 3 for a three-way junction, 4 for a crossing.
    std::vector<JunctionWay> ways;
};

enum class BlockKind { Buildings, Park, Water, Square };

// A block of the grid, or an area of several cells, inside the surrounding roads.
struct Block {
    BlockKind kind = BlockKind::Buildings;
    int column0 = 0, row0 = 0, column1 = 0, row1 = 0;  // cells covered, inclusive
    GroundRect rect;                 // to the kerbs (pavement ring included)
    GroundRect inner;                // inside the pavement ring
};

struct Building {
    engine::Vec3 base{0};            // centre of the footprint at ground level
    engine::Vec3 size{0};            // m: x width, y height, z depth
    engine::Vec3 colour{1};          // 0..1 RGB
    int block = -1;
};

struct Tree {
    engine::Vec3 base{0};
    float height = 6;                // m
};

// A lamp post at a corner of a junction. When the junction has lights, `way` names the
// way whose arriving traffic sees this post on its right, before the junction.
struct LampPost {
    engine::Vec3 position{0};        // foot of the post, on the pavement
    float yaw = 0;                   // degrees: the lamp arm points along this heading
    int junction = -1;
    int way = -1;                    // index into the junction's ways, -1 when none
};

enum class ParkedKind { Car, Bike };

// A parked vehicle: on a parking strip, facing the traffic beside it, or on the square.
struct ParkedVehicle {
    ParkedKind kind = ParkedKind::Car;
    engine::Vec3 position{0};        // on the ground, centre of the vehicle
    float yaw = 0;                   // degrees about Y, 0 faces north (+Z)
    int bodyShape = 0;               // cars: 0 hatchback, 1 sedan, 2 van
    engine::Vec3 colour{1};          // body colour, 0..1 RGB
};

// The city's geometry as plain data, generated from its file; the scene is built from it.
struct CityLayout {
    GroundRect bounds;               // everything, to the outer pavement
    std::vector<GroundPatch> ground;
    std::vector<Road> roads;
    std::vector<Lane> lanes;
    std::vector<Junction> junctions;
    std::vector<Block> blocks;
    std::vector<Building> buildings;
    std::vector<Tree> trees;
    std::vector<LampPost> lampPosts;
    std::vector<GroundRect> parkingStrips;
    // The first car and the first bike stand beside the player's start.
    std::vector<ParkedVehicle> parked;
    engine::Vec3 playerStart{0};
    float playerYaw = 0;             // degrees about Y
    float kerbHeight = 0;
    float waterLevel = -0.5f;        // m: top of the lake's surface

    // Lays out the city. The streets and areas must fit together: every street end meets a
    // crossing street, no street runs inside an area, areas do not overlap, the start lies
    // in a square and every junction has a way in and a way out. A fault gives nullopt and
    // an error naming the statement's line.
    static std::optional<CityLayout> generate(const CityData& data, CityError& error);

    // The ground patch under a point, or nullptr outside the bounds.
    const GroundPatch* groundAt(float x, float z) const;
};

}  // namespace content
