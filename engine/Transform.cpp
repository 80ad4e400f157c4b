/*
 * Derives world poses from local values along the parent chain. A read computes missing ancestor
 * poses first and caches each one; a changed local value or a new parent drops the cache here and
 * below. World-space setters convert their argument into the parent's space and store it through
 * the local setters. The hierarchy is kept in the game objects, so reparenting passes ownership
 * between their lists before it restores the pose.
 */
#include "engine/Transform.h"

#include <algorithm>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/EngineInternal.h"
#include "engine/GameObject.h"

namespace Tessel {

Transform* Transform::parent() const {
    GameObject* p = gameObject().Parent();
    return p ? &p->transform() : nullptr;
}

// Asking the parent for its pose fills the caches from the top down. Scales multiply by component:
// 2 above and 3 here give 6.
void Transform::ComputeWorld() const {
    const Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    if (const Transform* p = parent()) {
        const WorldPose& above = p->World();
        world_ = {above.matrix * local, above.rotation * localRotation_,
                  Vector3::Scale(above.scale, localScale_)};
    } else {
        world_ = {local, localRotation_, localScale_};
    }
    worldKnown_ = true;
}

// Children go through Moved(), so the walk stops at a branch whose pose is already unknown.
void Transform::ForgetWorld() {
    worldKnown_ = false;
    ++worldPoseChanges_;
    for (const auto& child : gameObject().Children()) child->transform().Moved();
}

Vector3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->localToWorldMatrix().MultiplyPoint3x4(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
    const Transform* p = parent();
    SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(Quaternion world) {
    const Transform* p = parent();
    // The world rotation is parent times local, so the parent's part is taken off on the left: 120
    // degrees about y under a parent at 90 leaves 30.
    SetLocalRotation(p ? Quaternion::Inverse(p->rotation()) * world : world);
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(Vector3 worldTarget, Vector3 worldUp) {
    Vector3 direction = worldTarget - position();
    // With the target at its own position there is no direction, and the rotation stays.
    if (direction.SqrMagnitude() > 0) SetRotation(Quaternion::LookRotation(direction, worldUp));
}

int Transform::childCount() const {
    return static_cast<int>(gameObject().Children().size());
}

Transform& Transform::GetChild(int index) const {
    return gameObject().Children().at(index)->transform();
}

Transform* Transform::Find(std::string_view childName) const {
    for (const auto& child : gameObject().Children())
        if (child->name() == childName) return &child->transform();
    return nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject& self = gameObject();
    if (newParent == parent()) return;
    for (Transform* t = newParent; t; t = t->parent()) {
        if (t == this) {
            Debug::LogError("A transform can't become a child of itself or of its own children", &self);
            return;
        }
    }
    // Read before relinking, since these values depend on the old parent.
    const Vector3 worldPosition = position();
    const Quaternion worldRotation = rotation();
    const Vector3 worldScale = lossyScale();
    const bool wasActive = self.activeInHierarchy();

    auto& oldOwner = self.parent_ ? self.parent_->children_ : self.scene_->roots_;
    auto it = std::find_if(oldOwner.begin(), oldOwner.end(), [&](const auto& o) { return o.get() == &self; });
    // Taking the pointer out first keeps the object alive when its emptied slot is erased.
    std::unique_ptr<GameObject> owned = std::move(*it);
    oldOwner.erase(it);

    if (newParent) {
        GameObject& parentObject = newParent->gameObject();
        self.parent_ = &parentObject;
        if (parentObject.scene_ != self.scene_) {
            // Each object stores its own scene, so the whole subtree has to be updated.
            std::function<void(GameObject&)> move = [&](GameObject& o) {
                o.scene_ = parentObject.scene_;
                for (auto& child : o.children_) move(*child);
            };
            move(self);
        }
        parentObject.children_.push_back(std::move(owned));
    } else {
        self.parent_ = nullptr;
        self.scene_->roots_.push_back(std::move(owned));
    }
    Moved();  // now under another parent

    if (worldPositionStays) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
        const Vector3 parentScale = newParent ? newParent->lossyScale() : Vector3::One();
        // A world scale of 6 under a parent scale of 2 becomes 3 locally; a parent scale of 0
        // gives 0 instead of a division by zero.
        auto safeDivide = [](float a, float b) { return b == 0 ? 0.f : a / b; };
        SetLocalScale({safeDivide(worldScale.x, parentScale.x), safeDivide(worldScale.y, parentScale.y),
                       safeDivide(worldScale.z, parentScale.z)});
    }
    if (wasActive != self.activeInHierarchy())
        detail::EngineInternal::RefreshActivation(*Engine::Current(), self);
}

}  // namespace Tessel
