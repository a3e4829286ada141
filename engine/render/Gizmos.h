#pragma once

#include "engine/core/Math.h"

namespace engine {

// Editor markers: the lines, rays, boxes and spheres that components draw to show what
// the game does not (a car's body outline, a way point's links, a junction's reach).
//
// Drawing: a component overrides onDrawGizmos() and calls the functions below in it.
// The world calls that hook only in the marker view (WorldOptions::markers, the game's
// --markers option), once per frame after the after-frame hooks, so the markers follow
// the frame's final poses. Without the marker view the hook is never called and every
// function here returns at once, so markers cost nothing in the game.
//
// What shows: markers are drawn over the picture of the screen camera that covers the
// most of the screen (the last drawn of equals), after the 3D view and before the
// overlays and the HUD; nothing in the scene hides them. Solid shapes are lit by the
// scene's lights and drawn first, in the order of the calls; lines come on top.
// Colours blend by their alpha. Values that are not finite draw nothing.
//
// State: a colour and a matrix, both put back to their defaults (yellow, identity)
// before each component's hook, so one component's settings never reach another's.
// Every position, direction and size below is in the frame of the matrix: set it to an
// object's transform().localToWorld() to draw in the object's own frame (its scale
// included; a mirroring matrix is drawn the right way round).
//
// Example, a way point's links and body:
//     void onDrawGizmos() override {
//         Gizmos::setColor(nodeColor);
//         if (nextNode) Gizmos::drawLine(transform().position(), nextNode->position());
//         Gizmos::setMatrix(transform().localToWorld());
//         Gizmos::drawRay(Vec3(0), Vec3(-widthDistance, 0, 0));
//         Gizmos::drawSphere(Vec3(0), 1);
//     }
class Gizmos {
public:
    inline static const Vec4 kDefaultColor{1, 1, 0, 1};

    // On while the marker view is (the render system sets it); the calls below are
    // no-ops while it is off.
    static bool enabled();
    static void setEnabled(bool on);
    // Back to the default colour and matrix (the world does this before each hook).
    static void reset();

    static const Vec4& color();
    static void setColor(const Vec4& rgba);
    static const Mat4& matrix();
    static void setMatrix(const Mat4& m);

    static void drawLine(const Vec3& from, const Vec3& to);
    // From `from` along `direction`, as long as the direction is.
    static void drawRay(const Vec3& from, const Vec3& direction);
    // The twelve edges of a box of edge lengths `size` centred at `center`.
    static void drawWireCube(const Vec3& center, const Vec3& size);
    static void drawCube(const Vec3& center, const Vec3& size);
    // Three circles round `center`, one in each axis plane.
    static void drawWireSphere(const Vec3& center, float radius);
    static void drawSphere(const Vec3& center, float radius);
};

}  // namespace engine
