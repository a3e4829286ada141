#pragma once

#include <btBulletCollisionCommon.h>

// A closest-hit ray that keeps the triangle it hit, to compare which triangle won.
struct TriangleRay : btCollisionWorld::ClosestRayResultCallback {
    TriangleRay(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        triangle = r.m_localShapeInfo->m_triangleIndex;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    int triangle = -1;
};
