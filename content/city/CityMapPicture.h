#pragma once

#include "content/city/CityLayout.h"
#include "engine/core/Image.h"

namespace content {

// The picture on the map plane: the city drawn from above from its layout, north (+Z)
// up and east (+X) right, over fields that reach past the outer pavement. Streets are
// dark with a pale centre line on two-way roads, pavements and squares light, parks
// green with their trees, lakes blue inside their beaches, buildings in muted versions
// of their own colours.
class CityMapPicture {
public:
    static constexpr int kPixels = 2048;   // width and height of the picture
    static constexpr float kMargin = 150;  // m of fields round the city's bounds

    // The square of ground the picture covers: the city's bounds and the margin, as wide
    // as it is deep, centred on the bounds.
    static GroundRect area(const CityLayout& layout);
    // Draws the picture, `pixels` wide and high (rows top first: the north edge first).
    static engine::Image draw(const CityLayout& layout, int pixels = kPixels);
};

}  // namespace content
