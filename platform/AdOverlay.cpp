/*
 * Draws ads over the game and decides which input belongs to them. Create sets up a lasting canvas
 * with the overlay and its input filter, and Build makes every piece once, hidden. Showing an ad
 * then only fills the pieces through ShowCreative, switches them on and calls Layout, which Update
 * repeats each frame while the countdown runs. The filter hands each frame's input to TakeInput,
 * which may run an ad's callbacks or close it. fullScreen_ holds the one full-screen ad, and both
 * kinds of ad draw their numbers from the same counter, so a number is never shared between them.
 */
#include "platform/AdOverlay.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/assets/Texture2D.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIRect.h"
#include "engine/video/VideoPlayer.h"

namespace Platform {

namespace {

using Tessel::Color;
using Tessel::GameObject;
using Tessel::Image;
using Tessel::RawImage;
using Tessel::Text;
using Tessel::UIRect;
using Tessel::Vector2;

// Laid out on a portrait phone screen, scaled to whatever the window is.
constexpr Vector2 kReferenceScreen{1080, 1920};
// Above every canvas of the game.
constexpr int kSortingOrder = 10000;
// In units of the reference screen, not window pixels. Layout uses both again to keep the creative
// out of the button's row.
constexpr float kCloseSize = 120, kMargin = 36;
// Banner creatives are 320 x 50 (or 728 x 90); the strip takes their shape, at most this tall.
constexpr float kBannerAspect = 50.0f / 320.0f, kMaxBannerHeight = 220;

// Where a rect of the overlay sits from its anchors. The engine keeps a rect's transform when its
// parent is resized, so Layout puts each one back after setting the sizes, parents first.
using Placed = std::pair<Tessel::Ref<UIRect>, Vector2>;  // the rect, its anchored position

// A rect at its anchors, which `pivot` of it sits on, `position` away.
GameObject& Child(std::vector<Placed>& placed, const char* name, Tessel::Transform& parent, Vector2 anchorMin,
                  Vector2 anchorMax, Vector2 pivot = {0.5f, 0.5f}, Vector2 position = {0, 0}) {
    GameObject& object = GameObject::Create(name, &parent);
    auto& rect = object.AddComponent<UIRect>();
    rect.SetAnchorMin(anchorMin);
    rect.SetAnchorMax(anchorMax);
    rect.SetPivot(pivot);
    // With spread anchors this fills the parent's span between them; with both anchors on one
    // point the rect has no size until the caller or Layout gives it one.
    rect.SetSizeDelta({0, 0});
    rect.SetAnchoredPosition(position);
    // Added as it is created, and a parent must exist before its child, which gives the
    // parents-first order Layout needs.
    placed.emplace_back(rect, position);
    return object;
}

GameObject& Stretched(std::vector<Placed>& placed, const char* name, Tessel::Transform& parent) {
    return Child(placed, name, parent, {0, 0}, {1, 1});
}

Text& Label(GameObject& object, float size, Tessel::TextAlignment alignment = Tessel::TextAlignment::Center) {
    auto& text = object.AddComponent<Text>();
    text.SetFontSize(size);
    text.SetAlignment(alignment);
    text.SetEffect(Tessel::TextEffect::Shadow);
    return text;
}

// The largest size of `aspect` (height / width) inside `box`.
Vector2 Fit(float aspect, Vector2 box) {
    // An aspect of 0.75 in a box of 1000 x 900 is bound by the width and gives 1000 x 750; in 1000
    // x 600 it is bound by the height and gives 800 x 600.
    return box.x * aspect <= box.y ? Vector2{box.x, box.x * aspect} : Vector2{box.y / aspect, box.y};
}

// The width counts as at least 1, so an empty texture does not divide by zero.
float AspectOf(const Tessel::RenderTexture& picture) {
    return static_cast<float>(picture.height()) / static_cast<float>(std::max(1, picture.width()));
}

// Takes the picture down, ending its video if it plays one.
void ClearPicture(RawImage& picture) {
    if (auto* player = picture.gameObject().GetComponent<Tessel::VideoPlayer>()) {
        player->Stop();
        Tessel::Destroy(*player);
    }
    picture.SetTexture(nullptr);
}

// The overlay's place in front of the engine's input.
class AdOverlayInput final : public Tessel::InputFilter {
public:
    // The engine shares ownership of the filter, which can therefore outlive the overlay. Through
    // the Ref each answer then becomes "nothing taken", and input reaches the game again.
    explicit AdOverlayInput(Tessel::Ref<AdOverlay> overlay) : overlay_(overlay) {}
    bool Take(const Tessel::InputState& input) override {
        AdOverlay* overlay = overlay_.Get();
        return overlay && overlay->TakeInput(input);
    }
    bool TakesAllInput() const override {
        const AdOverlay* overlay = overlay_.Get();
        return overlay && overlay->FullScreenShown();
    }
    std::optional<Vector2> DismissPoint() const override {
        const AdOverlay* overlay = overlay_.Get();
        return overlay ? overlay->CloseWhenDue() : std::nullopt;
    }

private:
    Tessel::Ref<AdOverlay> overlay_;
};

}  // namespace

AdCreative AdCreative::FromFile(const std::filesystem::path& file, std::string title) {
    AdCreative creative{nullptr, {}, std::move(title)};
    // Only the path is kept here. Whether the video can be played is found out in ShowCreative,
    // which falls back to the card.
    if (file.extension() == ".mp4") {
        creative.video = file.string();
        return creative;
    }
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // When decoding fails, both picture and video stay empty, which is what makes ShowCreative
    // choose the card.
    if (const auto decoded = Tessel::Texture2D::LoadImage(bytes)) {
        creative.picture = std::make_shared<Tessel::RenderTexture>(decoded->width(), decoded->height());
        std::copy(decoded->Pixels().begin(), decoded->Pixels().end(),
                  creative.picture->MutablePixels().begin());
        creative.picture->MarkUpdated();
    }
    return creative;
}

AdOverlay& AdOverlay::Create(Tessel::Engine& engine) {
    GameObject& object = GameObject::Create("AdOverlay");
    // Keeps the overlay, and an ad that is up, through the game's scene changes.
    Tessel::DontDestroyOnLoad(object);
    // Build looks this rect up on the same object, so it has to be there before the AdOverlay
    // component is added.
    object.AddComponent<UIRect>();
    auto& canvas = object.AddComponent<Tessel::Canvas>();
    canvas.SetSortingOrder(kSortingOrder);
    canvas.SetReferenceResolution(kReferenceScreen);
    canvas.SetScreenMatchMode(Tessel::ScreenMatchMode::Expand);
    auto& overlay = object.AddComponent<AdOverlay>();
    engine.AddInputFilter(std::make_shared<AdOverlayInput>(overlay));
    return overlay;
}

void AdOverlay::Awake() {
    Build();
}

void AdOverlay::Build() {
    Tessel::Transform& root = gameObject().transform();
    canvasRect_ = gameObject().GetComponent<UIRect>();

    // The banner first: a full-screen ad covers it.
    GameObject& banner = Child(placed_, "AdBanner", root, {0, 0}, {1, 0}, {0.5f, 0});
    banner.AddComponent<Image>().SetColor({0.05f, 0.05f, 0.08f, 1});
    // Picture and card share the strip and ShowCreative switches on one of them. The picture has
    // no size yet, since that depends on the texture shown.
    GameObject& bannerPicture =
        Child(placed_, "AdBannerPicture", banner.transform(), {0.5f, 0.5f}, {0.5f, 0.5f});
    bannerPicture_ = bannerPicture.AddComponent<RawImage>();
    GameObject& bannerCard = Stretched(placed_, "AdBannerCard", banner.transform());
    bannerCard_ = bannerCard.AddComponent<Image>();
    bannerCard_->SetColor({0.16f, 0.38f, 0.72f, 1});
    bannerTitle_ = Label(Stretched(placed_, "AdBannerTitle", bannerCard.transform()), 48);
    banner_ = banner;
    banner.SetActive(false);

    GameObject& panel = Stretched(placed_, "AdFullScreen", root);
    panel.AddComponent<Image>().SetColor({0, 0, 0, 0.85f});  // the game shows through, dimmed
    // Picture and card are centred and get their sizes in Layout; the countdown and close button
    // come after them, to lie on top.
    GameObject& picture = Child(placed_, "AdPicture", panel.transform(), {0.5f, 0.5f}, {0.5f, 0.5f});
    picture_ = picture.AddComponent<RawImage>();
    GameObject& card = Child(placed_, "AdCard", panel.transform(), {0.5f, 0.5f}, {0.5f, 0.5f});
    card_ = card.AddComponent<Image>();
    card_->SetColor({0.16f, 0.38f, 0.72f, 1});
    card_->SetCornerRadius(48);
    title_ = Label(Stretched(placed_, "AdCardTitle", card.transform()), 72);

    GameObject& countdown =
        Child(placed_, "AdCountdown", panel.transform(), {0, 1}, {0, 1}, {0, 1}, {kMargin, -kMargin});
    countdown.GetComponent<UIRect>()->SetSizeDelta({600, kCloseSize});
    countdown_ = Label(countdown, 54, Tessel::TextAlignment::Left);

    // Anchor and pivot are both the top right corner, so the negative offsets move the button
    // inwards by the margin.
    GameObject& close =
        Child(placed_, "AdClose", panel.transform(), {1, 1}, {1, 1}, {1, 1}, {-kMargin, -kMargin});
    close.GetComponent<UIRect>()->SetSizeDelta({kCloseSize, kCloseSize});
    auto& closeDisc = close.AddComponent<Image>();
    closeDisc.SetColor({0.92f, 0.92f, 0.92f, 1});
    // A radius of half the side turns the square into a disc.
    closeDisc.SetCornerRadius(kCloseSize / 2);
    Text& cross = Label(Stretched(placed_, "AdCloseCross", close.transform()), 80);
    cross.SetText("X");
    cross.SetColor({0.1f, 0.1f, 0.1f, 1});
    cross.SetEffect(Tessel::TextEffect::None);
    closeButton_ = close;

    panel_ = panel;
    panel.SetActive(false);
}

void AdOverlay::ShowCreative(const AdCreative& creative, RawImage& picture, Image& card, Text& title) {
    GameObject& object = picture.gameObject();
    // Removes the last showing's player first, so a new video never ends up beside an old one on
    // the same object.
    ClearPicture(picture);
    std::shared_ptr<Tessel::RenderTexture> shown = creative.picture;
    // A decoded picture wins over a video when a creative has both.
    if (!shown && !creative.video.empty()) {
        auto& player = object.AddComponent<Tessel::VideoPlayer>();
        player.SetLooping(true);
        player.SetUrl(creative.video);  // reports a file it cannot play itself, and shows nothing
        // Asked right after the address is set. A player that is not ready goes away again and
        // `shown` stays null, which brings up the card.
        if (player.isPrepared())
            shown = player.targetTexture();
        else
            Tessel::Destroy(player);
    }
    picture.SetTexture(shown);
    // Picture and card are always switched as opposites, and CreativeRect relies on that to find
    // the one on screen.
    object.SetActive(shown != nullptr);
    card.gameObject().SetActive(shown == nullptr);
    title.SetText(creative.title);
}

AdOverlay::Showing AdOverlay::ShowFullScreen(FullScreenAd ad) {
    // Comes before anything is touched, so a refused ad leaves the one on screen as it was.
    if (fullScreen_) return 0;
    ShowCreative(ad.creative, *picture_, *card_, *title_);
    // Read before `ad` is moved from. Without a countdown it starts at 0, which Close and
    // CloseWhenDue take as run out.
    const double remaining = ad.countdownSeconds.value_or(0);
    fullScreen_ = Shown{std::move(ad), ++lastShowing_, remaining};
    panel_->SetActive(true);
    // Sizes, countdown text and close button are set at once, rather than showing the last ad's
    // until the next Update.
    Layout();
    return lastShowing_;
}

void AdOverlay::CloseFullScreen(Showing showing) {
    // A number from an earlier showing does nothing: the owner of showing 3 cannot take down
    // showing 4.
    if (!fullScreen_ || fullScreen_->showing != showing) return;
    fullScreen_.reset();
    panel_->SetActive(false);
    ClearPicture(*picture_);
}

// Needs a full-screen ad to be up. The callback and the countdown's result are taken out first,
// because closing destroys them. The callback runs last, when the place is free, so it can put up
// the next ad. With a 3 s countdown closed after 1 s it receives false.
void AdOverlay::Close() {
    auto onClose = std::move(fullScreen_->ad.onClose);
    const bool countdownDone = fullScreen_->remaining <= 0;
    CloseFullScreen(fullScreen_->showing);
    if (onClose) onClose(countdownDone);
}

AdOverlay::Showing AdOverlay::ShowBanner(AdCreative creative, std::function<void()> onClick) {
    ShowCreative(creative, *bannerPicture_, *bannerCard_, *bannerTitle_);
    onBannerClick_ = std::move(onClick);
    banner_->SetActive(true);
    Layout();
    // The new number replaces the old one, so a late HideBanner from the replaced banner's owner
    // is ignored.
    return bannerShowing_ = ++lastShowing_;
}

void AdOverlay::HideBanner(Showing showing) {
    if (showing != bannerShowing_) return;
    bannerShowing_ = 0;
    banner_->SetActive(false);
    ClearPicture(*bannerPicture_);
    onBannerClick_ = nullptr;
}

bool AdOverlay::BannerShown() const {
    return banner_ && banner_->activeSelf();
}

// The button keeps its own active flag when only the panel is hidden, so the flag alone would
// still say yes after an ad has closed.
bool AdOverlay::CloseButtonShown() const {
    return FullScreenShown() && closeButton_->activeSelf();
}

std::optional<Vector2> AdOverlay::CloseWhenDue() const {
    // A button that may be pressed during the countdown is shown earlier, but no point is given
    // until the time has run out.
    if (!CloseButtonShown() || fullScreen_->remaining > 0) return std::nullopt;
    return CloseButtonRect().center();
}

Tessel::Rect AdOverlay::CloseButtonRect() const {
    return closeButton_->GetComponent<UIRect>()->screenRect();
}

Tessel::Rect AdOverlay::CreativeRect() const {
    const GameObject& shown =
        picture_->gameObject().activeSelf() ? picture_->gameObject() : card_->gameObject();
    return shown.GetComponent<UIRect>()->screenRect();
}

Tessel::Rect AdOverlay::BannerRect() const {
    return banner_->GetComponent<UIRect>()->screenRect();
}

void AdOverlay::Layout() {
    const Vector2 screen = canvasRect_->size();
    if (BannerShown()) {
        // A canvas 1080 wide gives a strip 168.75 high; the cap of 220 takes over from a width of
        // 1408.
        const float height = std::min(screen.x * kBannerAspect, kMaxBannerHeight);
        banner_->GetComponent<UIRect>()->SetSizeDelta({0, height});
        if (const auto& picture = bannerPicture_->texture())
            bannerPicture_->gameObject().GetComponent<UIRect>()->SetSizeDelta(
                Fit(AspectOf(*picture), {screen.x, height}));
    }
    if (fullScreen_) {
        // The creative keeps clear of the close button's row at the top.
        const Vector2 box{screen.x * 0.92f, (screen.y - 2 * (kCloseSize + 2 * kMargin)) * 0.95f};
        // A 1080 x 1920 canvas leaves a box of 993.6 x 1459.2. The button's row of 192 is taken
        // off twice because the creative is centred, so clearing the top takes as much from the
        // bottom.
        if (const auto& picture = picture_->texture())
            picture_->gameObject().GetComponent<UIRect>()->SetSizeDelta(Fit(AspectOf(*picture), box));
        card_->gameObject().GetComponent<UIRect>()->SetSizeDelta(Fit(0.75f, {box.x * 0.85f, box.y}));

        const Shown& shown = *fullScreen_;
        const bool counting = shown.ad.countdownSeconds && shown.remaining > 0;
        countdown_->gameObject().SetActive(counting);
        // Rounded up, so 2.1 s left reads 3 and the last part of a second reads 1; the label goes
        // before a 0 could show.
        if (counting)
            countdown_->SetText(shown.ad.countdownLabel + " " +
                                std::to_string(static_cast<int>(std::ceil(shown.remaining))));
        closeButton_->SetActive(!counting || shown.ad.closableDuringCountdown);
    }
    for (const auto& [rect, position] : placed_) rect->SetAnchoredPosition(position);
}

void AdOverlay::Update() {
    // Unscaled time keeps the countdown going while the game is paused or slowed. The value runs
    // on below 0, so the checks compare with 0 by order, not equality.
    if (fullScreen_) fullScreen_->remaining -= Tessel::Time::unscaledDeltaTime();
    Layout();
}

bool AdOverlay::TakeInput(const Tessel::InputState& input) {
    // Remembered before the press is handled, because Close may end the ad and the game must still
    // not see the press that closed it.
    const bool fullScreenUp = FullScreenShown();
    if (input.pointerPressed()) {
        const Vector2 at = input.pointerPosition();
        if (fullScreenUp) {
            pointerTaken_ = true;
            // Where the button is hidden, a press on its place counts as a press on the ad.
            if (CloseButtonShown() && CloseButtonRect().Contains(at))
                Close();
            else if (fullScreen_->ad.onClick)
                fullScreen_->ad.onClick();
        } else if (BannerShown() && BannerRect().Contains(at)) {
            pointerTaken_ = true;
            if (onBannerClick_) onBannerClick_();
        }
    }
    // Worked out before the flag is cleared, so the frame of the release is withheld too: a press
    // taken in frame 10 and let go in frame 13 stays hidden through 13, and frame 14 reaches the
    // game.
    const bool take = fullScreenUp || pointerTaken_;
    if (!input.pointerHeld()) pointerTaken_ = false;  // released: later presses are judged afresh
    return take;
}

}  // namespace Platform
