// The advertising-identifier request answers from the device profile, later than it was asked.

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "platform/AdvertisingIdentifier.h"

namespace Platform {
namespace {

struct Answer {
    std::string id;
    bool tracking;
};

class AdvertisingIdentifierRequest : public ::testing::Test {
protected:
    Tessel::Testing::TempFolder folder_;
    Tessel::Engine engine_{Tessel::Testing::OptionsIn(folder_)};
    std::vector<Answer> answers_;
    // The callback appends to answers_ instead of overwriting, so a second answer would show up in
    // the size. It drops the third argument and holds this, so it must not run after the fixture
    // is gone.
    AdvertisingIdentifierCallback Record() {
        return [this](const std::string& id, bool tracking, const std::string&) {
            answers_.push_back({id, tracking});
        };
    }
};

TEST_F(AdvertisingIdentifierRequest, ProfileAnswersOnceAfterItsDelay) {
    DeviceProfile profile;
    profile.advertisingIdentifier = "ad-id";
    profile.trackingAllowed = false;
    profile.identifierAnswerDelaySeconds = 0.5;
    // The source answers requests only while this object lives, so it has to outlast the frames
    // stepped below.
    ScopedAdvertisingIdentifierSource scoped{std::make_shared<ProfileAdvertisingIdentifierSource>(profile)};

    EXPECT_TRUE(AdvertisingIdentifier::RequestAdvertisingIdentifierAsync(Record()));
    // Four steps of 0.1 stay short of the 0.5 delay. The two seconds that follow pass it and leave
    // room for a second answer to show itself.
    engine_.StepSeconds(0.4, 0.1);
    EXPECT_TRUE(answers_.empty());
    engine_.StepSeconds(2, 0.1);
    ASSERT_EQ(answers_.size(), 1u);
    EXPECT_EQ(answers_[0].id, "ad-id");
    EXPECT_FALSE(answers_[0].tracking);
}

TEST_F(AdvertisingIdentifierRequest, WithoutDelayTheAnswerStillComesOnALaterFrame) {
    DeviceProfile profile;
    ScopedAdvertisingIdentifierSource scoped{std::make_shared<ProfileAdvertisingIdentifierSource>(profile)};
    EXPECT_TRUE(AdvertisingIdentifier::RequestAdvertisingIdentifierAsync(Record()));
    // The callback must not run inside the request itself, even when the profile sets no delay.
    EXPECT_TRUE(answers_.empty());
    engine_.Step(0.01);
    ASSERT_EQ(answers_.size(), 1u);
    EXPECT_TRUE(answers_[0].tracking);
}

TEST_F(AdvertisingIdentifierRequest, UnsupportedProfileRefusesAndNeverAnswers) {
    DeviceProfile profile;
    profile.identifierRequestSupported = false;
    ScopedAdvertisingIdentifierSource scoped{std::make_shared<ProfileAdvertisingIdentifierSource>(profile)};
    EXPECT_FALSE(AdvertisingIdentifier::RequestAdvertisingIdentifierAsync(Record()));
    // Frames go by to show that a refused request leaves nothing pending.
    engine_.StepSeconds(1, 0.1);
    EXPECT_TRUE(answers_.empty());
}

}  // namespace
}  // namespace Platform
