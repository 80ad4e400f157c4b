#include "testing/Harness.h"

#include <algorithm>
#include <iomanip>

#include "engine/web/WebClient.h"
#include "platform/AnalyticsStandIn.h"
#include "platform/DesktopJavaClasses.h"
#include "platform/DeviceProfile.h"
#include "platform/DeviceUtilsStandIn.h"
#include "platform/PrivacyPopupStandIn.h"
#include "platform/RemoteConfigStandIn.h"

namespace Testing {

Harness::Harness() {
    // This must precede the engine, because the reset throws while one is running.
    ResetStaticState();
    Tessel::EngineOptions options = Tessel::Testing::OptionsIn(folder_);
    engine_ = std::make_unique<Tessel::Engine>(options);
    const auto profile = Platform::DeviceProfile::Load(Platform::DeviceProfile::DefaultPath());
    Platform::DeviceProfile::SetCurrent(profile);
    Platform::RegisterDesktopJavaClasses(profile);
    Platform::RegisterRemoteConfigStandIn(profile, engine_->Options().contentPath);
    Platform::RegisterAnalyticsStandIns(profile, engine_->Options().persistentDataPath);
    Platform::RegisterDeviceUtilsStandIn(profile);
    Platform::RegisterPrivacyPopupStandIn(profile);
    core_ = std::make_unique<Holmvane::Core>(
        Holmvane::CoreOptions{.configFolder = engine_->Options().contentPath / "config"});
    backend_ =
        std::make_unique<Backend::Server>(Backend::ServerOptions{.dataDir = folder_.path() / "backend"});
    backend_->Start();
}

Harness::~Harness() {
    core_.reset();
    engine_.reset();  // cancels the HTTP client's transfers before the backend goes
    backend_.reset();
    // The reset comes last for the same reason: thrown from a destructor, its exception would end
    // the test program.
    ResetStaticState();
}

bool Harness::StepUntilDone(const std::function<bool()>& done, int maxFrames, double wallSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(wallSeconds));
    for (int frame = 0; frame < maxFrames; ++frame) {
        // Checked before stepping, so a condition that already holds costs no frame.
        if (done()) return true;
        if (Clock::now() >= deadline) {
            ADD_FAILURE() << "not done after " << std::setprecision(3) << wallSeconds << " s of real time ("
                          << frame << " frames)";
            return false;
        }
        auto* web = engine_->GetSystem<Tessel::WebClient>();
        // A slice, not the whole time left: the awaited task may hang on the clock instead, beside
        // a transfer that takes long.
        if (web && web->TransfersInFlight() > 0) {
            // The deadline can pass between the check above and this line, so the clamp turns a
            // negative rest into no wait.
            const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
            web->WaitForDelivery(std::clamp(left, 0.0, kWaitSliceSeconds));
        }
        engine_->Step(kFrameSeconds);
    }
    // The last Step of the loop may have met the condition after its final check.
    if (done()) return true;
    ADD_FAILURE() << "not done after " << maxFrames << " frames";
    return false;
}

}  // namespace Testing
