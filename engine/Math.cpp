/*
 * Builds, blends and decomposes rotations, and builds and inverts 4x4 matrices that act on column
 * vectors. Rotations travel as quaternions; Rotation3 is the step from a quaternion to matrix
 * entries, and FromAxes is the way back from three axes. The public interpolation functions choose
 * the blend factor, and the slerping ones share SlerpUnclamped. Degenerate input, such as a zero
 * axis or a singular matrix, gets a fixed fallback result instead of an error.
 */
#include "engine/Math.h"

#include <ostream>

namespace Tessel {
namespace {

// Rotation matrix of a unit quaternion, row-major r[row][col], in double so that angle
// extraction near the poles keeps its precision.
struct Rotation3 {
    double r[3][3];
};

// Expects unit length, which is why callers pass Normalized(). For 90 degrees about z (z = w =
// 0.7071), r[0][0] = 1 - 2 * 0.5 = 0 and r[1][0] = 2 * 0.5 = 1, so the x axis lands on y.
Rotation3 ToRotation3(Quaternion q) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
             {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
             {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

// Quaternion of the rotation whose columns are the images of the x, y and z axes.
Quaternion FromAxes(Vector3 right, Vector3 up, Vector3 forward) {
    const float m00 = right.x, m10 = right.y, m20 = right.z;
    const float m01 = up.x, m11 = up.y, m21 = up.z;
    const float m02 = forward.x, m12 = forward.y, m22 = forward.z;
    const float trace = m00 + m11 + m22;
    // Divide by the largest of the four components to stay well conditioned.
    if (trace > 0.0f) {
        // For a rotation matrix trace + 1 equals 4w², so s is 4w and each difference of mirrored
        // entries, such as m21 - m12 = 4xw, divides down to one component. Identity gives trace 3,
        // s = 4 and w = 1.
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        return {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    }
    if (m00 > m11 && m00 > m22) {
        // The same idea with x as the divisor: 1 + m00 - m11 - m22 equals 4x². A half turn about x
        // has diagonal (1, -1, -1), trace -1 and w = 0, so dividing by w would fail; here s = 4
        // and x = 1.
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        return {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    }
    if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        return {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    }
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    return {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
}

// Degrees from radians, wrapped into [0, 360).
float WrapDegrees(double radians) {
    // fmod keeps the sign of its input, so -90 stays -90 and needs the added turn to become 270.
    double degrees = std::fmod(radians * (180.0 / 3.14159265358979323846), 360.0);
    if (degrees < 0.0) degrees += 360.0;
    const float result = static_cast<float>(degrees);
    // A tiny negative angle plus 360 can round up to exactly 360 as a float, which would fall
    // outside the half-open range.
    return result >= 360.0f ? 0.0f : result;
}

// Leaves t as given, so callers must limit it: below 0 or above 1 the result runs past an end of
// the arc.
Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float cosTheta = Quaternion::Dot(a, b);
    if (cosTheta < 0.0f) {  // q and -q are the same rotation; take the shorter arc
        b = {-b.x, -b.y, -b.z, -b.w};
        cosTheta = -cosTheta;
    }
    float wa = 1.0f - t, wb = t;
    // The cutoff is about 1.8 degrees between the quaternions, or 3.6 degrees of rotation. It also
    // keeps sinTheta away from zero and keeps acos from seeing a dot product that rounding pushed
    // above 1.
    if (cosTheta < 0.9995f) {  // otherwise the arc is so short that a straight line is exact enough
        const float theta = std::acos(cosTheta);
        const float sinTheta = std::sin(theta);
        wa = std::sin(wa * theta) / sinTheta;
        wb = std::sin(wb * theta) / sinTheta;
    }
    return Quaternion{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w}
        .Normalized();
}

}  // namespace

Quaternion Quaternion::Euler(float xDegrees, float yDegrees, float zDegrees) {
    const float hx = xDegrees * Mathf::Deg2Rad * 0.5f;
    const float hy = yDegrees * Mathf::Deg2Rad * 0.5f;
    const float hz = zDegrees * Mathf::Deg2Rad * 0.5f;
    const Quaternion qx{std::sin(hx), 0, 0, std::cos(hx)};
    const Quaternion qy{0, std::sin(hy), 0, std::cos(hy)};
    const Quaternion qz{0, 0, std::sin(hz), std::cos(hz)};
    // Read right to left when applied to a vector: z turns first, then x, then y. EulerAngles
    // assumes this same order, so the two must change together.
    return qy * qx * qz;
}

Vector3 Quaternion::EulerAngles() const {
    // R = Ry * Rx * Rz gives r[1][2] = -sin x, (r[0][2], r[2][2]) = cos x * (sin y, cos y) and
    // (r[1][0], r[1][1]) = cos x * (sin z, cos z).
    const Rotation3 m = ToRotation3(Normalized());
    const auto& r = m.r;
    // Never negative, so x comes out between -90 and 90 degrees before wrapping. Angles beyond
    // that return as an equivalent triple: Euler(100, 0, 0) reads back as (80, 180, 180).
    const double cosX = std::hypot(r[0][2], r[2][2]);
    const double x = std::atan2(-r[1][2], cosX);
    // At the poles y and z turn about the same axis: with z = 0, y comes from the first column.
    const bool pole = cosX < 1e-5;
    const double y = pole ? std::atan2(-r[2][0], r[0][0]) : std::atan2(r[0][2], r[2][2]);
    // z from Rz = Rx^T * Ry^T * R using the full-size entries, so the three angles reproduce the
    // rotation even where cos x is small.
    const double sx = std::sin(x), cx = std::cos(x), sy = std::sin(y), cy = std::cos(y);
    const double z =
        std::atan2(cx * r[1][0] + sx * (sy * r[0][0] + cy * r[2][0]), cy * r[0][0] - sy * r[2][0]);
    return {WrapDegrees(x), WrapDegrees(y), WrapDegrees(z)};
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    const float length = axis.Magnitude();
    if (length < 1e-12f) return Identity();
    const float half = degrees * Mathf::Deg2Rad * 0.5f;
    // Dividing by the length here normalizes the axis and scales it by the half-angle sine in one
    // step, so callers may pass an axis of another length.
    const Vector3 u = axis * (std::sin(half) / length);
    return {u.x, u.y, u.z, std::cos(half)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards) {
    const Vector3 f = forward.Normalized();
    if (f == Vector3::Zero()) return Identity();
    const Vector3 right = Vector3::Cross(upwards, f).Normalized();
    // With upwards zero or parallel to forward there is no sideways direction to build from, so
    // the shortest turn onto f is used and upwards has no say in the roll.
    if (right == Vector3::Zero()) return FromToRotation(Vector3::Forward(), f);
    // Crossing again gives an up vector perpendicular to both others, so upwards only has to lean
    // the right way, not be at right angles to forward.
    return FromAxes(right, Vector3::Cross(f, right), f).Normalized();
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    const Vector3 a = from.Normalized(), b = to.Normalized();
    if (a == Vector3::Zero() || b == Vector3::Zero()) return Identity();
    const float d = Vector3::Dot(a, b);
    // Near -1 both the cross product and 1 + d shrink towards zero, leaving the general formula
    // below nothing reliable to normalize.
    if (d < -1.0f + 1e-6f) {
        // Opposite directions: half a turn about any axis perpendicular to `from`.
        Vector3 axis = Vector3::Cross(Vector3::Right(), a);
        // The first cross product vanishes when a lies along the x axis itself; up is then certain
        // to be perpendicular enough.
        if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::Up(), a);
        axis = axis.Normalized();
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    const Vector3 c = Vector3::Cross(a, b);
    // The cross product has length sin θ and 1 + d is 1 + cos θ, which normalize to the sine and
    // cosine of θ/2 without any trigonometry. At 90 degrees both are 1, giving 0.7071 each, as a
    // half angle of 45 degrees needs.
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    t = Mathf::Clamp01(t);
    // Flipping the weight's sign is the same as negating b, which takes the shorter arc. The
    // straight mix is then normalized, so turning speed varies slightly over t, unlike Slerp.
    const float sb = Dot(a, b) < 0.0f ? -t : t;
    const float sa = 1.0f - t;
    return Quaternion{sa * a.x + sb * b.x, sa * a.y + sb * b.y, sa * a.z + sb * b.z, sa * a.w + sb * b.w}
        .Normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    // Also keeps the division below from dividing by zero.
    if (angle == 0.0f) return to;
    // The cap prevents overshoot: 90 degrees apart with a step of 30 gives t = 1/3, while a step
    // of 120 gives 1 and lands on the target. A negative step is not capped and turns away from
    // it.
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
    const Rotation3 r = ToRotation3(rotation.Normalized());
    const float s[3] = {scale.x, scale.y, scale.z};
    Matrix4x4 out;
    // Scaling whole columns applies the scale along the object's own axes, before the rotation.
    // The first three entries of the bottom row are not written, so this relies on a new Matrix4x4
    // starting as zeros.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) out(row, col) = static_cast<float>(r.r[row][col]) * s[col];
    out(0, 3) = position.x;
    out(1, 3) = position.y;
    out(2, 3) = position.z;
    out(3, 3) = 1.0f;
    return out;
}

Matrix4x4 Matrix4x4::Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
    const float f = 1.0f / std::tan(fovYDegrees * Mathf::Deg2Rad * 0.5f);
    Matrix4x4 out;
    out(0, 0) = f / aspect;
    out(1, 1) = f;
    // Depth maps zNear to -1 and zFar to 1 after the divide by w. With planes 1 and 3 this entry
    // is 2 and the next is -3, so z = 1 gives -1 / 1 and z = 3 gives 3 / 3.
    out(2, 2) = (zFar + zNear) / (zFar - zNear);
    out(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    // Copies z into w, so the view looks along positive z and farther points shrink.
    out(3, 2) = 1.0f;
    return out;
}

Matrix4x4 Matrix4x4::Orthographic(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 out;
    // Each range maps linearly onto -1 to 1, so its two limits must differ. Left 0 and right 4
    // give scale 0.5 and offset -1, sending 0 to -1 and 4 to 1.
    out(0, 0) = 2.0f / (right - left);
    out(1, 1) = 2.0f / (top - bottom);
    out(2, 2) = 2.0f / (zFar - zNear);
    out(0, 3) = -(right + left) / (right - left);
    out(1, 3) = -(top + bottom) / (top - bottom);
    out(2, 3) = -(zFar + zNear) / (zFar - zNear);
    out(3, 3) = 1.0f;
    return out;
}

Matrix4x4 Matrix4x4::Inverse() const {
    // Cofactor expansion through the 2x2 minors of the top and bottom row pairs, in double.
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = m[i];
    // Elements are stored column by column, so row 0, column 3 is a[12].
    auto e = [&](int row, int col) { return a[col * 4 + row]; };
    const double s0 = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1), s1 = e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2);
    const double s2 = e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3), s3 = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
    const double s4 = e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3), s5 = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
    const double c5 = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3), c4 = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
    const double c3 = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2), c2 = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
    const double c1 = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2), c0 = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
    // Each top minor is paired with the bottom minor of the two columns it leaves out, for example
    // s0 on columns 0 and 1 with c5 on 2 and 3.
    const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    Matrix4x4 out;
    // A matrix without a usable determinant yields a default-constructed one, and callers get no
    // other signal. Only an exact zero counts as singular; a tiny determinant is still inverted.
    if (det == 0.0 || !std::isfinite(det)) return out;
    const double k = 1.0 / det;
    // These are the cofactors already transposed, so dividing by the determinant is all that
    // remains.
    const double inv[4][4] = {
        {(e(1, 1) * c5 - e(1, 2) * c4 + e(1, 3) * c3), (-e(0, 1) * c5 + e(0, 2) * c4 - e(0, 3) * c3),
         (e(3, 1) * s5 - e(3, 2) * s4 + e(3, 3) * s3), (-e(2, 1) * s5 + e(2, 2) * s4 - e(2, 3) * s3)},
        {(-e(1, 0) * c5 + e(1, 2) * c2 - e(1, 3) * c1), (e(0, 0) * c5 - e(0, 2) * c2 + e(0, 3) * c1),
         (-e(3, 0) * s5 + e(3, 2) * s2 - e(3, 3) * s1), (e(2, 0) * s5 - e(2, 2) * s2 + e(2, 3) * s1)},
        {(e(1, 0) * c4 - e(1, 1) * c2 + e(1, 3) * c0), (-e(0, 0) * c4 + e(0, 1) * c2 - e(0, 3) * c0),
         (e(3, 0) * s4 - e(3, 1) * s2 + e(3, 3) * s0), (-e(2, 0) * s4 + e(2, 1) * s2 - e(2, 3) * s0)},
        {(-e(1, 0) * c3 + e(1, 1) * c1 - e(1, 2) * c0), (e(0, 0) * c3 - e(0, 1) * c1 + e(0, 2) * c0),
         (-e(3, 0) * s3 + e(3, 1) * s1 - e(3, 2) * s0), (e(2, 0) * s3 - e(2, 1) * s1 + e(2, 2) * s0)}};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) out(row, col) = static_cast<float>(inv[row][col] * k);
    return out;
}

std::ostream& operator<<(std::ostream& os, Vector2 v) {
    return os << '(' << v.x << ", " << v.y << ')';
}
std::ostream& operator<<(std::ostream& os, Vector3 v) {
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}
std::ostream& operator<<(std::ostream& os, Vector4 v) {
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ')';
}
// Prints the raw components with w last, not Euler angles.
std::ostream& operator<<(std::ostream& os, Quaternion q) {
    return os << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}
std::ostream& operator<<(std::ostream& os, Color c) {
    return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}

}  // namespace Tessel
