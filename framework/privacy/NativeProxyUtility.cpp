/*
 * Finds the proxies' common parent by name, or creates it once and keeps it across scene loads.
 */
#include "framework/privacy/NativeProxyUtility.h"

namespace Holmvane::Privacy {

Tessel::GameObject& NativeProxyUtility::Parent() {
    if (Tessel::GameObject* parent = Tessel::GameObject::Find(ParentName)) return *parent;
    Tessel::GameObject& parent = Tessel::GameObject::Create(ParentName);
    Tessel::DontDestroyOnLoad(parent);
    return parent;
}

}  // namespace Holmvane::Privacy
