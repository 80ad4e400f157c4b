#pragma once
// The component on the proxy object "core_default_pp_tos_view" that receives the native dialog's
// NativePopupClosed message.

#include "engine/Component.h"
#include "engine/Event.h"

namespace Holmvane::Privacy {

class PrivacyPolicyViewController : public Tessel::Component {
public:
    Tessel::Event<> PopupClosed;

    void Awake() override {
        HandleMessage("NativePopupClosed", [this](const std::string& text) { NativePopupClosed(text); });
    }
    // The text is ignored: the dialog only reports that it closed.
    void NativePopupClosed(const std::string&) { PopupClosed.Raise(); }
};

}  // namespace Holmvane::Privacy
