// The embedded square playing the promoted applications' real videos (the file area's creatives)
// on the engine's video player: the next video at each end, the loop and hide rules, clicks by
// the configured behaviour, a show from another thread, and its refusals.

#include "framework/crosspromo/EmbeddedSquare.h"

#include <thread>

#include "engine/GameObject.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/video/VideoPlayer.h"
#include "framework/core/Exceptions.h"
#include "framework/core/ThreadUtility.h"
#include "framework/crosspromo/WebViewAd.h"
#include "framework/crosspromo/tests/CrossPromoTestSupport.h"

namespace Holmvane::CrossPromo::Testing {
namespace {

using Tessel::LogType;
using Accepts = RecordingTarget<5, true>;

// The order matters: the squares are delivered in it, and the tests expect skyhop first, then
// tilerush, then orbitfarm.
const std::vector<std::string> kApps = {"skyhop", "tilerush", "orbitfarm"};

class EmbeddedSquares : public CrossPromoFixture {
protected:
    // Starts the service with the click behaviour and delivers one square per promoted app.
    void StartWith(EmbeddedSquareBehaviourOnClick behaviour = EmbeddedSquareBehaviourOnClick::ShowNextVideo) {
        // The behaviour goes through the configuration node as a number, so the tests also cover
        // the reading of that setting.
        nlohmann::json node = TestNode();
        node["embeddedSquareConfiguration"]["behaviourOnClick"] = static_cast<int>(behaviour);
        Start(node, [](TypeRegistry& types) {
            types.Register<Accepts, IImpressionTarget, IClickTarget>("Tests.Accepts");
        });
        std::vector<WaterfallEntry> entries;
        for (const std::string& app : kApps) {
            // Entry serves placeholder bytes under the video's name, and the next line overwrites
            // them with the real video. The other way round, the player would be given a file it
            // cannot play. No host page is served, since the square plays its video itself.
            entries.push_back(Entry(app, "default", false));
            Serve(app + ".mp4", ReadContentFile("cdn/crosspromo/" + app + "/video.mp4"));
        }
        Deliver(AdUnit::EmbeddedSquare, entries);
    }
    // Takes the next square, counts its events and shows it. The handlers are attached before Show
    // so that an event raised during the call is counted too.
    std::shared_ptr<EmbeddedSquare> ShowSquare() {
        auto square = Core::GetService<CrossPromoService>()->GetAd<EmbeddedSquare>();
        EXPECT_NE(square, nullptr);
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded above and a null pointer is returned.
        if (!square) return nullptr;
        square->Shown += [this] { ++shown_; };
        square->Hidden += [this] { ++hidden_; };
        square->Show(texture_, &host_, [this](EmbeddedSquare&) { ++elementsHidden_; });
        StepUntilDownloaded();  // the impression moved the queue on: the next video is fetched
        return square;
    }
    // The promoted app whose video the square plays.
    static std::string Playing(const EmbeddedSquare& square) {
        return square.CurrentlyDisplayedAdInfo().promotedAppId;
    }
    // Steps 60 Hz frames for `seconds` of the engine clock.
    void Play(double seconds) { harness_->Engine().StepSeconds(seconds, ::Testing::Harness::kFrameSeconds); }
    // Picks the impressions out of the journal and keeps what follows the last space: "accepts5
    // impression skyhop" gives "skyhop". Clicks and initialisation lines are passed over.
    std::vector<std::string> Impressions() const {
        std::vector<std::string> impressions;
        for (const std::string& line : TargetJournal())
            if (line.find(" impression ") != std::string::npos)
                impressions.push_back(line.substr(line.rfind(' ') + 1));
        return impressions;
    }

    std::shared_ptr<Tessel::RenderTexture> texture_ = std::make_shared<Tessel::RenderTexture>(64, 64);
    Tessel::GameObject& host_ = Tessel::GameObject::Create("square host");
    int shown_ = 0, hidden_ = 0, elementsHidden_ = 0;
};

TEST_F(EmbeddedSquares, PlayThePlacementsNextReadyVideoAtTheEndOfEach) {
    StartWith();
    auto square = ShowSquare();
    ASSERT_NE(square->VideoPlayer(), nullptr);
    Tessel::VideoPlayer& player = *square->VideoPlayer();
    EXPECT_EQ(host_.GetComponent<Tessel::VideoPlayer>(), &player);
    EXPECT_EQ(player.url(), square->AssetUrl());
    EXPECT_EQ(player.targetTexture(), texture_);
    EXPECT_FALSE(player.isLooping());
    ASSERT_TRUE(player.isPlaying());
    ASSERT_GT(player.frameCount(), 1);
    EXPECT_EQ(log_.Count(LogType::Info, "[CP] Show embedded square with promoted app id skyhop."), 1);

    // Just before the end the first video still plays, on its last frame; at the end the next.
    Play(player.length() - player.time() - 2 * ::Testing::Harness::kFrameSeconds);
    EXPECT_EQ(Playing(*square), "skyhop");
    EXPECT_EQ(player.frame(), player.frameCount() - 1);
    Play(4 * ::Testing::Harness::kFrameSeconds);
    EXPECT_EQ(Playing(*square), "tilerush");
    EXPECT_EQ(player.url(), square->AssetUrl());
    // Moving on changes the player's address and keeps the component, so a reference taken at the
    // start remains usable through all three videos.
    EXPECT_EQ(square->VideoPlayer(), &player);  // the same player, playing on
    EXPECT_TRUE(player.isPlaying());
    StepUntilDownloaded();
    Play(player.length() - player.time() + 2 * ::Testing::Harness::kFrameSeconds);
    EXPECT_EQ(Playing(*square), "orbitfarm");
    StepUntilDownloaded();
    EXPECT_EQ(Impressions(), (std::vector<std::string>{"skyhop", "tilerush", "orbitfarm"}));
    // Shown is raised once for every video, not once for the square, and moving on does not count
    // as hiding.
    EXPECT_EQ(shown_, 3);
    EXPECT_EQ(hidden_, 0);
}

// The first two fields are the square's settings, the last two what must follow from them once the
// video ends.
struct EndRule {
    bool autoDisplayNextCreation;
    bool loopCreationInManualMode;
    bool loops;
    bool hides;
};
void PrintTo(const EndRule& rule, std::ostream* out) {
    *out << (rule.loops ? "loops" : "hides");
}

class EmbeddedSquareEndRules : public EmbeddedSquares, public ::testing::WithParamInterface<EndRule> {};

TEST_P(EmbeddedSquareEndRules, LoopOrHideWhenNotAdvancingOnTheirOwn) {
    StartWith();
    auto square = Core::GetService<CrossPromoService>()->GetAd<EmbeddedSquare>();
    // Both settings are made before Show, because the player's looping is checked as soon as Show
    // returns.
    square->SetAutoDisplayNextCreation(GetParam().autoDisplayNextCreation);
    square->SetLoopCreationInManualMode(GetParam().loopCreationInManualMode);
    square->Hidden += [this] { ++hidden_; };
    // Holds the address the hide handler receives, to show that it is called with this very
    // square, or is not called at all when the video loops.
    EmbeddedSquare* hiddenElement = nullptr;
    square->Show(texture_, &host_, [&](EmbeddedSquare& which) { hiddenElement = &which; });
    Tessel::VideoPlayer* player = square->VideoPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->isLooping(), GetParam().loops);

    // After two and a half lengths a looping video is in the middle of its third pass, and one
    // that does not loop has long ended. In neither case may the square have gone on to tilerush.
    Play(2.5 * player->length());
    EXPECT_EQ(Playing(*square), "skyhop");
    EXPECT_EQ(hidden_, GetParam().hides ? 1 : 0);
    EXPECT_EQ(square->IsDestroyed(), GetParam().hides);
    EXPECT_EQ(hiddenElement, GetParam().hides ? square.get() : nullptr);
    if (GetParam().hides) {
        // The square lets go of its player at once, while the component stays on the host until
        // the frame is over. That is why one frame is stepped before the host is checked.
        EXPECT_EQ(square->VideoPlayer(), nullptr);
        StepFrames(1);  // the player goes at the end of the frame
        EXPECT_EQ(host_.GetComponent<Tessel::VideoPlayer>(), nullptr);
    } else {
        EXPECT_TRUE(square->VideoPlayer()->isPlaying());
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, EmbeddedSquareEndRules,
                         ::testing::Values(EndRule{false, true, true, false},
                                           EndRule{false, false, false, true}));

TEST_F(EmbeddedSquares, AClickShowsTheNextVideoAndIgnoresClicksWhileOneIsHandled) {
    StartWith(EmbeddedSquareBehaviourOnClick::ShowNextVideo);
    auto square = ShowSquare();
    int clicked = 0;
    square->Clicked += [&] { ++clicked; };
    square->Click();
    // The click stays open until its target has answered, although the square has already moved on
    // to the next video.
    EXPECT_TRUE(square->IsClickRunning());
    square->Click();  // the first click's target answers on a later frame
    EXPECT_EQ(clicked, 1);
    // Had the second click been taken, orbitfarm would be playing by now.
    EXPECT_EQ(Playing(*square), "tilerush");
    StepFrames(2);
    EXPECT_FALSE(square->IsClickRunning());
    // The target is told of skyhop, the video that was on screen when the click came, and not of
    // tilerush, which replaced it during the same call.
    EXPECT_EQ(std::count(TargetJournal().begin(), TargetJournal().end(), "accepts5 click skyhop"), 1);

    // With no ready video left for the placement, the square hides.
    TestWaterfallSource::current->Deliver(AdUnit::EmbeddedSquare, {});
    // The first click is finished by now, so this one is accepted and clicked reaches 2.
    square->Click();
    EXPECT_EQ(clicked, 2);
    EXPECT_TRUE(square->IsDestroyed());
    EXPECT_EQ(hidden_, 1);
    EXPECT_EQ(elementsHidden_, 1);
}

// One configured behaviour with the app reported after a click and whether the square goes away.
struct ClickRule {
    EmbeddedSquareBehaviourOnClick behaviour;
    const char* playingAfter;
    bool hides;
};
void PrintTo(const ClickRule& rule, std::ostream* out) {
    *out << "behaviour " << static_cast<int>(rule.behaviour);
}

class EmbeddedSquareClickRules : public EmbeddedSquares, public ::testing::WithParamInterface<ClickRule> {};

TEST_P(EmbeddedSquareClickRules, FollowTheConfiguredBehaviour) {
    StartWith(GetParam().behaviour);
    auto square = ShowSquare();
    square->Click();
    // No frame is stepped after the click, so the behaviour has to take effect within the call,
    // without waiting for the click target's answer. A hidden square still reports the app it
    // played last.
    EXPECT_EQ(Playing(*square), GetParam().playingAfter);
    EXPECT_EQ(square->IsDestroyed(), GetParam().hides);
    EXPECT_EQ(hidden_, GetParam().hides ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Behaviours, EmbeddedSquareClickRules,
    ::testing::Values(ClickRule{EmbeddedSquareBehaviourOnClick::DoNothing, "skyhop", false},
                      ClickRule{EmbeddedSquareBehaviourOnClick::Hide, "skyhop", true},
                      ClickRule{EmbeddedSquareBehaviourOnClick::ShowNextVideo, "tilerush", false}));

TEST_F(EmbeddedSquares, AShowFromAnotherThreadIsCheckedAndPlayedOnTheMainThread) {
    StartWith();
    auto square = Core::GetService<CrossPromoService>()->GetAd<EmbeddedSquare>();
    bool shownOnMainThread = false;
    square->Shown += [&] { shownOnMainThread = Utility::ThreadUtility::IsMainThread(); };
    std::thread worker([&] { square->Show(texture_, &host_, [](EmbeddedSquare&) {}); });
    // Once joined, Show has returned on the worker, yet no player exists: the work waits for the
    // main thread's next frame. The flag is written during that frame on the main thread, so it
    // needs no lock.
    worker.join();
    EXPECT_EQ(square->VideoPlayer(), nullptr);
    StepFrames(1);
    ASSERT_NE(square->VideoPlayer(), nullptr);
    EXPECT_TRUE(shownOnMainThread);
    EXPECT_TRUE(square->VideoPlayer()->isPlaying());
}

TEST_F(EmbeddedSquares, RefuseAShowWithoutItsArgumentsAndOnceHidden) {
    StartWith();
    auto square = Core::GetService<CrossPromoService>()->GetAd<EmbeddedSquare>();
    // Each call lacks something different: the first everything, the others the handler, the host
    // and the texture in turn. Every refusal is logged rather than thrown, and the three named
    // parameters must each appear once.
    square->Show();
    square->Show(texture_, &host_, nullptr);
    square->Show(texture_, nullptr, [](EmbeddedSquare&) {});
    square->Show(nullptr, &host_, [](EmbeddedSquare&) {});
    for (const char* name : {"hideElementDisplayingAdHandler", "host", "targetTexture"})
        EXPECT_EQ(log_.Count(LogType::Error, std::string("(Parameter '") + name + "')"), 1) << name;
    EXPECT_EQ(log_.Count(LogType::Error, "needs the texture to draw into"), 1);
    EXPECT_EQ(square->VideoPlayer(), nullptr);
    EXPECT_EQ(shown_, 0);

    int failed = 0;
    // Attached only now, so the refusals above are not in the count. The two failures expected are
    // Show and Next, both called after Hide.
    square->ShowFailed += [&] { ++failed; };
    // Hiding is final even for a square that was never shown: with complete arguments, Show is
    // still refused afterwards.
    square->Hide();
    square->Show(texture_, &host_, [](EmbeddedSquare&) {});
    square->Next();
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(log_.Count(LogType::Error, WebViewAd::kDisposedMessage), 2);
    EXPECT_EQ(square->VideoPlayer(), nullptr);
}

}  // namespace
}  // namespace Holmvane::CrossPromo::Testing
