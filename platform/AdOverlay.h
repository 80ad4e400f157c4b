#pragma once
// Ads drawn over the game in a window, for the stand-ins whose real counterparts show their own
// views on the phone (the web views of house ads, the mediation plug-in's ads): one full-screen ad
// at a time, with its creative, a close button and, where the ad has one, a countdown of real
// time; and one banner strip along the bottom of the screen.
//
// It is built of the engine's UI (a canvas drawn above every other, images, labels) on an object
// of the persistent scene, so the renderer draws it like the rest of the interface. Its input comes
// first: AdOverlay::Create adds a filter in front of the engine's input source, which stays there
// whatever source is set later (an autoplayer's, say). While a full-screen
// ad is up every press and key is the ad's and the game sees none; a press on the close button
// closes the ad, a press anywhere else on it is a click-through. A press on the banner strip is
// the banner's click. A press the overlay took stays away from the game until it is released.
//
// Main thread only. Cost: a handful of UI objects; a creative's picture is decoded once per show, a
// video frame by frame while it is up (the engine's video player).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/graphics/Rect.h"

namespace Tessel {
class Image;
class RawImage;
class RenderTexture;
class Text;
class UIRect;
class VideoPlayer;
}  // namespace Tessel

namespace Platform {

// What an ad shows: a picture, a video played on a loop, or (a creative the desktop cannot decode)
// a card with a title.
struct AdCreative {
    std::shared_ptr<Tessel::RenderTexture> picture;  // null: the video, or else the card
    std::string video;                               // a video file; empty: none
    std::string title;

    // A PNG or JPEG file becomes its picture; an MP4 file the video, which shows as the card when it
    // cannot be decoded; any other file, or a picture that does not decode, the card titled `title`.
    static AdCreative FromFile(const std::filesystem::path& file, std::string title);
};

struct FullScreenAd {
    AdCreative creative;
    // Seconds of real time counted down on screen with `countdownLabel` ("Reward in" shows
    // "Reward in 3"); none: no countdown.
    std::optional<double> countdownSeconds;
    std::string countdownLabel = "Closes in";
    bool closableDuringCountdown = true;  // false: the close button appears when the countdown ends
    std::function<void()> onClick;        // a press on the ad off the close button; empty: ignored
    // The player closed the ad; whether the countdown had run out (true without a countdown).
    std::function<void(bool countdownDone)> onClose;
};

class AdOverlay final : public Tessel::Component {
public:
    // The overlay of the running engine, on a new persistent object, with its input filter in front
    // of the engine's input source. The filter reports a full-screen ad as taking every press, and
    // its close button's centre as the press that ends it once the countdown is over.
    static AdOverlay& Create(Tessel::Engine& engine);

    // A number per showing, so that an owner takes down only what it put up; 0 is none.
    using Showing = std::uint64_t;

    // Shows `ad`; 0 (and nothing changes) while another full-screen ad is up.
    Showing ShowFullScreen(FullScreenAd ad);
    // Takes `showing` down without telling its onClose, when it is still up.
    void CloseFullScreen(Showing showing);
    bool FullScreenShown() const { return fullScreen_.has_value(); }
    // Shows `creative` in the banner strip, replacing what it showed.
    Showing ShowBanner(AdCreative creative, std::function<void()> onClick);
    // Empties the strip when it still shows `showing`.
    void HideBanner(Showing showing);
    bool BannerShown() const;

    // Where the pieces are on screen (pixels, origin bottom left), for tests that press them.
    Tessel::Rect CloseButtonRect() const;
    Tessel::Rect CreativeRect() const;
    Tessel::Rect BannerRect() const;
    bool CloseButtonShown() const;
    // The close button's centre once it shows and the countdown has run out (a rewarded ad's reward
    // earned); none otherwise.
    std::optional<Tessel::Vector2> CloseWhenDue() const;

    // Called by the input filter each frame with the window's input: acts on a press meant for the
    // overlay and answers whether the game must not see this frame's input.
    bool TakeInput(const Tessel::InputState& input);

    void Awake() override;
    void Update() override;

private:
    struct Shown {
        FullScreenAd ad;
        Showing showing = 0;
        double remaining = 0;  // of the countdown
    };
    void Build();
    void Layout();
    // Shows `creative` in `picture`, or `card` with its title when it has no picture and its video
    // does not play.
    void ShowCreative(const AdCreative& creative, Tessel::RawImage& picture, Tessel::Image& card,
                      Tessel::Text& title);
    void Close();

    std::optional<Shown> fullScreen_;
    std::function<void()> onBannerClick_;
    Showing bannerShowing_ = 0, lastShowing_ = 0;
    bool pointerTaken_ = false;

    Tessel::Ref<Tessel::GameObject> panel_, banner_, closeButton_;
    Tessel::Ref<Tessel::RawImage> picture_, bannerPicture_;
    Tessel::Ref<Tessel::Image> card_, bannerCard_;
    Tessel::Ref<Tessel::Text> title_, bannerTitle_, countdown_;
    Tessel::Ref<Tessel::UIRect> canvasRect_;
    // Every rect of the overlay with where it sits from its anchors, parents first.
    std::vector<std::pair<Tessel::Ref<Tessel::UIRect>, Tessel::Vector2>> placed_;
};

}  // namespace Platform
