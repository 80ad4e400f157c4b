// The click targets and the impression target against the development backend, and the filter over
// the device profile's installed packages.

#include <gtest/gtest.h>

#include "engine/DebugLog.h"
#include "framework/crosspromo/ClickTargets.h"
#include "framework/crosspromo/DefaultImpressionTarget.h"
#include "framework/crosspromo/LocalAdFilter.h"
#include "platform/DesktopJavaClasses.h"
#include "platform/UrlOpener.h"
#include "testing/Harness.h"

namespace Holmvane::CrossPromo {
namespace {

using Tessel::LogType;

constexpr const char* kStorePage = "https://play.google.com/store/apps/details?id=com.promoted.game&hl=en";

class Targets : public ::testing::Test {
protected:
    std::string Url(const std::string& path) { return harness_.Backend().Url(path); }
    // Steps the harness until the task ends and returns its result. A task that never completes
    // fails the expectation and counts as false, without its result being read.
    bool Run(Tessel::Task<bool> task) {
        EXPECT_TRUE(harness_.StepUntil(task));
        return task.IsCompleted() && task.Result();
    }
    DisplayedAdInfo Clicked(const std::string& path) {
        // An empty path stands for an ad with no click address, so it must not be turned into the
        // backend's base address.
        return {.clickTrackingUrl = path.empty() ? "" : Url(path)};
    }

    Testing::Harness harness_;
    Tessel::DebugLogCapture log_;
};

struct RedirectCase {
    const char* name;
    int status;
    std::string location;  // for 3xx answers; "{backend}" stands for the backend's base address
    bool accepted;
    std::string opened;  // "click": the click address itself; "" with nothing opened
};

class RedirectTable : public Targets, public ::testing::WithParamInterface<RedirectCase> {};

// Only a 302 has its location examined. The 301 row also points at the store page, yet the click
// address itself is opened, as it is for a 200.
TEST_P(RedirectTable, FollowsOnly302AndOpensWhereItLeads) {
    const RedirectCase& c = GetParam();
    std::string location = c.location;
    if (location.starts_with("{backend}")) location.replace(0, 9, harness_.Backend().BaseUrl());
    // The fixture's harness keeps the route after this body has returned, so the handler holds its
    // own copies instead of references to locals.
    harness_.Backend().Route("GET", "/click", [c, location](const Backend::Request&) {
        if (c.status >= 300 && c.status < 400) return Backend::Response::Redirect(location, c.status);
        return Backend::Response::Text("click body {0}", c.status);
    });
    harness_.Backend().Route("GET", "/landing",
                             [](const auto&) { return Backend::Response::Text("landing"); });
    RedirectAndOpenStoreClickTarget target;
    // Needed before the first click: a target that has not been initialised refuses without
    // sending a request.
    target.Initialize();
    EXPECT_EQ(Run(target.ExecuteClick(AdUnit::Interstitial, Clicked("/click"))), c.accepted);
    const std::string expected = c.opened == "click"     ? Url("/click")
                                 : c.opened == "landing" ? Url("/landing")
                                                         : c.opened;
    EXPECT_EQ(Platform::UrlOpener::Journal(),
              expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
    // One request on each row, the 500 included, so a failed answer is not tried again. The store
    // page is handed to the opener, not fetched.
    EXPECT_EQ(harness_.Backend().RequestsTo("/click").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Answers, RedirectTable,
                         ::testing::Values(RedirectCase{"FoundToTheStore", 302, kStorePage, true,
                                                        "market://details?id=com.promoted.game&hl=en"},
                                           RedirectCase{"FoundElsewhere", 302,
                                                        "https://example.invalid/landing", false, ""},
                                           RedirectCase{"RelativeLocation", 302, "/elsewhere", false, ""},
                                           RedirectCase{"MovedPermanently", 301, kStorePage, true, "click"},
                                           RedirectCase{"Ok", 200, "", true, "click"},
                                           RedirectCase{"ServerError", 500, "", false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Targets, RedirectChainIsFollowedByHandAndALoopIsCapped) {
    // The hops are full addresses because the target refuses a relative location, as the table
    // above shows.
    harness_.Backend().Route("GET", "/hop1",
                             [&](const auto&) { return Backend::Response::Redirect(Url("/hop2")); });
    harness_.Backend().Route("GET", "/hop2",
                             [](const auto&) { return Backend::Response::Redirect(kStorePage); });
    harness_.Backend().Route("GET", "/loop",
                             [&](const auto&) { return Backend::Response::Redirect(Url("/loop")); });
    RedirectAndOpenStoreClickTarget target;
    // The click address is good, so the refusal comes from the missing Initialize alone; the empty
    // request log shows it happens before anything is sent.
    EXPECT_FALSE(Run(target.ExecuteClick(AdUnit::Banner, Clicked("/hop1"))));  // not initialised
    EXPECT_TRUE(harness_.Backend().RequestsTo("/hop1").empty());
    target.Initialize();

    EXPECT_TRUE(Run(target.ExecuteClick(AdUnit::Banner, Clicked("/hop1"))));
    EXPECT_EQ(Platform::UrlOpener::Journal(),
              std::vector<std::string>{"market://details?id=com.promoted.game&hl=en"});

    // /loop redirects to itself, so each hop costs one request. The target gives up after
    // kMaximumRequests of them and the click fails.
    EXPECT_FALSE(Run(target.ExecuteClick(AdUnit::Banner, Clicked("/loop"))));
    EXPECT_EQ(harness_.Backend().RequestsTo("/loop").size(),
              static_cast<std::size_t>(RedirectAndOpenStoreClickTarget::kMaximumRequests));
    // The journal is not cleared between clicks, so the single entry is the store page from the
    // chain and the loop has added nothing.
    EXPECT_EQ(Platform::UrlOpener::Journal().size(), 1u);
}

TEST_F(Targets, AnUnreachableClickAddressFallsToTheDefaultTargetAndNoAddressToNeither) {
    harness_.Backend().SetRefusing(true);
    RedirectAndOpenStoreClickTarget redirect;
    DefaultClickTarget fallback;
    redirect.Initialize();
    // This target has to read the backend's answer before it can open anything, so a refused
    // connection fails the click.
    EXPECT_FALSE(Run(redirect.ExecuteClick(AdUnit::Rewarded, Clicked("/click"))));
    // The default target opens the click address as it stands, so it succeeds while the backend
    // refuses, and it needs no Initialize call.
    EXPECT_TRUE(Run(fallback.ExecuteClick(AdUnit::Rewarded, Clicked("/click"))));
    EXPECT_EQ(Platform::UrlOpener::Journal(), std::vector<std::string>{Url("/click")});

    EXPECT_FALSE(Run(redirect.ExecuteClick(AdUnit::Rewarded, Clicked(""))));
    EXPECT_FALSE(Run(fallback.ExecuteClick(AdUnit::Rewarded, Clicked(""))));
    EXPECT_EQ(Platform::UrlOpener::Journal().size(), 1u);
}

TEST_F(Targets, ImpressionIsCalledAndRetriedThreeTimesAtMost) {
    DefaultImpressionTarget target;
    harness_.Backend().Route("GET", "/seen", [](const auto&) { return Backend::Response::Text("ok"); });
    // The fault covers the first two requests and the third reaches the route, so the impression
    // succeeds on its last permitted attempt.
    harness_.Backend().SetFault("/seen", {.kind = Backend::Fault::Kind::Status, .status = 500, .times = 2});
    EXPECT_TRUE(Run(target.ExecuteImpression(AdUnit::Interstitial, {.impressionTrackingUrl = Url("/seen")})));
    EXPECT_EQ(harness_.Backend().RequestsTo("/seen").size(), 3u);
    EXPECT_EQ(log_.Count(LogType::Warning, "[cp] Can't execute impression request on attempt 2 of 3."), 1);

    // Both logs are emptied so that the counts below belong to the second impression alone.
    harness_.Backend().ClearRequestLog();
    log_.Clear();
    // With no limit on its uses the fault meets all three attempts, and the target gives up after
    // the third.
    harness_.Backend().SetFault("/seen", {.kind = Backend::Fault::Kind::Status, .status = 500});
    EXPECT_FALSE(
        Run(target.ExecuteImpression(AdUnit::Interstitial, {.impressionTrackingUrl = Url("/seen")})));
    EXPECT_EQ(harness_.Backend().RequestsTo("/seen").size(), 3u);
    // The text stops before the attempt number, so it matches the warnings of all three attempts.
    EXPECT_EQ(log_.Count(LogType::Warning, "[cp] Can't execute impression request on attempt"), 3);

    // An ad without an impression address fails, even though there was nothing to request.
    EXPECT_FALSE(Run(target.ExecuteImpression(AdUnit::Interstitial, {})));
}

// Uses no fixture, because the harness must not exist yet when the filter is first asked.
TEST(LocalAdFilter, KeepsOutInstalledApplicationsAndLetsThroughWhenThePlatformCannotAnswer) {
    LocalAdFilter filter;
    EXPECT_TRUE(filter.CanShowAd({.bundleId = "com.promoted.game"}));  // no platform classes at all

    Testing::Harness harness;
    Platform::DeviceProfile profile = Platform::DeviceProfile::Current();
    profile.installedPackages = {"com.installed.game"};
    // Changing the local profile is not enough: the classes have to be registered again with it
    // before the filter is asked.
    Platform::RegisterDesktopJavaClasses(profile);
    // The same filter object let everything through before the classes existed, so it must not
    // hold on to that first answer.
    EXPECT_FALSE(filter.CanShowAd({.bundleId = "com.installed.game"}));
    EXPECT_TRUE(filter.CanShowAd({.bundleId = "com.promoted.game"}));
    // The editor's filter does not go by installed packages: it lets through the very application
    // that was just kept out.
    EXPECT_TRUE(EditorAdFilter().CanShowAd({.bundleId = "com.installed.game"}));
}

}  // namespace
}  // namespace Holmvane::CrossPromo
