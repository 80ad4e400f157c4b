#include "platform/AdOverlay.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <utility>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/assets/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIRect.h"

namespace Platform {

namespace {

using Tessel::Color;
using Tessel::GameObject;
using Tessel::Image;
using Tessel::Text;
using Tessel::UIRect;
using Tessel::Vector2;

// Laid out on a portrait phone screen, scaled to whatever the window is.
constexpr Vector2 kReferenceScreen{1080, 1920};
// Above every canvas of the game.
constexpr int kSortingOrder = 10000;
constexpr float kCloseSize = 120, kMargin = 36;
// Banner creatives are 320 x 50 (or 728 x 90); the strip takes their shape, at most this tall.
constexpr float kBannerAspect = 50.0f / 320.0f, kMaxBannerHeight = 220;

// A rect at its anchors, which `pivot` of it sits on.
GameObject& Child(const char* name, Tessel::Transform& parent, Vector2 anchorMin, Vector2 anchorMax,
                  Vector2 pivot = {0.5f, 0.5f}) {
    GameObject& object = GameObject::Create(name, &parent);
    auto& rect = object.AddComponent<UIRect>();
    rect.SetAnchorMin(anchorMin);
    rect.SetAnchorMax(anchorMax);
    rect.SetPivot(pivot);
    rect.SetSizeDelta({0, 0});
    rect.SetAnchoredPosition({0, 0});
    return object;
}

GameObject& Stretched(const char* name, Tessel::Transform& parent) {
    return Child(name, parent, {0, 0}, {1, 1});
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
    return box.x * aspect <= box.y ? Vector2{box.x, box.x * aspect} : Vector2{box.y / aspect, box.y};
}

float AspectOf(const Tessel::Texture2D& picture) {
    return static_cast<float>(picture.height()) / static_cast<float>(std::max(1, picture.width()));
}

}  // namespace

AdCreative AdCreative::FromFile(const std::filesystem::path& file, std::string title) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    return {Tessel::Texture2D::LoadImage(bytes), std::move(title)};
}

AdOverlay& AdOverlay::Create(Tessel::Engine& engine) {
    GameObject& object = GameObject::Create("AdOverlay");
    Tessel::DontDestroyOnLoad(object);
    object.AddComponent<UIRect>();
    auto& canvas = object.AddComponent<Tessel::Canvas>();
    canvas.SetSortingOrder(kSortingOrder);
    canvas.SetReferenceResolution(kReferenceScreen);
    canvas.SetScreenMatchMode(Tessel::ScreenMatchMode::Expand);
    auto& overlay = object.AddComponent<AdOverlay>();
    engine.SetInputSource(std::make_shared<AdOverlayInput>(engine.GetInputSource(), overlay));
    return overlay;
}

void AdOverlay::Awake() {
    Build();
}

void AdOverlay::Build() {
    Tessel::Transform& root = gameObject().transform();
    canvasRect_ = gameObject().GetComponent<UIRect>();

    // The banner first: a full-screen ad covers it.
    GameObject& banner = Child("AdBanner", root, {0, 0}, {1, 0}, {0.5f, 0});
    banner.AddComponent<Image>().SetColor({0.05f, 0.05f, 0.08f, 1});
    GameObject& bannerPicture = Child("AdBannerPicture", banner.transform(), {0.5f, 0.5f}, {0.5f, 0.5f});
    bannerPicture_ = bannerPicture.AddComponent<Image>();
    GameObject& bannerCard = Stretched("AdBannerCard", banner.transform());
    bannerCard_ = bannerCard.AddComponent<Image>();
    bannerCard_->SetColor({0.16f, 0.38f, 0.72f, 1});
    bannerTitle_ = Label(Stretched("AdBannerTitle", bannerCard.transform()), 48);
    banner_ = banner;
    banner.SetActive(false);

    GameObject& panel = Stretched("AdFullScreen", root);
    panel.AddComponent<Image>().SetColor({0, 0, 0, 0.85f});  // the game shows through, dimmed
    GameObject& picture = Child("AdPicture", panel.transform(), {0.5f, 0.5f}, {0.5f, 0.5f});
    picture_ = picture.AddComponent<Image>();
    GameObject& card = Child("AdCard", panel.transform(), {0.5f, 0.5f}, {0.5f, 0.5f});
    card_ = card.AddComponent<Image>();
    card_->SetColor({0.16f, 0.38f, 0.72f, 1});
    card_->SetCornerRadius(48);
    title_ = Label(Stretched("AdCardTitle", card.transform()), 72);

    GameObject& countdown = Child("AdCountdown", panel.transform(), {0, 1}, {0, 1}, {0, 1});
    auto* countdownRect = countdown.GetComponent<UIRect>();
    countdownRect->SetSizeDelta({600, kCloseSize});
    countdownRect->SetAnchoredPosition({kMargin, -kMargin});
    countdown_ = Label(countdown, 54, Tessel::TextAlignment::Left);

    GameObject& close = Child("AdClose", panel.transform(), {1, 1}, {1, 1}, {1, 1});
    auto* closeRect = close.GetComponent<UIRect>();
    closeRect->SetSizeDelta({kCloseSize, kCloseSize});
    closeRect->SetAnchoredPosition({-kMargin, -kMargin});
    auto& closeDisc = close.AddComponent<Image>();
    closeDisc.SetColor({0.92f, 0.92f, 0.92f, 1});
    closeDisc.SetCornerRadius(kCloseSize / 2);
    Text& cross = Label(Stretched("AdCloseCross", close.transform()), 80);
    cross.SetText("X");
    cross.SetColor({0.1f, 0.1f, 0.1f, 1});
    cross.SetEffect(Tessel::TextEffect::None);
    closeButton_ = close;

    panel_ = panel;
    panel.SetActive(false);
}

void AdOverlay::ShowCreative(const AdCreative& creative, Image& picture, Image& card, Text& title) {
    picture.SetTexture(creative.picture);
    picture.gameObject().SetActive(creative.picture != nullptr);
    card.gameObject().SetActive(creative.picture == nullptr);
    title.SetText(creative.title);
}

AdOverlay::Showing AdOverlay::ShowFullScreen(FullScreenAd ad) {
    if (fullScreen_) return 0;
    ShowCreative(ad.creative, *picture_, *card_, *title_);
    const double remaining = ad.countdownSeconds.value_or(0);
    fullScreen_ = Shown{std::move(ad), ++lastShowing_, remaining};
    panel_->SetActive(true);
    Layout();
    return lastShowing_;
}

void AdOverlay::CloseFullScreen(Showing showing) {
    if (!fullScreen_ || fullScreen_->showing != showing) return;
    fullScreen_.reset();
    panel_->SetActive(false);
    picture_->SetTexture(nullptr);
}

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
    return bannerShowing_ = ++lastShowing_;
}

void AdOverlay::HideBanner(Showing showing) {
    if (showing != bannerShowing_) return;
    bannerShowing_ = 0;
    banner_->SetActive(false);
    bannerPicture_->SetTexture(nullptr);
    onBannerClick_ = nullptr;
}

bool AdOverlay::BannerShown() const {
    return banner_ && banner_->activeSelf();
}

bool AdOverlay::CloseButtonShown() const {
    return FullScreenShown() && closeButton_->activeSelf();
}

Tessel::Rect AdOverlay::CloseButtonRect() const {
    return closeButton_->GetComponent<UIRect>()->screenRect();
}

Tessel::Rect AdOverlay::CreativeRect() const {
    const Image& shown = picture_->gameObject().activeSelf() ? *picture_ : *card_;
    return shown.gameObject().GetComponent<UIRect>()->screenRect();
}

Tessel::Rect AdOverlay::BannerRect() const {
    return banner_->GetComponent<UIRect>()->screenRect();
}

void AdOverlay::Layout() {
    const Vector2 screen = canvasRect_->size();
    if (BannerShown()) {
        const float height = std::min(screen.x * kBannerAspect, kMaxBannerHeight);
        banner_->GetComponent<UIRect>()->SetSizeDelta({0, height});
        if (const auto& picture = bannerPicture_->texture())
            bannerPicture_->gameObject().GetComponent<UIRect>()->SetSizeDelta(
                Fit(AspectOf(*picture), {screen.x, height}));
    }
    if (!fullScreen_) return;
    // The creative keeps clear of the close button's row at the top.
    const Vector2 box{screen.x * 0.92f, (screen.y - 2 * (kCloseSize + 2 * kMargin)) * 0.95f};
    if (const auto& picture = picture_->texture())
        picture_->gameObject().GetComponent<UIRect>()->SetSizeDelta(Fit(AspectOf(*picture), box));
    card_->gameObject().GetComponent<UIRect>()->SetSizeDelta(Fit(0.75f, {box.x * 0.85f, box.y}));

    const Shown& shown = *fullScreen_;
    const bool counting = shown.ad.countdownSeconds && shown.remaining > 0;
    countdown_->gameObject().SetActive(counting);
    if (counting)
        countdown_->SetText(shown.ad.countdownLabel + " " +
                            std::to_string(static_cast<int>(std::ceil(shown.remaining))));
    closeButton_->SetActive(!counting || shown.ad.closableDuringCountdown);
}

void AdOverlay::Update() {
    if (fullScreen_) fullScreen_->remaining -= Tessel::Time::unscaledDeltaTime();
    Layout();
}

bool AdOverlay::TakeInput(const Tessel::InputState& input) {
    const bool fullScreenUp = FullScreenShown();
    if (input.pointerPressed()) {
        const Vector2 at = input.pointerPosition();
        if (fullScreenUp) {
            pointerTaken_ = true;
            if (CloseButtonShown() && CloseButtonRect().Contains(at))
                Close();
            else if (fullScreen_->ad.onClick)
                fullScreen_->ad.onClick();
        } else if (BannerShown() && BannerRect().Contains(at)) {
            pointerTaken_ = true;
            if (onBannerClick_) onBannerClick_();
        }
    }
    const bool take = fullScreenUp || pointerTaken_;
    if (!input.pointerHeld()) pointerTaken_ = false;  // released: later presses are judged afresh
    return take;
}

void AdOverlayInput::Poll(Tessel::InputState& state) {
    window_.BeginFrame();
    if (inner_) inner_->Poll(window_);
    AdOverlay* overlay = overlay_.Get();
    state = overlay && overlay->TakeInput(window_) ? Tessel::InputState{} : window_;
}

}  // namespace Platform
