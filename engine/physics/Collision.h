#pragma once
// What a body learns when it starts touching another: raised by Rigidbody::OnCollisionEnter once per
// new contact pair, after the physics step in which the two first touched. The pointers stay valid
// while the handler runs (destruction is deferred to the end of the frame).

namespace Tessel {

class Collider;
class GameObject;
class Rigidbody;

struct Collision {
    GameObject* gameObject;  // the other object
    Collider* collider;      // the other object's collider
    Rigidbody* rigidbody;    // the other object's body; null for a static collider
    float relativeSpeed;     // how fast the two closed in on each other just before they touched, m/s
};

}  // namespace Tessel
