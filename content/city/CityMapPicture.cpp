/*
 * Paints the city as flat-coloured, axis-aligned rectangles into an RGBA image, each fill
 * overwriting what lies beneath it. The order of the fills therefore decides what shows: fields,
 * ground patches, squares, centre lines, trees, then buildings. Ground metres become pixels inside
 * Painter, which uses one scale for both axes and so relies on the square that area() returns.
 */
#include "content/city/CityMapPicture.h"

#include <algorithm>
#include <cmath>

namespace content {

using engine::Vec3;

namespace {

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb kFields{124, 150, 92};
constexpr Rgb kStreet{74, 78, 86};
constexpr Rgb kPavement{186, 184, 176};
constexpr Rgb kSquare{214, 200, 168};
constexpr Rgb kGrass{112, 168, 92};
constexpr Rgb kSand{226, 208, 150};
constexpr Rgb kWater{78, 142, 204};
constexpr Rgb kCentreLine{232, 214, 120};
constexpr Rgb kTree{58, 112, 54};
constexpr float kCentreLineWidth = 0.8f;  // m
constexpr float kBuildingGrey = 0.45f;    // share of grey mixed into building colours

Rgb surfaceColour(Surface s) {
    switch (s) {
        case Surface::Street: return kStreet;
        case Surface::Pavement: return kPavement;
        case Surface::Grass: return kGrass;
        case Surface::Sand: return kSand;
        case Surface::Water: return kWater;
    }
    return kFields;
}

// Rounds to the nearest step after clamping: 0.5 gives 127.5 + 0.5, so 128.
uint8_t byte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Fills the pixels whose centres lie inside a rectangle of ground.
class Painter {
public:
    Painter(engine::Image& image, const GroundRect& area)
        : image_(image), area_(area), perMetre_(float(image.width) / area.width()) {}

    void fill(const GroundRect& r, Rgb c) {
        // Spans are half-open. Two rectangles sharing an edge compute the same boundary pixel, so
        // they leave no gap and do not overlap. One narrower than a pixel may contain no pixel
        // centre and then paints nothing.
        const int x0 = column(r.minX), x1 = column(r.maxX);
        // Rows run from north to south, so the larger Z gives the first row.
        const int y0 = row(r.maxZ), y1 = row(r.minZ);
        for (int y = y0; y < y1; ++y) {
            uint8_t* p = image_.pixel(0, y);
            for (int x = x0; x < x1; ++x) {
                p[x * 4 + 0] = c.r;
                p[x * 4 + 1] = c.g;
                p[x * 4 + 2] = c.b;
                p[x * 4 + 3] = 255;
            }
        }
    }

private:
    // First pixel whose centre lies at or beyond the coordinate.
    int column(float x) const {
        // Pixel i has its centre at i + 0.5. At 2 pixels per metre, a point 1.1 m from the west
        // edge lies at 2.2, and ceil(1.7) gives pixel 2, centred at 2.5. Clamping leaves an empty
        // span for rectangles wholly outside.
        return std::clamp(int(std::ceil((x - area_.minX) * perMetre_ - 0.5f)), 0, image_.width);
    }
    int row(float z) const {
        return std::clamp(int(std::ceil((area_.maxZ - z) * perMetre_ - 0.5f)), 0, image_.height);
    }
    engine::Image& image_;
    GroundRect area_;
    float perMetre_;
};

}  // namespace

GroundRect CityMapPicture::area(const CityLayout& layout) {
    const GroundRect& b = layout.bounds;
    // Bounds of 1000 by 600 m give a half side of 650 m, so a 1300 m square with 350 m of fields
    // to the north and south. The margin also keeps the width above zero, which Painter divides
    // by.
    const float half = std::max(b.width(), b.depth()) * 0.5f + kMargin;
    const Vec3 c = b.centre();
    return {c.x - half, c.z - half, c.x + half, c.z + half};
}

engine::Image CityMapPicture::draw(const CityLayout& layout, int pixels) {
    engine::Image image;
    image.width = image.height = std::clamp(pixels, 1, 8192);
    image.rgba.resize(size_t(image.width) * size_t(image.height) * 4);
    Painter paint(image, area(layout));
    paint.fill(area(layout), kFields);
    for (const GroundPatch& g : layout.ground) paint.fill(g.rect, surfaceColour(g.surface));
    // Surface has no value for squares, so they are found by block kind and painted over their
    // ground patches, pavement ring included.
    for (const Block& b : layout.blocks)
        if (b.kind == BlockKind::Square) paint.fill(b.rect, kSquare);
    for (const Road& road : layout.roads) {
        if (road.oneWay) continue;
        const Vec3 c = road.rect.centre();
        const float h = kCentreLineWidth * 0.5f;
        if (road.axis == StreetAxis::NorthSouth)
            paint.fill({c.x - h, road.rect.minZ, c.x + h, road.rect.maxZ}, kCentreLine);
        else
            paint.fill({road.rect.minX, c.z - h, road.rect.maxX, c.z + h}, kCentreLine);
    }
    for (const Tree& t : layout.trees) {
        // Half the side of the tree's mark: a 6 m tree gets 1.8 m, and trees under 5 m get the 1.5
        // m minimum.
        const float r = std::max(1.5f, t.height * 0.3f);
        paint.fill({t.base.x - r, t.base.z - r, t.base.x + r, t.base.z + r}, kTree);
    }
    for (const Building& b : layout.buildings) {
        // A channel at 1 becomes 0.775 and one at 0 becomes 0.225, so buildings keep their hue but
        // lose contrast.
        const Vec3 c = b.colour * (1 - kBuildingGrey) + Vec3(0.5f) * kBuildingGrey;
        const float hx = b.size.x * 0.5f, hz = b.size.z * 0.5f;
        paint.fill({b.base.x - hx, b.base.z - hz, b.base.x + hx, b.base.z + hz}, {byte(c.r), byte(c.g), byte(c.b)});
    }
    return image;
}

}  // namespace content
