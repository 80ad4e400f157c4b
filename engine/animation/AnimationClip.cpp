/*
 * Stores keyed tracks and turns a clip time into transform poses. Key checks and adds a track,
 * Evaluate finds its eased value at a time, and Sample writes that value to each track's target
 * through the local setters. Rotations pass through a one-entry cache per track.
 */
#include "engine/animation/AnimationClip.h"

#include <cmath>
#include <stdexcept>

namespace Tessel {

// All checks come before any change, so a refused track leaves the clip as it was. Evaluate relies
// on both: it reads the first and last key and searches in time order.
AnimationClip& AnimationClip::Key(Transform& target, AnimatedProperty property, std::vector<Keyframe> keys) {
    if (keys.empty()) throw std::invalid_argument("animation clip \"" + name_ + "\": a track needs a key");
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (keys[i].time < keys[i - 1].time)
            throw std::invalid_argument("animation clip \"" + name_ + "\": key " + std::to_string(i) +
                                        " comes before the one preceding it");
    length_ = std::max(length_, keys.back().time);
    tracks_.push_back({Ref<Transform>(&target), property, std::move(keys)});
    return *this;
}

Vector3 AnimationClip::Evaluate(std::size_t track, float time) const {
    const std::vector<Keyframe>& keys = tracks_.at(track).keys;
    // The second fmod brings negative times into range: -0.5 in a clip of length 2 gives 1.5. A
    // time equal to the length wraps to 0.
    if (loop_ && length_ > 0) time = std::fmod(std::fmod(time, length_) + length_, length_);
    if (time <= keys.front().time) return keys.front().value;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        // Of two keys at the same time, the earlier one is shown at that exact time and the later
        // one starts the next span.
        if (time > keys[i].time) continue;
        const Keyframe& from = keys[i - 1];
        const Keyframe& to = keys[i];
        const float span = to.time - from.time;
        const float t = span > 0 ? (time - from.time) / span : 1;
        // A quarter of the way through a span, the eased share is 0.15625.
        return Vector3::LerpUnclamped(from.value, to.value, t * t * (3 - 2 * t));
    }
    return keys.back().value;
}

const Quaternion& AnimationClip::Track::RotationOf(Vector3 eulerDegrees) const {
    if (!convertedKnown || !SameBits(convertedValue, eulerDegrees)) {
        converted = Quaternion::Euler(eulerDegrees);
        convertedValue = eulerDegrees;
        convertedKnown = true;
    }
    return converted;
}

void AnimationClip::Sample(float time, float weight) const {
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        Transform* target = tracks_[i].target.Get();
        // A track whose target no longer resolves is skipped; the others still pose.
        if (!target) continue;
        const Vector3 value = Evaluate(i, time);
        if (tracks_[i].property == AnimatedProperty::LocalPosition) {
            target->SetLocalPosition(weight >= 1 ? value
                                                 : Vector3::Lerp(target->localPosition(), value, weight));
        } else {
            const Quaternion rotation = tracks_[i].RotationOf(value);
            target->SetLocalRotation(
                weight >= 1 ? rotation : Quaternion::Slerp(target->localRotation(), rotation, weight));
        }
    }
}

}  // namespace Tessel
