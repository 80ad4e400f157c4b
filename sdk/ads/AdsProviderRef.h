#pragma once
// The ads provider a mechanism was handed: a component implementing IAdsProvider, answered only
// while that component lives (a provider that is no component counts as none).

#include "engine/Component.h"
#include "engine/Object.h"
#include "sdk/core/IAdsProvider.h"

namespace ZK {

class AdsProviderRef {
public:
    void Set(IAdsProvider* provider) {
        provider_ = provider;
        object_ = dynamic_cast<Tessel::Component*>(provider);
    }
    IAdsProvider* Get() const { return object_ ? provider_ : nullptr; }
    IAdsProvider* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    IAdsProvider* provider_ = nullptr;
    Tessel::Ref<Tessel::Component> object_;
};

}  // namespace ZK
