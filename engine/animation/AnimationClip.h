#pragma once
// A clip that keys transforms over time. Each track moves one transform's local position or local
// rotation (Euler degrees) through its keys, easing in and out between neighbouring keys (smooth
// step); before the first key a track holds the first value, after the last the last one. A looping
// clip wraps its time at its length. Sampling writes the pose and keeps nothing of it (only a cache of
// conversions): the same clip may drive several states. Main thread only.

#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace Tessel {

enum class AnimatedProperty { LocalPosition, LocalEulerAngles };

struct Keyframe {
    float time;  // seconds from the clip's start
    Vector3 value;
};

class AnimationClip {
public:
    explicit AnimationClip(std::string name, bool loop = false) : name_(std::move(name)), loop_(loop) {}

    // Adds a track; its keys must be in time order (std::invalid_argument naming the clip otherwise).
    AnimationClip& Key(Transform& target, AnimatedProperty property, std::vector<Keyframe> keys);

    const std::string& name() const { return name_; }
    bool loop() const { return loop_; }
    float length() const { return length_; }  // the last key's time over all tracks

    // Writes the pose at clip time `time`. With `weight` below 1 the pose is blended from what each
    // target shows now (rotations along the shorter arc), for cross-fades.
    void Sample(float time, float weight = 1) const;

    // The value of one track at `time`; the track index is the order of Key calls.
    Vector3 Evaluate(std::size_t track, float time) const;

private:
    struct Track {
        Ref<Transform> target;
        AnimatedProperty property;
        std::vector<Keyframe> keys;
        // The rotation of the last Euler value sampled: a joint that holds still between two keys
        // costs no trigonometry. Only a cache: the pose written is the same without it.
        mutable Vector3 convertedValue;
        mutable Quaternion converted;
        mutable bool convertedKnown = false;
        const Quaternion& RotationOf(Vector3 eulerDegrees) const;
    };

    std::string name_;
    bool loop_;
    float length_ = 0;
    std::vector<Track> tracks_;
};

}  // namespace Tessel
