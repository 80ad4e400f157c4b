#include "game/Levels.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/Application.h"
#include "engine/Event.h"
#include "engine/Input.h"
#include "engine/KeyValueStore.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundSynth.h"
#include "engine/cameras/CameraBrain.h"
#include "engine/cameras/VirtualCamera.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/ShapeRenderer.h"
#include "engine/graphics/VisibilitySystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ParticleEffect.h"
#include "engine/ui/UIInputSystem.h"
#include "engine/ui/UIRect.h"
#include "game/CameraChanger.h"
#include "game/CoinsPanel.h"
#include "game/DecimalSeparator.h"
#include "game/DistanceController.h"
#include "game/DoubleCoinsOffer.h"
#include "game/EmbeddedSquareBillboard.h"
#include "game/EndScreenController.h"
#include "game/FPSCounter.h"
#include "game/GUIController.h"
#include "game/GameController.h"
#include "game/GaugeController.h"
#include "game/HandController.h"
#include "game/IDOfLayer.h"
#include "game/KeyValueKeys.h"
#include "game/QualityController.h"
#include "game/RotateMe.h"
#include "game/SoundManager.h"
#include "game/StateManager.h"
#include "game/StrengthPart.h"
#include "game/StrengthUIController.h"
#include "game/TextForVideoController.h"
#include "game/ThrowerFigure.h"
#include "game/ThrowingController.h"
#include "game/UIWorldPositioner.h"
#include "game/WinCameraRotator.h"

namespace Game {

using Tessel::Color;
using Tessel::GameObject;
using Tessel::PrimitiveShape;
using Tessel::ShapeRenderer;
using Tessel::Transform;
using Tessel::UIRect;
using Tessel::Vector2;
using Tessel::Vector3;

const std::vector<LevelDefinition>& LevelDefinitions() {
    static const std::vector<LevelDefinition> levels{
        {.name = "Meadow",
         .strength = 14,
         .launchPitch = 35,
         .groundLength = 60,
         .zeroLineDistance = 11.5f,
         .scenery = Scenery::Meadow,
         .sky = {0.45f, 0.7f, 0.95f, 1},
         .ground = {0.35f, 0.62f, 0.3f, 1},
         .outfit = {.top = {0.85f, 0.22f, 0.2f, 1}, .trousers = {0.2f, 0.28f, 0.5f, 1}}},
        {.name = "Quarry",
         .strength = 16,
         .launchPitch = 30,
         .launchYaw = 8,
         .groundLength = 80,
         .zeroLineDistance = 13.5f,
         .withJumpCamera = true,
         .scenery = Scenery::Quarry,
         .sky = {0.95f, 0.75f, 0.5f, 1},
         .ground = {0.72f, 0.62f, 0.48f, 1},
         .outfit = {.top = {0.95f, 0.6f, 0.1f, 1}, .trousers = {0.35f, 0.3f, 0.25f, 1}}},
        {.name = "Office",
         .strength = 12,
         .launchPitch = 40,
         .launchYaw = -6,
         .groundLength = 50,
         .zeroLineDistance = 8.5f,
         .withBoss = true,
         .bossDistance = 11.5f,
         .scenery = Scenery::Office,
         .sky = {0.82f, 0.84f, 0.88f, 1},
         .ground = {0.3f, 0.36f, 0.5f, 1},
         .outfit = {.top = {0.92f, 0.92f, 0.95f, 1}, .trousers = {0.15f, 0.15f, 0.2f, 1}}},
    };
    return levels;
}

namespace {

constexpr int segmentsPerHalf = 6;
// The UI is laid out in units of this portrait screen; the canvas scales it to the screen's width.
const Vector2 referenceScreen{1080, 1920};

GameObject& WorldObject(const char* name, Vector3 position, int layer = IDOfLayer::Default,
                        Transform* parent = nullptr) {
    GameObject& object = GameObject::Create(name, parent);
    object.SetLayer(layer);
    if (parent)
        object.transform().SetLocalPosition(position);
    else
        object.transform().SetPosition(position);
    return object;
}

GameObject& Shape(const char* name, Vector3 position, PrimitiveShape shape, Vector3 size, Color color,
                  int layer = IDOfLayer::Default, Transform* parent = nullptr) {
    GameObject& object = WorldObject(name, position, layer, parent);
    object.AddComponent<ShapeRenderer>(shape, size, color);
    return object;
}

// Priorities stay below the changer's first one (100), so its first switch always takes over; the
// intro camera is above the others so that it is live first.
constexpr int introCameraPriority = 50;
constexpr int waitingCameraPriority = 10;

Tessel::VirtualCamera& VirtualCameraAt(const char* name, Vector3 position, Transform* lookAt,
                                       int priority = waitingCameraPriority) {
    GameObject& object = WorldObject(name, position);
    auto& camera = object.AddComponent<Tessel::VirtualCamera>(priority);
    camera.SetLookAt(lookAt);
    return camera;
}

// A UI rectangle anchored at `anchor` of its parent, its pivot at `pivot`.
GameObject& UIObject(const char* name, Transform& parent, Vector2 anchor, Vector2 pivot, Vector2 size,
                     Vector2 position) {
    GameObject& object = GameObject::Create(name, &parent);
    object.SetLayer(IDOfLayer::UI);
    auto& rect = object.AddComponent<UIRect>();
    rect.SetAnchorMin(anchor);
    rect.SetAnchorMax(anchor);
    rect.SetPivot(pivot);
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(position);
    return object;
}

// A UI rectangle centred in its parent, `offset` from the centre.
GameObject& Centred(const char* name, Transform& parent, Vector2 size, Vector2 offset = {0, 0}) {
    return UIObject(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, size, offset);
}

Tessel::Image& AddImage(GameObject& object, Color color) {
    auto& image = object.AddComponent<Tessel::Image>();
    image.SetColor(color);
    return image;
}

Tessel::Text& AddText(GameObject& object, const std::string& text, float size,
                      Tessel::TextAlignment alignment = Tessel::TextAlignment::Center,
                      Color color = Color::White()) {
    auto& label = object.AddComponent<Tessel::Text>();
    label.SetText(text);
    label.SetFontSize(size);
    label.SetAlignment(alignment);
    label.SetColor(color);
    return label;
}

GameObject& FullScreen(const char* name, Transform& parent, Color color) {
    GameObject& object = GameObject::Create(name, &parent);
    object.SetLayer(IDOfLayer::UI);
    auto& rect = object.AddComponent<UIRect>();
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetSizeDelta({0, 0});
    AddImage(object, color);
    return object;
}

const Color panelColor{0.08f, 0.1f, 0.16f, 0.85f};
const Color buttonColor{0.98f, 0.76f, 0.18f, 1};
const Color buttonTextColor{0.15f, 0.1f, 0.05f, 1};
const Color offerColor{0.45f, 0.85f, 0.4f, 1};

struct EndScreenLabels {
    const char* screenName;
    Color titleColor;
    const char* buttonName;
    const char* buttonLabel;
    Color tint;
};

struct EndScreen {
    GameObject* screen;
    Tessel::Text* title;    // graded when the level ends
    Tessel::Text* verdict;  // a line on how the throw went
};

// An end screen: a panel in the lower half (the body and its points float in the middle, the
// distance at the top) with its title, a verdict and one button; `bind` sets up the button's click
// binding.
EndScreen BuildEndScreen(const EndScreenLabels& labels, Transform& canvas,
                         const std::function<void(Tessel::Button&)>& bind) {
    GameObject& screen = FullScreen(labels.screenName, canvas, labels.tint);
    GameObject& panel = UIObject("Panel", screen.transform(), {0.5f, 0.3f}, {0.5f, 0.5f}, {920, 520}, {0, 0});
    AddImage(panel, panelColor).SetCornerRadius(40);
    Tessel::Text& title = AddText(Centred("Title", panel.transform(), {880, 160}, {0, 150}), "", 110,
                                  Tessel::TextAlignment::Center, labels.titleColor);
    title.SetEffect(Tessel::TextEffect::Shadow, {0, 0, 0, 0.8f}, 5);
    Tessel::Text& verdict = AddText(Centred("Verdict", panel.transform(), {880, 100}, {0, 20}), "", 56);
    // Anchored to the screen, not the panel, so that its place is known from the screen size alone.
    GameObject& button =
        UIObject(labels.buttonName, screen.transform(), {0.5f, 0.22f}, {0.5f, 0.5f}, {600, 170}, {0, 0});
    AddImage(button, buttonColor).SetCornerRadius(48);
    bind(button.AddComponent<Tessel::Button>());
    AddText(Centred("Label", button.transform(), {600, 170}), labels.buttonLabel, 72,
            Tessel::TextAlignment::Center, buttonTextColor);
    return {&screen, &title, &verdict};
}

// Scene-side hooks an object's bindings hang on: its start, and each time it is shown.
class LifecycleHooks : public Tessel::Component {
public:
    Tessel::Event<> OnStarted, OnShown;

    void Start() override { OnStarted.Raise(); }
    void OnEnable() override { OnShown.Raise(); }

    // The hooks on `object`, added on first use.
    static LifecycleHooks& Of(GameObject& object) {
        if (auto* hooks = object.GetComponent<LifecycleHooks>()) return *hooks;
        return object.AddComponent<LifecycleHooks>();
    }
};

// Hints for the aim while the needle swings and takes a press, and Space as a press for keyboard
// players.
class AimingHelp : public Tessel::Component {
public:
    Tessel::Ref<GameObject> hint;

    void Update() override {
        GaugeController* gauge = GaugeController::Instance();
        const bool waiting = gauge && gauge->AcceptsPress();
        if (hint && hint->activeSelf() != waiting) hint->SetActive(waiting);
        if (waiting && Tessel::Input::GetKeyDown(Tessel::KeyCode::Space)) gauge->Shoot();
    }
};

// Esc leaves the game.
class KeyboardShortcuts : public Tessel::Component {
public:
    void Update() override {
        if (Tessel::Input::GetKeyDown(Tessel::KeyCode::Escape)) Tessel::Application::Quit();
    }
};

// Two halves of lamps either side of the centre. The meter lights them from the outermost inwards
// as it fills, so they warm from yellow to red in that order: the fuller, the hotter.
StrengthUIController& BuildStrengthMeter(Transform& gauge) {
    GameObject& meter = UIObject("StrengthMeter", gauge, {0.5f, 0}, {0.5f, 0}, {960, 56}, {0, 450});
    constexpr float lampWidth = 62, pitch = 72, centreGap = 80;
    constexpr int segments = 2 * segmentsPerHalf;
    for (int i = 0; i < segments; ++i) {
        // Index 0 is the leftmost lamp, segments - 1 the rightmost (the controller's order).
        const int fromCentre = i < segmentsPerHalf ? segmentsPerHalf - 1 - i : i - segmentsPerHalf;
        const float side = i < segmentsPerHalf ? -1.0f : 1.0f;
        const float x = side * (centreGap / 2 + lampWidth / 2 + pitch * static_cast<float>(fromCentre));
        GameObject& segment = Centred("Segment", meter.transform(), {lampWidth, 40}, {x, 0});
        AddImage(segment, {0.25f, 0.25f, 0.3f, 0.9f}).SetCornerRadius(12);
        GameObject& lit = Centred("Lit", segment.transform(), {lampWidth, 40});
        const float heat = 1 - static_cast<float>(fromCentre) / (segmentsPerHalf - 1);
        AddImage(lit, Color::Lerp(Color::Yellow(), Color::Red(), heat)).SetCornerRadius(12);
        auto& part = segment.AddComponent<StrengthPart>();
        part.enabledPart = &lit;
        if (i == 0 || i == segments - 1)
            part.particles = &segment.AddComponent<Tessel::ParticleEffect>(0.5f, true);
    }
    auto& controller = meter.AddComponent<StrengthUIController>();
    controller.loadingTime = 2.5f;
    // Fills quickly at first and slowly near the top, as a wind-up would.
    controller.strengthGain = [](float level) { return 1.6f - level; };
    return controller;
}

// The aim gauge: a half-dial whose coloured zones show how good a press at each needle angle is
// (red gives nothing, yellow a fair throw, green a good one, the bright centre the best), and a
// thin needle turning about its base.
void BuildGauge(Transform& canvas) {
    // Tall enough to hold the strength meter above the dial, so that both slide in and out together.
    GameObject& gauge = UIObject("Gauge", canvas, {0.5f, 0}, {0.5f, 0}, {960, 510}, {0, 0});
    GameObject& panel = UIObject("GaugePanel", gauge.transform(), {0.5f, 0}, {0.5f, 0}, {760, 420}, {0, 0});
    AddImage(panel, panelColor).SetCornerRadius(36);
    GameObject& dial = UIObject("Dial", panel.transform(), {0.5f, 0}, {0.5f, 0}, {680, 340}, {0, 40});

    // The zones are symmetric about the upright: the best colour fills the dial, then each pair
    // of zones is laid over it from the two ends inwards, the outer pairs last.
    const Color red{0.85f, 0.2f, 0.2f, 1}, yellow{0.95f, 0.8f, 0.2f, 1}, green{0.3f, 0.75f, 0.3f, 1},
        best{0.55f, 1, 0.45f, 1};
    const float redEdge = GaugeController::redZoneAngle, greenEdge = 30, bestEdge = 10;
    const struct {
        Color color;
        float angle;  // degrees from either end of the dial to where the zone ends inwards
    } layers[] = {{best, 180}, {green, 90 - bestEdge}, {yellow, 90 - greenEdge}, {red, 90 - redEdge}};
    for (const auto& layer : layers)
        for (bool fromTheLeft : {true, false}) {
            if (layer.angle >= 180 && !fromTheLeft) continue;  // the whole dial: once
            GameObject& zone = UIObject("Zone", dial.transform(), {0, 0}, {0, 0}, {680, 340}, {0, 0});
            auto& image = AddImage(zone, layer.color);
            image.SetFilled(true);
            image.SetFillMethod(Tessel::FillMethod::Radial180);
            image.SetFillClockwise(fromTheLeft);
            image.SetFillAmount(layer.angle / 180);
        }
    AddImage(UIObject("Face", dial.transform(), {0.5f, 0}, {0.5f, 0}, {240, 80}, {0, 0}),
             {0.08f, 0.1f, 0.16f, 1});

    GameObject& arrow = UIObject("Arrow", dial.transform(), {0.5f, 0}, {0.5f, 0}, {14, 320}, {0, 0});
    AddImage(arrow, Color::White());
    AddImage(Centred("Hub", arrow.transform(), {48, 48}, {0, -160}), Color::White());
    auto& controller = gauge.AddComponent<GaugeController>();
    controller.arrow = &arrow.transform();
    // Above the dial, sliding in and out with it.
    controller.strengthUI = &BuildStrengthMeter(gauge.transform());
    Tessel::Text& hint =
        AddText(UIObject("AimHint", gauge.transform(), {0.5f, 0}, {0.5f, 0}, {1040, 90}, {0, 520}),
                "Tap, click or press Space when the needle is upright", 36);
    hint.SetEffect(Tessel::TextEffect::Outline, {0, 0, 0, 0.8f}, 3);
    gauge.AddComponent<AimingHelp>().hint = &hint.gameObject();
}

void BuildHand(Transform& canvas, Tessel::Camera& uiCamera) {
    GameObject& root = Centred("Hand", canvas, {200, 200});
    auto& hand = UIObject("HandImage", root.transform(), {0.5f, 0.5f}, {0.5f, 1}, {120, 180}, {0, 0});
    AddImage(hand, {1, 0.85f, 0.7f, 1});
    auto& shadow = UIObject("HandShadow", root.transform(), {0.5f, 0.5f}, {0.5f, 1}, {120, 180}, {0, 0});
    AddImage(shadow, {0, 0, 0, 0.35f});
    auto& controller = root.AddComponent<HandController>();
    controller.hand = &hand.transform();
    controller.handShadow = &shadow.transform();
    controller.uiCamera = &uiCamera;
    controller.handUpPosition = {20, -40, 0};
    controller.handUpRotation = {0, 0, 12};
    controller.handDownPosition = {8, -10, 0};
    controller.handDownRotation = {0, 0, 4};
    controller.handShadowUpPosition = {40, -70, 0};
    controller.handShadowUpRotation = {0, 0, 12};
    controller.handShadowDownPosition = {14, -20, 0};
    controller.handShadowDownRotation = {0, 0, 4};
}

// The music loop: a slow arpeggio, one bar of eight notes.
Sounds::Clip MakeBackgroundMusic() {
    std::vector<float> music;
    for (float note : {262.0f, 330.0f, 392.0f, 523.0f, 392.0f, 330.0f, 294.0f, 349.0f}) {
        Tessel::SoundRecipe recipe{"note", Tessel::Waveform::Triangle, note};
        recipe.seconds = 0.35f;
        recipe.volume = 0.25f;
        recipe.decay = 3;
        const auto clip = Tessel::Synthesize(recipe);
        music.insert(music.end(), clip->samples().begin(), clip->samples().end());
    }
    return std::make_shared<Tessel::AudioClip>("backgroundMusic", std::move(music));
}

// The audio assets every level shares, read on first use from the content's "Audio" folder: the
// clips, and the mixer whose "Game" group carries the sound switch ("Volume") under a Master that
// carries the mute during ads ("volume").
struct LevelAudio {
    std::shared_ptr<const Sounds> sounds;
    std::unique_ptr<Tessel::AudioMixer> mixer;
    Tessel::AudioMixerGroup* group = nullptr;

    LevelAudio() {
        const auto folder = Tessel::Engine::Current()->Options().contentPath / "Audio";
        Sounds loaded = Sounds::Load(folder);
        loaded.backgroundClips[0] = MakeBackgroundMusic();
        sounds = std::make_shared<const Sounds>(std::move(loaded));
        mixer = Tessel::AudioMixer::Load(folder / "MainMixer.json");
        group = mixer->FindGroup("Game");
        if (!group)
            throw std::runtime_error("the mixer " + (folder / "MainMixer.json").string() +
                                     " has no \"Game\" group");
    }
    static LevelAudio& Get() {
        static LevelAudio audio;
        return audio;
    }
};

SoundManager& BuildSoundManager() {
    LevelAudio& audio = LevelAudio::Get();
    auto& manager = GameObject::Create("SoundManager").AddComponent<SoundManager>();
    manager.mixer = audio.mixer.get();
    manager.mixerGroup = audio.group;
    manager.sounds = audio.sounds;
    return manager;
}

// The sound switch in the top right corner, showing the stored state.
void BuildSoundButton(Transform& canvas, SoundManager& sound) {
    GameObject& button = UIObject("SoundButton", canvas, {1, 1}, {1, 1}, {220, 110}, {-40, -40});
    AddImage(button, panelColor).SetCornerRadius(24);
    const Tessel::Ref<SoundManager> manager(&sound);
    button.AddComponent<Tessel::Button>().onClick().AddPersistentListener([manager] {
        if (!manager) return;
        manager->OnOffSound();
        manager->PlayClickSound();
    });
    const bool on = Tessel::Store().GetInt(KeyValueKeys::IsSoundEnabled, 1) > 0;
    GameObject& onImage = Centred("SoundOn", button.transform(), {200, 90});
    AddImage(onImage, {0.2f, 0.6f, 0.3f, 1}).SetCornerRadius(18);
    AddText(onImage, "Sound", 44, Tessel::TextAlignment::Center);
    onImage.SetActive(on);
    GameObject& offImage = Centred("SoundOff", button.transform(), {200, 90});
    // Off reads as plainly as on: white on a muted red, not grey on grey.
    AddImage(offImage, {0.62f, 0.2f, 0.2f, 1}).SetCornerRadius(18);
    AddText(offImage, "Muted", 44, Tessel::TextAlignment::Center);
    offImage.SetActive(!on);
    sound.soundOnImg = &onImage;
    sound.soundOffImg = &offImage;
}

// The coin counter in the top left corner, and the floating label template the points effects copy.
GUIController& BuildScoreFeedback(GameObject& root, Transform& canvas, Tessel::Camera& uiCamera) {
    GameObject& coins = UIObject("CoinsPanel", canvas, {0, 1}, {0, 1}, {360, 110}, {40, -40});
    coins.AddComponent<CoinsPanel>().coinsText =
        &AddText(coins, "<sprite=0> 0", 64, Tessel::TextAlignment::Left, Color::Yellow());

    GameObject& points = Centred("PointsText", canvas, {300, 120});
    points.SetActive(false);
    auto& positioner = points.AddComponent<UIWorldPositioner>();
    positioner.rectTrans = points.GetComponent<UIRect>();
    positioner.uiCam = &uiCamera;
    positioner.canvasTrans = canvas.gameObject().GetComponent<UIRect>();
    positioner.offset = {0, 1.5f, 0};  // above the body, clear of it
    GameObject& label = Centred("Label", points.transform(), {300, 120});
    positioner.text = &AddText(label, "", 80, Tessel::TextAlignment::Center, Color::Yellow());

    auto& gui = root.AddComponent<GUIController>();
    gui.pointsTextPrefab = &positioner;
    return gui;
}

// Development read-outs: the frame rate (F shows and hides it) and the caption for video capture
// (V fires its show and hide triggers, which fade it in and out).
void BuildCaptureAids(Transform& canvas) {
    GameObject& fps = UIObject("FPSCounter", canvas, {0, 1}, {0, 1}, {260, 70}, {40, -160});
    auto& counter = fps.AddComponent<FPSCounter>();
    counter.text = &AddText(fps, "", 40, Tessel::TextAlignment::Left);
    counter.toggleKey = Tessel::KeyCode::F;

    GameObject& caption = UIObject("TextForVideo", canvas, {0.5f, 1}, {0.5f, 1}, {1000, 110}, {0, -170});
    auto& text =
        AddText(caption, "One press. One throw.", 64, Tessel::TextAlignment::Center, Color::Yellow());
    text.SetAlpha(0);
    auto& animator = caption.AddComponent<Tessel::Animator>();
    const Tessel::Ref<Tessel::Text> faded(&text);
    for (const auto& [trigger, alpha] : {std::pair{"showTrigger", 1.0f}, std::pair{"hideTrigger", 0.0f}})
        animator.OnTrigger(trigger, [faded, alpha] {
            if (faded) Tessel::Tween::Fade(*faded, alpha, 0.4f);
        });
    caption.AddComponent<TextForVideoController>().key = Tessel::KeyCode::V;
}

// The level's sounds and points, bound to its phases: music from the start, the engine loop while
// aiming, the throw, and at the end the fanfare and the distance's points on a win.
void BindPhaseFeedback(StateManager& state, SoundManager& sound, GUIController& gui,
                       Tessel::AudioSource& thrower, Tessel::Rigidbody& bag, DistanceController& distance,
                       const std::string& levelName) {
    state.OnGameStateChange.AddPersistentListener(
        [sound = Tessel::Ref<SoundManager>(&sound), gui = Tessel::Ref<GUIController>(&gui),
         thrower = Tessel::Ref<Tessel::AudioSource>(&thrower), bag = Tessel::Ref<Tessel::Rigidbody>(&bag),
         distance = Tessel::Ref<DistanceController>(&distance), levelName](GameState now, GameState last) {
            if (!sound) return;
            sound->PlayCarSound(now, last);
            if (now == GameState::StartOfGame) sound->PlayBackGroundMusic(levelName);
            if (now == GameState::AfterShot && thrower) sound->PlaySpringSound(*thrower);
            if (now != GameState::Scores) return;
            const bool won = distance && distance->distance > 0;
            sound->SetupEndGameSounds(won);
            if (!won) return;
            sound->PlayFanfareSound();
            if (gui && bag) {
                gui->PlayPointsFx(static_cast<int>(distance->distance), *bag);
                sound->PlayCoinSound();
            }
        });
}

// The thrown body's impacts: the landing on its first touch of the ground, a thump for each later
// knock (louder for harder ones) and a cry when it hits a character.
void BindImpactSounds(Tessel::Rigidbody& body, Tessel::AudioSource& voice, SoundManager& sound) {
    constexpr float loudestKnock = 8;  // closing speed in m/s of a full-volume thump
    auto landed = std::make_shared<bool>(false);
    body.OnCollisionEnter +=
        [sound = Tessel::Ref<SoundManager>(&sound), voice = Tessel::Ref<Tessel::AudioSource>(&voice),
         landed](const Tessel::Collision& hit) {
            if (!sound || !voice) return;
            const int layer = hit.gameObject->layer();
            if (layer == IDOfLayer::Ground && !*landed) {
                *landed = true;
                sound->PlayCarLandingSound();
            } else if (layer == IDOfLayer::Character) {
                sound->PlayCharacterHitSound(*voice);
            } else {
                sound->PlayCrateSound(*voice, std::min(hit.relativeSpeed / loudestKnock, 1.0f));
            }
        };
}

struct Verdict {
    std::string title, line;
};

// A won throw graded by its aim; a miss told by its cause.
Verdict Judge(bool won, const ThrowingController& throwing) {
    const std::optional<float> quality = throwing.ShotQuality();
    if (won) {
        const float aim = quality.value_or(0);
        if (aim >= 0.9f) return {"Perfect throw!", "\u2605\u2605\u2605 Right on the upright"};
        if (aim >= 0.6f) return {"Great throw!", "\u2605\u2605\u2606 Close to the upright"};
        return {"Good throw", "\u2605\u2606\u2606 Aim nearer the upright"};
    }
    if (!quality) return {"Too slow!", "Press while the needle swings"};
    if (*quality <= 0) return {"Missed!", "The needle was in the red"};
    return {"Too short!", "Landed short of the line"};
}

// Each end screen, as it shows, gives its verdict on the throw.
void ShowVerdict(ThrowingController& throwing, const EndScreen& win, const EndScreen& fail) {
    for (const auto& [screen, won] : {std::pair{win, true}, std::pair{fail, false}})
        LifecycleHooks::Of(*screen.screen).OnShown +=
            [throwing = Tessel::Ref<ThrowingController>(&throwing),
             title = Tessel::Ref<Tessel::Text>(screen.title),
             line = Tessel::Ref<Tessel::Text>(screen.verdict), won] {
                if (!throwing || !title || !line) return;
                const Verdict verdict = Judge(won, *throwing);
                title->SetText(verdict.title);
                line->SetText(verdict.line);
            };
}

// The level's number and name at the top of the screen.
void BuildLevelTitle(Transform& canvas, int number, const std::string& name) {
    // Below the top row, clear of the distance read-out when it slides up there on a win.
    GameObject& title = UIObject("LevelTitle", canvas, {0.5f, 1}, {0.5f, 1}, {460, 84}, {0, -206});
    AddImage(title, panelColor).SetCornerRadius(30);
    AddText(title, "Level " + std::to_string(number) + " \u00b7 " + name, 46)
        .SetEffect(Tessel::TextEffect::Shadow, {0, 0, 0, 0.6f}, 3);
}

// A line across the course: raises OnPassed once, on the first frame the body (while it is in
// play) is at or beyond the marker's distance.
class CourseMarker : public Tessel::Component {
public:
    Tessel::Ref<Transform> body;
    Tessel::Event<> OnPassed;

    void Update() override {
        if (passed || !body || !body->gameObject().activeInHierarchy() ||
            body->position().z < transform().position().z)
            return;
        passed = true;
        OnPassed.Raise();
    }

private:
    bool passed = false;
};

// Markers every five metres beyond the zero line, so that a throw's length can be read in flight.
// Each line is laid as short opaque pieces: a long thin plane is drawn as two slivers split along
// its diagonal, which rasterise apart and showed the line's two halves out of step (and a see-through
// line was blended twice where they met).
void BuildDistanceMarkers(const LevelDefinition& level, float groundEnd) {
    constexpr float courseWidth = 24, piece = 2;
    const Color line = Color::Lerp(level.ground, Color::White(), 0.5f);
    for (float at = level.zeroLineDistance + 5; at < groundEnd - 1; at += 5)
        for (float x = (piece - courseWidth) / 2; x < courseWidth / 2; x += piece)
            Shape("DistanceMarker", {x, 0.01f, at}, PrimitiveShape::Plane, {piece, 1, 0.1f}, line,
                  IDOfLayer::GroundForProjector);
}

// Scenery beside the course, out of the throws' way; crates are solid and knock when hit.
void BuildScenery(const LevelDefinition& level, float groundEnd) {
    for (float z = 4; z < groundEnd - 2; z += 9) {
        for (float side : {-1.0f, 1.0f}) {
            const float x = side * (9 + std::fmod(z, 2.0f));
            switch (level.scenery) {
                case Scenery::Meadow:
                    Shape("Trunk", {x, 1, z}, PrimitiveShape::Capsule, {0.4f, 2, 0.4f},
                          {0.45f, 0.3f, 0.15f, 1});
                    Shape("Crown", {x, 2.6f, z}, PrimitiveShape::Sphere, {2, 2, 2}, {0.2f, 0.5f, 0.2f, 1});
                    break;
                case Scenery::Quarry:
                    Shape("Rock", {x, 0.6f, z}, PrimitiveShape::Sphere, {2.4f, 1.4f, 2},
                          {0.55f, 0.5f, 0.45f, 1});
                    Shape("Crate", {x - side * 2.2f, 0.5f, z + 2}, PrimitiveShape::Box, Vector3::One(),
                          {0.7f, 0.5f, 0.25f, 1}, IDOfLayer::Crate)
                        .AddComponent<Tessel::BoxCollider>(Vector3::One());
                    break;
                case Scenery::Office:
                    Shape("Desk", {x, 0.4f, z}, PrimitiveShape::Box, {2.4f, 0.8f, 1.2f},
                          {0.6f, 0.45f, 0.3f, 1})
                        .AddComponent<Tessel::BoxCollider>(Vector3{2.4f, 0.8f, 1.2f});
                    Shape("Screen", {x, 1.1f, z + 0.3f}, PrimitiveShape::Box, {0.8f, 0.5f, 0.05f},
                          {0.1f, 0.1f, 0.12f, 1});
                    break;
            }
        }
    }
}

}  // namespace

namespace {

// What the level's builders hand each other: the scene-wide controllers first, then what the course
// and the thrower add.
struct LevelScene {
    const LevelDefinition& level;
    GameObject& root;
    StateManager& state;
    SoundManager& sound;
    EndScreenController& endScreens;
    CameraChanger& cameras;
    Transform* pointZero = nullptr;
    Transform* zeroLine = nullptr;
    ThrowingController* throwing = nullptr;
    Tessel::AudioSource* throwerVoice = nullptr;
    Tessel::Rigidbody* bag = nullptr;
    DistanceController* distance = nullptr;
};

// The ground, the zero line with the markers beyond it, and the scenery beside the course.
void BuildCourse(LevelScene& scene) {
    const LevelDefinition& level = scene.level;
    const float groundStart = -6;
    // Drawn as a plane, so that the lines on it show and shapes cast their shadows onto it; solid as
    // a slab a metre thick below it.
    const Vector3 groundCentre{0, 0, groundStart + level.groundLength / 2};
    Shape("Ground", groundCentre, PrimitiveShape::Plane, {24, 1, level.groundLength}, level.ground,
          IDOfLayer::Ground)
        .AddComponent<Tessel::BoxCollider>(Vector3{24, 1, level.groundLength}, Vector3{0, -0.5f, 0})
        .SetMaterial({0.9f, 0.05f});
    // The same ground turned a quarter just below it: its diagonal crosses the top one's, so the
    // pixels the two halves of the top plane leave uncovered along theirs show ground, not sky.
    Shape("GroundUnderlay", groundCentre - Vector3{0, 0.005f, 0}, PrimitiveShape::Plane,
          {level.groundLength, 1, 24}, level.ground)
        .transform()
        .SetLocalEulerAngles({0, 90, 0});
    scene.pointZero = &WorldObject("PointZero", {0, 0, 0}).transform();
    scene.zeroLine = &Shape("ZeroLine", {0, 0.02f, level.zeroLineDistance}, PrimitiveShape::Plane,
                            {24, 1, 0.4f}, Color::White(), IDOfLayer::GroundForProjector)
                          .transform();
    const float groundEnd = groundStart + level.groundLength;
    BuildDistanceMarkers(level, groundEnd);
    BuildScenery(level, groundEnd);
    Shape("Sign", {6, 3, level.groundLength * 0.6f}, PrimitiveShape::Box, {2, 2, 0.2f}, Color::Yellow())
        .AddComponent<RotateMe>();
}

// The thrower in the level's outfit, the body it holds and throws, the launch direction and the
// win's confetti.
void BuildThrower(LevelScene& scene) {
    const LevelDefinition& level = scene.level;
    // A round sack: it rolls out after landing by an amount that grows with its speed, so that a
    // better throw always ends further (a box's tumble would depend on how it happens to land).
    const float bagRadius = 0.22f;
    const Vector3 bagSize{2 * bagRadius, 1.7f * bagRadius, 2 * bagRadius};
    const Color bagColor{0.6f, 0.4f, 0.2f, 1};
    const ThrowerFigure figure = BuildThrowerFigure({0, 0, 0}, level.outfit, bagSize, bagColor);
    GameObject& thrower = *figure.root;
    auto& voice = thrower.AddComponent<Tessel::AudioSource>();
    voice.SetPlayOnAwake(false);
    voice.SetOutputAudioMixerGroup(scene.sound.mixerGroup);
    GameObject& direction =
        WorldObject("ThrowingDirection", {0, 0, 0}, IDOfLayer::Default, &thrower.transform());
    direction.transform().SetLocalEulerAngles({-level.launchPitch, level.launchYaw, 0});

    // Where the figure holds it at the release; it is put at the hands then.
    GameObject& bagObject =
        Shape("Bag", {0, 2.1f, 0.3f}, PrimitiveShape::Sphere, bagSize, bagColor, IDOfLayer::Crate);
    bagObject.AddComponent<Tessel::SphereCollider>(bagRadius).SetMaterial({0.9f, 0.05f});
    auto& bag = bagObject.AddComponent<Tessel::Rigidbody>();
    bag.SetMass(2);
    bag.SetDrag(0.05f);
    bag.SetAngularDrag(8);
    auto& bagVoice = bagObject.AddComponent<Tessel::AudioSource>();
    bagVoice.SetPlayOnAwake(false);
    bagVoice.SetOutputAudioMixerGroup(scene.sound.mixerGroup);
    BindImpactSounds(bag, bagVoice, scene.sound);

    std::vector<Tessel::Ref<Tessel::ParticleEffect>> confetti;
    for (float side : {-3.0f, 3.0f})
        confetti.emplace_back(&WorldObject("Confetti", {side, 0, level.zeroLineDistance})
                                   .AddComponent<Tessel::ParticleEffect>(2.0f));

    auto& throwing = thrower.AddComponent<ThrowingController>();
    throwing.playerAnimator = figure.animator;
    throwing.bag = &bag;
    throwing.animatedBag = figure.heldBag;
    throwing.throwingDirection = &direction.transform();
    throwing.strength = level.strength;
    throwing.winThrowFX = confetti;
    throwing.dresses = figure.dresses;
    // The stored outfit is put on as the level starts.
    LifecycleHooks::Of(thrower).OnStarted += [throwing = Tessel::Ref<ThrowingController>(&throwing)] {
        if (throwing) throwing->ChooseDress();
    };
    scene.throwing = &throwing;
    scene.throwerVoice = &voice;
    scene.bag = &bag;
}

// The office where good throws come down: the boss the body can strike, its physics version, the
// ceiling, and the office camera filming it from its front corner, under the ceiling.
void BuildBossOffice(LevelScene& scene, Tessel::VirtualCamera& bossOffice) {
    CameraChanger& cameras = scene.cameras;
    const Vector3 office{-1.2f, 0, scene.level.zeroLineDistance + scene.level.bossDistance};
    const Vector3 bossSize{0.7f, 1.8f, 0.7f};
    GameObject& animatedBoss = Shape("AnimatedBoss", office + Vector3{0, 0.9f, 0}, PrimitiveShape::Capsule,
                                     bossSize, {0.3f, 0.3f, 0.3f, 1}, IDOfLayer::Character);
    GameObject& rigidbodyBoss = Shape("RigidbodyBoss", office + Vector3{0, 0.9f, 0}, PrimitiveShape::Box,
                                      bossSize, {0.3f, 0.3f, 0.3f, 1}, IDOfLayer::Character);
    rigidbodyBoss.AddComponent<Tessel::BoxCollider>(bossSize);
    rigidbodyBoss.AddComponent<Tessel::Rigidbody>().SetMass(80);
    rigidbodyBoss.SetActive(false);
    cameras.animatedBoss = &animatedBoss;
    cameras.rigidbodyBoss = &rigidbodyBoss;
    // The body striking the boss cuts to the office, once.
    scene.bag->OnCollisionEnter +=
        [director = Tessel::Ref<CameraChanger>(&cameras), boss = Tessel::Ref<GameObject>(&rigidbodyBoss),
         cut = std::make_shared<bool>(false)](const Tessel::Collision& hit) {
            if (*cut || !director || !boss || hit.gameObject != boss.Get()) return;
            *cut = true;
            director->SetBossOfficeCamera();
        };
    cameras.officeCeiling =
        &Shape("OfficeCeiling", office + Vector3{0, 4, 0}, PrimitiveShape::Box, {6, 0.2f, 6}, Color::Gray());
    bossOffice.transform().SetPosition(office + Vector3{4, 2.5f, -4});
    bossOffice.SetLookAt(&rigidbodyBoss.transform());
    cameras.bossOfficeCameraEaseTime = 1;  // a cut quick enough to arrive before the body comes to rest
}

// The real camera with its brain and the virtual ones the changer switches between. While aiming and
// in flight they stand behind the thrower and look down the course past the zero line, so that a
// portrait screen shows the thrower just above the gauge, the flight up the screen and the landing
// in the middle.
void BuildCameras(LevelScene& scene) {
    const LevelDefinition& level = scene.level;
    CameraChanger& cameras = scene.cameras;
    Transform& thrower = scene.throwing->transform();
    Transform& bag = scene.bag->transform();
    GameObject& mainCamera = WorldObject("Main Camera", {0, 3, -8});
    mainCamera.SetTag("MainCamera");
    auto& camera = mainCamera.AddComponent<Tessel::Camera>();
    camera.SetCullingMask(~(1u << IDOfLayer::UI));
    camera.SetBackgroundColor(level.sky);
    mainCamera.AddComponent<Tessel::CameraBrain>();
    cameras.camera = &camera;
    GameObject& landingArea = WorldObject("LandingArea", {0, 0, level.zeroLineDistance + 4});
    // The intro looks the thrower in the face from the front right.
    GameObject& face = WorldObject("ThrowerFace", {0, 1.4f, 0}, IDOfLayer::Default, &thrower);
    cameras.aimingStartCamera =
        &VirtualCameraAt("CM AimingStart", {2.6f, 1.9f, 3.4f}, &face.transform(), introCameraPriority);
    cameras.aimingCamera = &VirtualCameraAt("CM Aiming", {0.5f, 2.6f, -7.5f}, &landingArea.transform());
    cameras.runCamera = &VirtualCameraAt("CM Run", {2, 6.5f, -9}, &landingArea.transform());
    auto& win = VirtualCameraAt("CM Win", {0, 0, 0}, &bag);
    win.SetFollow(&bag);
    win.SetFollowOffset({0, 5, -9});
    win.gameObject().AddComponent<Tessel::OrbitalFollow>();
    auto& rotator = win.gameObject().AddComponent<WinCameraRotator>();
    rotator.speed = 30;  // set playing when the camera goes live, so that the orbit starts behind the body
    cameras.winCamera = &win;
    cameras.failCamera = &VirtualCameraAt("CM Fail", {-7, 5, level.zeroLineDistance - 4}, &bag);
    auto& bossOffice = VirtualCameraAt("CM BossOffice", {8, 3, 0}, &thrower);
    cameras.bossOfficeCamera = &bossOffice;
    const Tessel::Ref<CameraChanger> director(&cameras);
    if (level.withJumpCamera) {
        cameras.jumpCamera = &VirtualCameraAt("CM Jump", {0, 6, -3}, &bag);
        // The jump shot takes over as the body flies over the zero line.
        auto& marker = WorldObject("JumpMarker", {0, 0, level.zeroLineDistance}).AddComponent<CourseMarker>();
        marker.body = &bag;
        marker.OnPassed += [director] {
            if (director) director->SetJumpCamera();
        };
    }
    if (level.withBoss) BuildBossOffice(scene, bossOffice);

    // The win screen is filmed by the win camera, orbiting the body from the moment it takes over.
    // Only a showing in Scores counts, not one as the level is built.
    LifecycleHooks::Of(*scene.endScreens.winScreen).OnShown +=
        [director, rotator = Tessel::Ref<WinCameraRotator>(&rotator),
         phase = Tessel::Ref<StateManager>(&scene.state)] {
            if (!director || !phase || phase->ActualGameState() != GameState::Scores) return;
            director->SetWinCamera();
            if (rotator) rotator->playing = true;
        };
}

// The UI camera the hand maps the pointer through: world units are screen pixels, whatever size
// the screen has now.
class ScreenPixelCamera : public Tessel::Component {
public:
    void Awake() override { Fit(); }
    void LateUpdate() override { Fit(); }

private:
    void Fit() {
        const auto width = static_cast<float>(Tessel::Screen::width());
        const auto height = static_cast<float>(Tessel::Screen::height());
        transform().SetPosition({width / 2, height / 2, -10});
        if (auto* camera = GetComponent<Tessel::Camera>()) camera->SetOrthographicSize(height / 2);
    }
};

// The win screen's offer below its panel, where the banner would be (it steps aside on the end
// screens); shown only when someone offers the video.
void BuildDoubleCoinsOffer(GameObject& winScreen, const Tessel::Ref<SoundManager>& clicks) {
    GameObject& object =
        UIObject("DoubleCoinsButton", winScreen.transform(), {0.5f, 0.1f}, {0.5f, 0.5f}, {860, 140}, {0, 0});
    AddImage(object, offerColor).SetCornerRadius(44);
    auto& button = object.AddComponent<Tessel::Button>();
    Tessel::Text& label =
        AddText(Centred("Label", object.transform(), {860, 140}), "Double coins: watch a video", 52,
                Tessel::TextAlignment::Center, buttonTextColor);
    object.SetActive(false);
    auto& offer = winScreen.AddComponent<DoubleCoinsOffer>();
    offer.button = &button;
    offer.label = &label;
    button.onClick().AddPersistentListener([offer = Tessel::Ref<DoubleCoinsOffer>(&offer), clicks] {
        if (clicks) clicks->PlayClickSound();
        if (offer) offer->Take();
    });
}

// The end screens, bound to their jumps; the read-out of the distance over them; the verdict each
// screen gives when the level ends.
void BuildEndScreens(LevelScene& scene, Transform& canvas) {
    const Tessel::Ref<EndScreenController> end(&scene.endScreens);
    const Tessel::Ref<SoundManager> clicks(&scene.sound);
    const auto bindJump = [end, clicks](void (EndScreenController::*jump)()) {
        return [end, clicks, jump](Tessel::Button& button) {
            button.onClick().AddPersistentListener([end, clicks, jump] {
                if (clicks) clicks->PlayClickSound();
                if (end) (end.Get()->*jump)();
            });
        };
    };
    const EndScreen win = BuildEndScreen({.screenName = "WinScreen",
                                          .titleColor = {1, 0.85f, 0.3f, 1},
                                          .buttonName = "NextLevelButton",
                                          .buttonLabel = "Next level",
                                          .tint = {0.1f, 0.35f, 0.1f, 0.55f}},
                                         canvas, bindJump(&EndScreenController::NextLevel));
    const EndScreen fail = BuildEndScreen({.screenName = "FailScreen",
                                           .titleColor = {1, 0.5f, 0.45f, 1},
                                           .buttonName = "RestartButton",
                                           .buttonLabel = "Try again",
                                           .tint = {0.4f, 0.1f, 0.1f, 0.55f}},
                                          canvas, bindJump(&EndScreenController::RestartLevel));
    scene.endScreens.winScreen = win.screen;
    scene.endScreens.failScreen = fail.screen;
    ShowVerdict(*scene.throwing, win, fail);
    BuildDoubleCoinsOffer(*win.screen, clicks);

    // Over the end screens; between the coin panel and the sound switch when it slides up to the top
    // on a win.
    GameObject& readOut = UIObject("Distance", canvas, {0.5f, 1}, {0.5f, 1}, {440, 200}, {0, -300});
    auto& label = AddText(readOut, "", 72, Tessel::TextAlignment::Center, {1, 0.95f, 0.6f, 1});
    label.SetEffect(Tessel::TextEffect::Outline, {0.1f, 0.1f, 0.15f, 0.9f}, 4);
    auto& distance = readOut.AddComponent<DistanceController>();
    distance.distanceText = &label;
    distance.projectile = &scene.bag->transform();
    distance.pointZero = scene.pointZero;
    distance.pointZeroLine = scene.zeroLine;
    scene.distance = &distance;
}

// The cross-promotion square on a billboard standing on the ground left of the course, 8 m beyond
// the zero line, where the aiming and flight cameras see it; under the rest of the interface.
void BuildEmbeddedSquareBillboard(Transform& canvas, const LevelDefinition& level) {
    GameObject& holder = Centred("EmbeddedSquareBillboard", canvas, {0, 0});
    GameObject& picture = Centred("Picture", holder.transform(), {160, 160});
    auto& billboard = holder.AddComponent<EmbeddedSquareBillboard>();
    billboard.picture = &picture.AddComponent<Tessel::RawImage>();
    billboard.canvasTrans = canvas.gameObject().GetComponent<UIRect>();
    billboard.position = {-4.5f, 1.5f, level.zeroLineDistance + 8};  // standing on the ground
    billboard.side = 3;
}

// The overlay canvas scaled from the reference screen with everything the player reads and presses.
void BuildInterface(LevelScene& scene, int levelNumber) {
    GameObject& uiCameraObject = WorldObject("UI Camera", {0, 0, -10});
    auto& uiCamera = uiCameraObject.AddComponent<Tessel::Camera>();
    uiCamera.SetOrthographic(true);
    uiCamera.SetCullingMask(1u << IDOfLayer::UI);
    uiCamera.SetDepth(1);
    uiCameraObject.AddComponent<ScreenPixelCamera>();

    GameObject& canvasObject = GameObject::Create("Canvas");
    canvasObject.SetLayer(IDOfLayer::UI);
    canvasObject.AddComponent<UIRect>();
    // The whole portrait layout stays on screen: scaled to the width on phones, to the height in a
    // window wider than the layout's shape.
    auto& uiCanvas = canvasObject.AddComponent<Tessel::Canvas>();
    uiCanvas.SetReferenceResolution(referenceScreen);
    uiCanvas.SetScreenMatchMode(Tessel::ScreenMatchMode::Expand);
    Transform& canvas = canvasObject.transform();
    BuildEmbeddedSquareBillboard(canvas, scene.level);
    BuildLevelTitle(canvas, levelNumber, scene.level.name);
    BuildGauge(canvas);
    BuildEndScreens(scene, canvas);
    // Drawn over the end screens.
    GUIController& gui = BuildScoreFeedback(scene.root, canvas, uiCamera);
    BuildSoundButton(canvas, scene.sound);
    BuildCaptureAids(canvas);
    BindPhaseFeedback(scene.state, scene.sound, gui, *scene.throwerVoice, *scene.bag, *scene.distance,
                      scene.level.name);
    BuildHand(canvas, uiCamera);
}

}  // namespace

void BuildLevel(const LevelDefinition& level, int levelNumber) {
    // Game root: the scene-wide controllers.
    GameObject& root = GameObject::Create("GameController");
    root.AddComponent<GameController>();
    auto& state = root.AddComponent<StateManager>();
    root.AddComponent<QualityController>();
    root.AddComponent<KeyboardShortcuts>();
    SoundManager& sound = BuildSoundManager();
    auto& endScreens = root.AddComponent<EndScreenController>();
    auto& cameras = root.AddComponent<CameraChanger>();
    LevelScene scene{.level = level,
                     .root = root,
                     .state = state,
                     .sound = sound,
                     .endScreens = endScreens,
                     .cameras = cameras};
    BuildCourse(scene);
    BuildThrower(scene);
    BuildInterface(scene, levelNumber);
    BuildCameras(scene);
}

void AddLevelScenes(Tessel::Engine& engine, std::function<void()> bindings) {
    Tessel::PhysicsWorld::Get();
    Tessel::TweenSystem::Get();
    Tessel::UIInputSystem::Get();
    Tessel::VisibilitySystem::Get();
    int number = 0;
    for (const LevelDefinition& level : LevelDefinitions())
        engine.AddScene(level.name, [&level, n = ++number, bindings](Tessel::Scene&) {
            BuildLevel(level, n);
            if (bindings) bindings();
        });
}

}  // namespace Game
