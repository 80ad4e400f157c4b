#pragma once
// Stand-in for the publisher's native privacy dialog, the Java class
// "com.vantorq.privacy.PrivacyPopup". It records its two static calls with their arguments:
//   ConfigureTosAndPrivacyPolicyPopup(boolean pauseTessel)
//   ShowTosAndPrivacyPolicyPopup(title, description, tosButton, ppButton, acknowledgeButton,
//                                tosUrl, ppUrl, cancelMessage)      eight strings
// and, once the dialog is closed, sends the native message NativePopupClosed to the engine object
// "core_default_pp_tos_view", as the real plug-in does. Without a user, a shown dialog closes
// after a delay of real time from the device profile:
//   "plugins": { "privacyPopup": { "closeAfterSeconds": 1.0 } }   (default 1; null: never closes)
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Lifetime.h"
#include "engine/Task.h"
#include "platform/DeviceProfile.h"
#include "platform/bridge/JavaImpl.h"
#include "platform/bridge/RecordingJavaClass.h"

namespace Platform {

struct PrivacyPopupSettings {
    std::optional<double> closeAfterSeconds = 1.0;  // empty: the dialog never closes by itself

    // Reads plugins.privacyPopup of `profile`; throws ProfileError naming the field when it is malformed.
    static PrivacyPopupSettings FromProfile(const DeviceProfile& profile);
};

class PrivacyPopupStandIn : public JavaClassImpl {
public:
    static constexpr const char* JavaClassName = "com.vantorq.privacy.PrivacyPopup";
    static constexpr const char* ReceiverObjectName = "core_default_pp_tos_view";
    static constexpr const char* ClosedMethodName = "NativePopupClosed";

    explicit PrivacyPopupStandIn(PrivacyPopupSettings settings = {});

    // Both static methods; the arguments are checked as the Java signatures would (JavaException).
    JavaValue CallStatic(std::string_view method, const JavaArgs& args) override;

    std::vector<JavaCallRecord> Records() const { return records_; }
    bool IsOpen() const { return open_; }
    // Closes the dialog as the user would: sends NativePopupClosed(`message`). Nothing when closed.
    void Close(const std::string& message = "closed");

private:
    // Closes the showing of `showing` after `seconds` of real time, unless it ended before.
    Tessel::Task<> CloseLater(double seconds, Tessel::LifetimeToken showing);

    PrivacyPopupSettings settings_;
    std::vector<JavaCallRecord> records_;
    bool open_ = false;
    // One per showing: ends when the dialog closes, when it is shown again and with the stand-in,
    // so that a delayed close only ever closes its own showing.
    Tessel::Lifetime showing_;
};

// Registers a stand-in configured from `profile` in the Java class registry and returns it.
std::shared_ptr<PrivacyPopupStandIn> RegisterPrivacyPopupStandIn(const DeviceProfile& profile);

}  // namespace Platform
