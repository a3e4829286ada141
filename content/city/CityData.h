#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace content {

// Where a city file went wrong: the file's name, the line (1-based; 0 when the fault
// belongs to the file as a whole, such as a missing statement) and what is wrong.
struct CityError {
    std::string source;
    int line = 0;
    std::string message;

    // "city.txt:12: unknown keyword 'stret'", or "city.txt: no 'grid' line".
    std::string text() const;
};

enum class StreetAxis { NorthSouth, EastWest };
enum class JunctionControl { GiveWay, Lights };

// One "street" statement.
struct StreetDef {
    StreetAxis axis = StreetAxis::NorthSouth;
    int line = 0;           // column line (ns) or row line (ew)
    bool oneWay = false;
    int lanes = 1;          // per direction when two-way, in all when one-way
    int direction = 1;      // one-way only: +1 north or east, -1 south or west
    int from = 0;           // crossing line where the street begins
    int to = -1;            // crossing line where it ends; -1 until the parser fills it in
    bool parking = false;
    int sourceLine = 0;     // line in the city file, for messages
};

// One "junction" statement (or the "junctions" default when column and row are -1).
struct JunctionDef {
    int column = -1;
    int row = -1;
    JunctionControl control = JunctionControl::GiveWay;
    float greenTime = 10;   // s of green per light phase
    int sourceLine = 0;
};

enum class AreaKind { Park, Water, Square };

// One "park", "water" or "square" statement: an inclusive range of cells.
struct AreaDef {
    AreaKind kind = AreaKind::Park;
    int column0 = 0, row0 = 0, column1 = 0, row1 = 0;
    float beach = 0;        // m of sand round a lake
    int sourceLine = 0;
};

// The city as its file describes it, before any geometry is laid out.
struct CityData {
    std::string source;          // file name, for messages
    int columns = 0;             // blocks along X
    int rows = 0;                // blocks along Z
    float blockSize = 125;       // m between neighbouring street centre lines
    float laneWidth = 3.5f;      // m
    float pavementWidth = 4;     // m
    float kerbHeight = 0.12f;    // m above the road
    float parkingWidth = 2.5f;   // m
    std::vector<StreetDef> streets;
    JunctionDef junctionDefault;
    std::vector<JunctionDef> junctions;
    std::vector<AreaDef> areas;
    int startColumn = -1, startRow = -1;
    int startSourceLine = 0;
    float buildingMinHeight = 6;   // m
    float buildingMaxHeight = 40;  // m
    int lotsPerSide = 3;
    std::vector<engine::Vec3> buildingColours;  // linear 0..1 RGB
    int parkedCars = 0;
    int parkedBikes = 0;
    uint64_t seed = 1;
};

}  // namespace content
