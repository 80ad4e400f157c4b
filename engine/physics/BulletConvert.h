/*
 * Components are copied one for one in both directions, with no change of axes or units and no
 * normalizing here.
 */
#pragma once
// Conversions between engine and Bullet maths types.

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btVector3.h>

#include "engine/Math.h"

namespace Tessel {

inline btVector3 ToBullet(Vector3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion ToBullet(Quaternion q) {
    // Bullet's constructor takes w last, after x, y and z.
    return {q.x, q.y, q.z, q.w};
}
inline Vector3 FromBullet(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quaternion FromBullet(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

}  // namespace Tessel
