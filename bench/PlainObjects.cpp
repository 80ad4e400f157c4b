/*
 * Makes objects whose Update is only a compiler memory barrier, handed out as owning base
 * pointers.
 */
#include "bench/PlainObjects.h"

#include <benchmark/benchmark.h>

namespace PlainObjects {

namespace {
struct Idle final : Behaviour {
    void Update() override { benchmark::ClobberMemory(); }
};
}  // namespace

std::unique_ptr<Behaviour> MakeIdle() {
    return std::make_unique<Idle>();
}

}  // namespace PlainObjects
