#pragma once

// Private to engine/physics: a segment's slab test against the four boxes of a node, as the
// query trees and the mesh trees lay their nodes out (min[axis][k], max[axis][k]).

#include <LinearMath/btAabbUtil2.h>
#include <LinearMath/btVector3.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace engine::physics_detail {

// The library's slab test of a segment and a box (btRayAabb2), each box's sides grown by a
// swept shape's box when Grown, on four boxes at once. Max and min pick as the library's
// selections do, so a box passes exactly when the library's own test passes it.
template <bool Grown>
class FourBoxSlabs {
public:
    // The segment as the library's walks prepare it: its start, the inverse of its unit
    // direction with the signs of that inverse, its length along it, and the swept shape's box.
    FourBoxSlabs(const btVector3& from, const btVector3& inverse, const unsigned (&signs)[3], const btVector3& aabbMin,
                 const btVector3& aabbMax, btScalar lambdaMax)
        : signs_{signs[0], signs[1], signs[2]} {
#if defined(__SSE__)
        for (int a = 0; a < 3; ++a) {
            start_[a] = _mm_set1_ps(from[a]);
            inv_[a] = _mm_set1_ps(inverse[a]);
            // A box's least side grown by the shape's most and the other way round, taken on
            // the side the segment comes in by first.
            nearGrow_[a] = _mm_set1_ps(signs[a] == 0 ? aabbMax[a] : aabbMin[a]);
            farGrow_[a] = _mm_set1_ps(signs[a] == 0 ? aabbMin[a] : aabbMax[a]);
        }
        lambda_ = _mm_set1_ps(lambdaMax);
#else
        from_ = from;
        inverse_ = inverse;
        aabbMin_ = aabbMin;
        aabbMax_ = aabbMax;
        lambdaMax_ = lambdaMax;
#endif
    }

    // The boxes the segment meets, as bits (box k in bit k).
    int meets(const float (&min)[3][4], const float (&max)[3][4]) const {
#if defined(__SSE__)
        __m128 nearSide[3], farSide[3];
        for (int a = 0; a < 3; ++a) {
            const __m128 bmin = _mm_loadu_ps(min[a]), bmax = _mm_loadu_ps(max[a]);
            const __m128 nearBox = signs_[a] == 0 ? bmin : bmax, farBox = signs_[a] == 0 ? bmax : bmin;
            // (A ray's boxes are not grown: the sides stand as they are.)
            const __m128 nearGrown = Grown ? _mm_sub_ps(nearBox, nearGrow_[a]) : nearBox;
            const __m128 farGrown = Grown ? _mm_sub_ps(farBox, farGrow_[a]) : farBox;
            nearSide[a] = _mm_mul_ps(_mm_sub_ps(nearGrown, start_[a]), inv_[a]);
            farSide[a] = _mm_mul_ps(_mm_sub_ps(farGrown, start_[a]), inv_[a]);
        }
        const __m128 apartXY =
            _mm_or_ps(_mm_cmpgt_ps(nearSide[0], farSide[1]), _mm_cmpgt_ps(nearSide[1], farSide[0]));
        const __m128 nearXY = _mm_max_ps(nearSide[1], nearSide[0]);  // ny > nx ? ny : nx
        const __m128 farXY = _mm_min_ps(farSide[1], farSide[0]);     // fy < fx ? fy : fx
        const __m128 apartZ = _mm_or_ps(_mm_cmpgt_ps(nearXY, farSide[2]), _mm_cmpgt_ps(nearSide[2], farXY));
        const __m128 nearAll = _mm_max_ps(nearSide[2], nearXY);
        const __m128 farAll = _mm_min_ps(farSide[2], farXY);
        const __m128 within = _mm_and_ps(_mm_cmplt_ps(nearAll, lambda_), _mm_cmpgt_ps(farAll, _mm_setzero_ps()));
        return _mm_movemask_ps(_mm_andnot_ps(_mm_or_ps(apartXY, apartZ), within));
#else
        int bits = 0;
        for (int k = 0; k < 4; ++k) {
            btVector3 box[2] = {btVector3(min[0][k], min[1][k], min[2][k]), btVector3(max[0][k], max[1][k], max[2][k])};
            if (Grown) {
                box[0] -= aabbMax_;
                box[1] -= aabbMin_;
            }
            btScalar param = 1;
            bits |= int(btRayAabb2(from_, inverse_, signs_, box, param, 0, lambdaMax_)) << k;
        }
        return bits;
#endif
    }

private:
    unsigned signs_[3];
#if defined(__SSE__)
    __m128 start_[3], inv_[3], nearGrow_[3], farGrow_[3], lambda_;
#else
    btVector3 from_, inverse_, aabbMin_, aabbMax_;
    btScalar lambdaMax_;
#endif
};

}  // namespace engine::physics_detail
