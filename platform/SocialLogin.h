#pragma once
// The social-login plug-in of another firm, as the SDK uses it: initialisation with its options and
// a completion callback, the data-processing options and the advertiser-tracking switch. The desktop
// plug-in records every call, writes one debug-log line per call and completes an initialisation a
// frame later; tests install a RecordingSocialLogin and complete it when they like. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

struct SocialLoginInitOptions {
    std::string appId;
    std::optional<std::string> clientToken;
    bool cookie = true;
    bool logging = true;
    bool status = true;
    bool xfbml = false;
    bool frictionlessRequests = true;
    std::optional<std::string> authResponse;
    std::string javascriptSdkLocale = "en_US";
    bool hasHideGameCallback = false;

    friend bool operator==(const SocialLoginInitOptions&, const SocialLoginInitOptions&) = default;
};

// What a plug-in was asked, in order.
struct SocialLoginCalls {
    std::vector<SocialLoginInitOptions> inits;
    std::vector<std::vector<std::string>> dataProcessingOptions;
    std::vector<bool> advertiserTracking;
};

class SocialLoginPlugin {
public:
    virtual ~SocialLoginPlugin() = default;
    virtual bool IsInitialized() const = 0;
    // Starts the initialisation; `onInitComplete` runs on the main thread once it has finished.
    virtual void Init(const SocialLoginInitOptions& options, std::function<void()> onInitComplete) = 0;
    virtual void SetDataProcessingOptions(const std::vector<std::string>& options) = 0;
    virtual void SetAdvertiserTrackingEnabled(bool enabled) = 0;

    const SocialLoginCalls& Calls() const { return calls_; }

protected:
    SocialLoginCalls calls_;
};

class SocialLogin {
public:
    // The installed plug-in; a DesktopSocialLogin until another is installed.
    static SocialLoginPlugin& Current();
    // Installs `plugin` (null restores a fresh desktop plug-in); returns the one installed before.
    static std::shared_ptr<SocialLoginPlugin> SetPlugin(std::shared_ptr<SocialLoginPlugin> plugin);
};

// Completes each initialisation one frame after it was asked for.
class DesktopSocialLogin : public SocialLoginPlugin, public std::enable_shared_from_this<DesktopSocialLogin> {
public:
    bool IsInitialized() const override { return initialized_; }
    void Init(const SocialLoginInitOptions& options, std::function<void()> onInitComplete) override;
    void SetDataProcessingOptions(const std::vector<std::string>& options) override;
    void SetAdvertiserTrackingEnabled(bool enabled) override;

private:
    bool initialized_ = false;
};

// Test double: records the calls; an initialisation completes only through CompleteInit().
class RecordingSocialLogin : public SocialLoginPlugin {
public:
    bool IsInitialized() const override { return initialized_; }
    void Init(const SocialLoginInitOptions& options, std::function<void()> onInitComplete) override;
    void SetDataProcessingOptions(const std::vector<std::string>& options) override;
    void SetAdvertiserTrackingEnabled(bool enabled) override;
    // Marks the plug-in initialised and runs the latest completion callback. Requires an Init.
    void CompleteInit();

private:
    bool initialized_ = false;
    std::function<void()> pending_;
};

// Installs a plug-in for its lifetime, then restores the one before. For tests.
class ScopedSocialLogin {
public:
    explicit ScopedSocialLogin(std::shared_ptr<SocialLoginPlugin> plugin)
        : previous_(SocialLogin::SetPlugin(std::move(plugin))) {}
    ~ScopedSocialLogin() { SocialLogin::SetPlugin(std::move(previous_)); }
    ScopedSocialLogin(const ScopedSocialLogin&) = delete;
    ScopedSocialLogin& operator=(const ScopedSocialLogin&) = delete;

private:
    std::shared_ptr<SocialLoginPlugin> previous_;
};

}  // namespace Platform
