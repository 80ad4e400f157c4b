#pragma once
// The frame loop's reference: plain heap objects with a virtual Update and nothing else. They are
// made in a file of their own, so that the loop calling them cannot see which Update it calls and
// has to call it through the object's table, as the frame loop calls a component's.

#include <memory>

namespace PlainObjects {

struct Behaviour {
    virtual ~Behaviour() = default;
    virtual void Update() = 0;
};

// An object whose Update does as little as the benchmark's idle component does.
std::unique_ptr<Behaviour> MakeIdle();

}  // namespace PlainObjects
