/*
 * Routes a request for the advertising identifier to a replaceable source held in one process-wide
 * slot. While the slot is empty, a temporary source is built from the current device profile for
 * that request alone. The recording source keeps callbacks until a test calls Answer, and
 * SetSource hands back the former source so that it can be reinstalled.
 */
#include "platform/AdvertisingIdentifier.h"

#include <stdexcept>
#include <utility>

#include "engine/Task.h"

namespace Platform {

namespace {
std::shared_ptr<AdvertisingIdentifierSource>& InstalledSource() {
    static std::shared_ptr<AdvertisingIdentifierSource> source;
    return source;
}
}  // namespace

bool AdvertisingIdentifier::RequestAdvertisingIdentifierAsync(AdvertisingIdentifierCallback callback) {
    auto source = InstalledSource();
    if (!source) source = std::make_shared<ProfileAdvertisingIdentifierSource>(DeviceProfile::Current());
    return source->Request(std::move(callback));
}

std::shared_ptr<AdvertisingIdentifierSource> AdvertisingIdentifier::SetSource(
    std::shared_ptr<AdvertisingIdentifierSource> source) {
    return std::exchange(InstalledSource(), std::move(source));
}

// The delayed answer captures copies of the identifier and the tracking flag, not `this`: the
// default source is destroyed as soon as RequestAdvertisingIdentifierAsync returns, before the
// answer is due.
bool ProfileAdvertisingIdentifierSource::Request(AdvertisingIdentifierCallback callback) {
    if (!profile_.identifierRequestSupported) return false;
    // The answer always comes later than the request, as it does on the phone.
    Tessel::Task<>::Later(profile_.identifierAnswerDelaySeconds, Tessel::Clock::Realtime)
        .Then([callback = std::move(callback), id = profile_.advertisingIdentifier,
               tracking = profile_.trackingAllowed](const Tessel::Task<>&) { callback(id, tracking, {}); });
    return true;
}

bool RecordingAdvertisingIdentifierSource::Request(AdvertisingIdentifierCallback callback) {
    if (!supported) return false;
    callbacks_.push_back(std::move(callback));
    return true;
}

void RecordingAdvertisingIdentifierSource::Answer(bool trackingEnabled, const std::string& advertisingId,
                                                  const std::string& error) {
    if (callbacks_.empty()) throw std::logic_error("Answer called before any advertising-identifier request");
    // The callback stays in the list, so a second Answer reaches it again.
    callbacks_.back()(advertisingId, trackingEnabled, error);
}

}  // namespace Platform
