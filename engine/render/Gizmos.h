#pragma once

#include "engine/core/Math.h"

namespace engine {

// Editor markers. They are collected only while a debug view is on (setEnabled) and
// drawn as lines over the 3D view of the next frame; otherwise every call is a no-op.
class Gizmos {
public:
    static bool enabled();
    static void setEnabled(bool on);
    static void setColor(const Vec4& rgba);
    static void drawLine(const Vec3& from, const Vec3& to);
    static void drawRay(const Vec3& from, const Vec3& direction);
    static void drawWireSphere(const Vec3& center, float radius);
    static void drawWireCube(const Vec3& center, const Vec3& size);
};

}  // namespace engine
