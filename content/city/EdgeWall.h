#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {
class GameObject;
class Material;
class Scene;
class Transform;
}  // namespace engine

namespace content {

// How one ring of edge wall looks and where it stands.
struct EdgeWallStyle {
    float height = 2.5f;       // m above `base`
    float thickness = 0.8f;    // m, measured inwards from the ring's outer edge
    float base = 0;            // m: height of the ground the wall stands on
    float sink = 0;            // m the wall reaches below `base`, so no gap shows under it
    engine::Vec4 colour{0.62f, 0.6f, 0.56f, 1};
    // Blocks `stripeLength` long alternate `colour` and `stripeColour` (kerbs); 0: one colour.
    float stripeLength = 0;    // m
    engine::Vec4 stripeColour{1};
    // A coping on top, a little wider than the wall; 0: none.
    float capHeight = 0;       // m
    engine::Vec4 capColour{0.5f, 0.49f, 0.46f, 1};
    const char* tag = "Untagged";
    int layer = 0;
};

// A closed ring of straight walls round a rectangle of the ground plane, the outer faces
// on the rectangle's edges: the edge of a scene that nothing drives or walks through. It
// draws as one mesh and collides as four solid boxes (one per side), thick enough that a
// car at top speed does not pass through between two physics steps.
class EdgeWall {
public:
    // Builds the ring under `parent` as an object named `name`, its colliders on children.
    // The rectangle runs from (minX, minZ) to (maxX, maxZ); each side must be longer than
    // twice the thickness.
    static engine::GameObject& build(engine::Scene& scene, engine::Transform& parent, const std::string& name,
                                     float minX, float minZ, float maxX, float maxZ, const EdgeWallStyle& style,
                                     std::shared_ptr<engine::Material> material);
};

}  // namespace content
