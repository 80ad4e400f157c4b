#pragma once
// The advertising-identifier request of the engine: asks the operating system for the advertising
// identifier and whether tracking with it is allowed. The answer arrives later, on the main
// thread. The desktop build answers from the device profile; tests install a double.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/DeviceProfile.h"

namespace Platform {

// (advertising identifier, tracking enabled, error text)
using AdvertisingIdentifierCallback =
    std::function<void(const std::string& advertisingId, bool trackingEnabled, const std::string& error)>;

class AdvertisingIdentifierSource {
public:
    virtual ~AdvertisingIdentifierSource() = default;
    // False when the platform cannot answer; then `callback` is never called.
    virtual bool Request(AdvertisingIdentifierCallback callback) = 0;
};

class AdvertisingIdentifier {
public:
    // Starts a request through the installed source (one answering from DeviceProfile::Current()
    // when none was installed). Main thread only.
    static bool RequestAdvertisingIdentifierAsync(AdvertisingIdentifierCallback callback);
    // Installs `source` (null restores the default); returns the one installed before.
    static std::shared_ptr<AdvertisingIdentifierSource> SetSource(
        std::shared_ptr<AdvertisingIdentifierSource> source);
};

// Answers from a device profile: unsupported when `identifierRequestSupported` is false, else once
// after `identifierAnswerDelaySeconds` of real time with the identifier and `trackingAllowed`.
class ProfileAdvertisingIdentifierSource : public AdvertisingIdentifierSource {
public:
    explicit ProfileAdvertisingIdentifierSource(DeviceProfile profile) : profile_(std::move(profile)) {}
    bool Request(AdvertisingIdentifierCallback callback) override;

private:
    DeviceProfile profile_;
};

// Test double: keeps the callback of every request; the test answers when it likes, as often as
// it likes (a platform that answers twice, or never).
class RecordingAdvertisingIdentifierSource : public AdvertisingIdentifierSource {
public:
    bool supported = true;

    bool Request(AdvertisingIdentifierCallback callback) override;
    int RequestCount() const { return static_cast<int>(callbacks_.size()); }
    // Calls the callback of the latest request. Requires at least one request.
    void Answer(bool trackingEnabled,
                const std::string& advertisingId = "00000000-0000-0000-0000-000000000000",
                const std::string& error = {});

private:
    std::vector<AdvertisingIdentifierCallback> callbacks_;
};

// Installs a source for its lifetime, then restores the one before. For tests.
class ScopedAdvertisingIdentifierSource {
public:
    explicit ScopedAdvertisingIdentifierSource(std::shared_ptr<AdvertisingIdentifierSource> source)
        : previous_(AdvertisingIdentifier::SetSource(std::move(source))) {}
    ~ScopedAdvertisingIdentifierSource() { AdvertisingIdentifier::SetSource(std::move(previous_)); }
    ScopedAdvertisingIdentifierSource(const ScopedAdvertisingIdentifierSource&) = delete;
    ScopedAdvertisingIdentifierSource& operator=(const ScopedAdvertisingIdentifierSource&) = delete;

private:
    std::shared_ptr<AdvertisingIdentifierSource> previous_;
};

}  // namespace Platform
