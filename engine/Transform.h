#pragma once
// Position, rotation and scale of an object, local to its parent, with world-space accessors.
// Rotations are quaternions; Euler angles in degrees are read and written in the engine's order
// (z, then x, then y). World values are computed from the parent chain when first asked for after
// a change and kept until this transform or one above it changes (main thread only, as the rest
// of the scene).

#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"

namespace Tessel {

class Transform final : public Component {
public:
    Transform() : Component(false) {}

    // Setting the value a transform already holds changes nothing: the world poses below it stay.
    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) { Set(localPosition_, p); }
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) { Set(localRotation_, q.Normalized()); }
    Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) { Set(localRotation_, Quaternion::Euler(degrees)); }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) { Set(localScale_, s); }

    Vector3 position() const;
    void SetPosition(Vector3 world);
    Quaternion rotation() const { return World().rotation; }
    void SetRotation(Quaternion world);
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    Vector3 lossyScale() const { return World().scale; }

    Vector3 forward() const { return rotation() * Vector3::Forward(); }
    Vector3 right() const { return rotation() * Vector3::Right(); }
    Vector3 up() const { return rotation() * Vector3::Up(); }

    Matrix4x4 localToWorldMatrix() const { return World().matrix; }
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }
    Vector3 TransformPoint(Vector3 local) const { return localToWorldMatrix().MultiplyPoint3x4(local); }
    Vector3 InverseTransformPoint(Vector3 world) const {
        return worldToLocalMatrix().MultiplyPoint3x4(world);
    }
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(rotation()) * world; }

    void Translate(Vector3 delta) { SetPosition(position() + delta); }
    // Rotates by Euler degrees about the object's own axes.
    void Rotate(Vector3 eulerDegrees) { SetLocalRotation(localRotation_ * Quaternion::Euler(eulerDegrees)); }
    void RotateAround(Vector3 point, Vector3 axis, float degrees);
    void LookAt(Vector3 worldTarget, Vector3 worldUp = Vector3::Up());

    Transform* parent() const;
    // Moves the object under `parent` (null: the scene root). With `worldPositionStays` the world
    // pose is kept, otherwise the local values are.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform& GetChild(int index) const;
    Transform* Find(std::string_view childName) const;  // direct children only, by name
    // Moves up by one each time a world pose that was computed is dropped because this transform
    // or one above it changed: a value derived from the world pose stays right while it stands.
    std::uint32_t worldPoseChanges() const { return worldPoseChanges_; }

private:
    struct WorldPose {
        Matrix4x4 matrix;
        Quaternion rotation;
        Vector3 scale;
    };
    const WorldPose& World() const {
        if (!worldKnown_) ComputeWorld();
        return world_;
    }
    void ComputeWorld() const;
    // Forgets the world pose of this transform and of every one below it. A transform whose pose is
    // known has its parent's known too, so one not known has none known below it.
    void Moved() {
        if (worldKnown_) ForgetWorld();
    }
    template <class T>
    void Set(T& local, T value) {
        if (SameBits(local, value)) return;
        local = value;
        Moved();
    }
    void ForgetWorld();

    Vector3 localPosition_;
    Quaternion localRotation_ = Quaternion::Identity();
    Vector3 localScale_ = Vector3::One();
    mutable WorldPose world_;
    mutable bool worldKnown_ = false;
    std::uint32_t worldPoseChanges_ = 0;
};

}  // namespace Tessel
