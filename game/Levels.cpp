#include "game/Levels.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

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
        {"Meadow",
         14,
         35,
         0,
         60,
         4,
         false,
         false,
         Scenery::Meadow,
         {0.45f, 0.7f, 0.95f, 1},
         {0.35f, 0.62f, 0.3f, 1}},
        {"Quarry",
         16,
         30,
         8,
         80,
         6,
         true,
         false,
         Scenery::Quarry,
         {0.95f, 0.75f, 0.5f, 1},
         {0.72f, 0.62f, 0.48f, 1}},
        {"Office",
         12,
         40,
         -6,
         50,
         3,
         false,
         true,
         Scenery::Office,
         {0.82f, 0.84f, 0.88f, 1},
         {0.3f, 0.36f, 0.5f, 1}},
    };
    return levels;
}

namespace {

constexpr int segmentsPerHalf = 6;
const Vector3 heldBagOffset{0, 1.9f, 0.3f};  // above the thrower's head, from its feet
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

struct EndScreenLabels {
    const char* screenName;
    const char* title;
    Color titleColor;
    const char* buttonName;
    const char* buttonLabel;
    Color tint;
};

// An end screen: a panel in the lower half (the body and its points float in the middle) with its
// title, the distance reached and one button; `bind` sets up the button's click binding. Returns the
// screen and the label that shows the distance.
std::pair<GameObject*, Tessel::Text*> EndScreen(const EndScreenLabels& labels, Transform& canvas,
                                                const std::function<void(Tessel::Button&)>& bind) {
    GameObject& screen = FullScreen(labels.screenName, canvas, labels.tint);
    GameObject& panel = UIObject("Panel", screen.transform(), {0.5f, 0.3f}, {0.5f, 0.5f}, {920, 520}, {0, 0});
    AddImage(panel, panelColor).SetCornerRadius(40);
    AddText(Centred("Title", panel.transform(), {880, 160}, {0, 150}), labels.title, 110,
            Tessel::TextAlignment::Center, labels.titleColor)
        .SetEffect(Tessel::TextEffect::Shadow, {0, 0, 0, 0.8f}, 5);
    Tessel::Text& distance =
        AddText(Centred("DistanceReached", panel.transform(), {880, 100}, {0, 20}), "", 60);
    // Anchored to the screen, not the panel, so that its place is known from the screen size alone.
    GameObject& button =
        UIObject(labels.buttonName, screen.transform(), {0.5f, 0.22f}, {0.5f, 0.5f}, {600, 170}, {0, 0});
    AddImage(button, buttonColor).SetCornerRadius(48);
    bind(button.AddComponent<Tessel::Button>());
    AddText(Centred("Label", button.transform(), {600, 170}), labels.buttonLabel, 72,
            Tessel::TextAlignment::Center, buttonTextColor);
    return {&screen, &distance};
}

// The aim gauge: a half-dial whose coloured zones show how good a press at each needle angle is
// (red gives nothing, yellow a fair throw, green a good one, the bright centre the best), and a
// thin needle turning about its base.
void BuildGauge(Transform& canvas, StrengthUIController& strengthUI) {
    GameObject& gauge = UIObject("Gauge", canvas, {0.5f, 0}, {0.5f, 0}, {760, 420}, {0, 0});
    AddImage(gauge, panelColor).SetCornerRadius(36);
    GameObject& dial = UIObject("Dial", gauge.transform(), {0.5f, 0}, {0.5f, 0}, {680, 340}, {0, 40});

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
    controller.strengthUI = &strengthUI;
}

// Two halves of lamps either side of the centre, the outermost ones the hottest.
StrengthUIController& BuildStrengthMeter(Transform& canvas) {
    GameObject& meter = UIObject("StrengthMeter", canvas, {0.5f, 0}, {0.5f, 0}, {960, 56}, {0, 450});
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
        const float heat = static_cast<float>(fromCentre) / (segmentsPerHalf - 1);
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
    AddImage(offImage, {0.35f, 0.35f, 0.35f, 1}).SetCornerRadius(18);
    AddText(offImage, "Muted", 44, Tessel::TextAlignment::Center, Color::Gray());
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

// Writes the distance the level ended with onto the end screens.
void ShowDistanceReached(StateManager& state, DistanceController& distance,
                         std::vector<Tessel::Ref<Tessel::Text>> labels) {
    state.OnGameStateChange.AddPersistentListener(
        [distance = Tessel::Ref<DistanceController>(&distance), labels,
         separator = DecimalSeparator(Tessel::Application::systemLocale())](GameState now, GameState) {
            if (now != GameState::Scores || !distance) return;
            for (const auto& label : labels)
                if (label)
                    label->SetText("Distance: " + FormatFixed(distance->distance, 2, separator) + " m");
        });
}

// Hints for the aim while the needle swings, and Space as a press for keyboard players.
class AimingHelp : public Tessel::Component {
public:
    Tessel::Ref<GameObject> hint;

    void Update() override {
        const bool aiming = StateManager::Instance()->ActualGameState() == GameState::BeforeShot;
        GaugeController* gauge = GaugeController::Instance();
        const bool waiting = aiming && gauge && !gauge->WasShot();
        if (hint && hint->activeSelf() != waiting) hint->SetActive(waiting);
        if (waiting && Tessel::Input::GetKeyDown(Tessel::KeyCode::Space)) gauge->Shoot();
    }
};

// Scene-side hooks an object's bindings hang on: its start, and each time it is shown.
class LifecycleHooks : public Tessel::Component {
public:
    Tessel::Event<> OnStarted, OnShown;

    void Start() override { OnStarted.Raise(); }
    void OnEnable() override { OnShown.Raise(); }
};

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
void BuildDistanceMarkers(const LevelDefinition& level, float groundEnd) {
    for (float at = level.zeroLineDistance + 5; at < groundEnd - 1; at += 5)
        Shape("DistanceMarker", {0, 0.01f, at}, PrimitiveShape::Plane, {24, 1, 0.08f}, {1, 1, 1, 0.45f},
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

void BuildLevel(const LevelDefinition& level) {
    // Game root: the scene-wide controllers.
    GameObject& root = GameObject::Create("GameController");
    root.AddComponent<GameController>();
    auto& state = root.AddComponent<StateManager>();
    root.AddComponent<QualityController>();
    SoundManager& sound = BuildSoundManager();
    auto& endScreens = root.AddComponent<EndScreenController>();
    auto& cameras = root.AddComponent<CameraChanger>();

    // Ground, zero line and scenery.
    const float groundStart = -6;
    // Drawn as a plane, so that the lines on it show and shapes cast their shadows onto it; solid as
    // a slab a metre thick below it.
    Shape("Ground", {0, 0, groundStart + level.groundLength / 2}, PrimitiveShape::Plane,
          {24, 1, level.groundLength}, level.ground, IDOfLayer::Ground)
        .AddComponent<Tessel::BoxCollider>(Vector3{24, 1, level.groundLength}, Vector3{0, -0.5f, 0})
        .SetMaterial({0.9f, 0.05f});
    GameObject& pointZero = WorldObject("PointZero", {0, 0, 0});
    GameObject& zeroLine = Shape("ZeroLine", {0, 0.02f, level.zeroLineDistance}, PrimitiveShape::Plane,
                                 {24, 1, 0.4f}, Color::White(), IDOfLayer::GroundForProjector);
    const float groundEnd = groundStart + level.groundLength;
    BuildDistanceMarkers(level, groundEnd);
    BuildScenery(level, groundEnd);
    Shape("Sign", {6, 3, level.groundLength * 0.6f}, PrimitiveShape::Box, {2, 2, 0.2f}, Color::Yellow())
        .AddComponent<RotateMe>();

    // The thrower, the held body and the launch direction.
    GameObject& thrower = Shape("Thrower", {0, 0.9f, 0}, PrimitiveShape::Capsule, {0.6f, 1.8f, 0.6f},
                                {0.2f, 0.4f, 0.9f, 1}, IDOfLayer::Character);
    auto& animator = thrower.AddComponent<Tessel::Animator>();
    auto& throwerVoice = thrower.AddComponent<Tessel::AudioSource>();
    throwerVoice.SetPlayOnAwake(false);
    throwerVoice.SetOutputAudioMixerGroup(sound.mixerGroup);
    GameObject& heldBag =
        Shape("HeldBag", heldBagOffset - Vector3{0, 0.9f, 0}, PrimitiveShape::Box, {0.5f, 0.35f, 0.7f},
              {0.6f, 0.4f, 0.2f, 1}, IDOfLayer::Character, &thrower.transform());
    GameObject& direction =
        WorldObject("ThrowingDirection", {0, 0, 0}, IDOfLayer::Default, &thrower.transform());
    direction.transform().SetLocalEulerAngles({-level.launchPitch, level.launchYaw, 0});
    std::vector<Tessel::Ref<GameObject>> dresses;
    const Color outfits[] = {{0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.8f, 0.3f, 1}, {0.9f, 0.9f, 0.9f, 1}};
    for (const Color& outfit : outfits) {
        GameObject& dress = Shape("Dress", {0, 0.2f, 0}, PrimitiveShape::Box, {0.65f, 0.5f, 0.65f}, outfit,
                                  IDOfLayer::Character, &thrower.transform());
        dress.SetActive(dresses.empty());
        dresses.emplace_back(&dress);
    }

    GameObject& bagObject = Shape("Bag", heldBagOffset, PrimitiveShape::Box, {0.5f, 0.35f, 0.7f},
                                  {0.6f, 0.4f, 0.2f, 1}, IDOfLayer::Crate);
    bagObject.AddComponent<Tessel::BoxCollider>(Vector3{0.5f, 0.35f, 0.7f}).SetMaterial({0.9f, 0.05f});
    auto& bag = bagObject.AddComponent<Tessel::Rigidbody>();
    bag.SetMass(2);
    bag.SetDrag(0.05f);
    bag.SetAngularDrag(0.8f);
    auto& bagVoice = bagObject.AddComponent<Tessel::AudioSource>();
    bagVoice.SetPlayOnAwake(false);
    bagVoice.SetOutputAudioMixerGroup(sound.mixerGroup);
    BindImpactSounds(bag, bagVoice, sound);

    std::vector<Tessel::Ref<Tessel::ParticleEffect>> confetti;
    for (float side : {-3.0f, 3.0f})
        confetti.emplace_back(&WorldObject("Confetti", {side, 0, level.zeroLineDistance})
                                   .AddComponent<Tessel::ParticleEffect>(2.0f));

    auto& throwing = thrower.AddComponent<ThrowingController>();
    throwing.playerAnimator = &animator;
    throwing.bag = &bag;
    throwing.animatedBag = &heldBag;
    throwing.throwingDirection = &direction.transform();
    throwing.strength = level.strength;
    throwing.winThrowFX = confetti;
    throwing.dresses = dresses;
    // The stored outfit is put on as the level starts.
    thrower.AddComponent<LifecycleHooks>().OnStarted +=
        [throwing = Tessel::Ref<ThrowingController>(&throwing)] {
            if (throwing) throwing->ChooseDress();
        };

    // Cameras: the real one with its brain, the virtual ones the changer switches between. While
    // aiming and in flight they stand behind the thrower and look down the course past the zero line,
    // so that a portrait screen shows the thrower just above the gauge, the flight up the screen and
    // the landing in the middle.
    GameObject& mainCamera = WorldObject("Main Camera", {0, 3, -8});
    mainCamera.SetTag("MainCamera");
    auto& camera = mainCamera.AddComponent<Tessel::Camera>();
    camera.SetCullingMask(~(1u << IDOfLayer::UI));
    camera.SetBackgroundColor(level.sky);
    mainCamera.AddComponent<Tessel::CameraBrain>();
    Transform& bagTransform = bagObject.transform();
    cameras.camera = &camera;
    GameObject& landingArea = WorldObject("LandingArea", {0, 0, level.zeroLineDistance + 7});
    cameras.aimingStartCamera =
        &VirtualCameraAt("CM AimingStart", {3.5f, 2.2f, 3.5f}, &thrower.transform(), introCameraPriority);
    cameras.aimingCamera = &VirtualCameraAt("CM Aiming", {1.5f, 6, -10}, &landingArea.transform());
    cameras.runCamera = &VirtualCameraAt("CM Run", {2, 6.5f, -11}, &landingArea.transform());
    auto& win = VirtualCameraAt("CM Win", {0, 0, 0}, &bagTransform);
    win.SetFollow(&bagTransform);
    win.SetFollowOffset({0, 5, -9});
    win.gameObject().AddComponent<Tessel::OrbitalFollow>();
    auto& rotator = win.gameObject().AddComponent<WinCameraRotator>();
    rotator.speed = 30;  // set playing when the camera goes live, so that the orbit starts behind the body
    cameras.winCamera = &win;
    const Tessel::Ref<CameraChanger> director(&cameras);
    cameras.failCamera = &VirtualCameraAt("CM Fail", {-7, 5, level.zeroLineDistance - 4}, &bagTransform);
    auto& bossOffice = VirtualCameraAt("CM BossOffice", {8, 3, 0}, &thrower.transform());
    cameras.bossOfficeCamera = &bossOffice;
    if (level.withJumpCamera) {
        cameras.jumpCamera = &VirtualCameraAt("CM Jump", {0, 6, -3}, &bagTransform);
        // The jump shot takes over as the body flies over the zero line.
        auto& marker = WorldObject("JumpMarker", {0, 0, level.zeroLineDistance}).AddComponent<CourseMarker>();
        marker.body = &bagTransform;
        marker.OnPassed += [director] {
            if (director) director->SetJumpCamera();
        };
    }
    if (level.withBoss) {
        // The office stands on the course where good throws come down, so that the body can strike
        // the boss; the office camera films it from its front corner, under the ceiling.
        const Vector3 office{-1.2f, 0, level.zeroLineDistance + 9};
        GameObject& animatedBoss =
            Shape("AnimatedBoss", office + Vector3{0, 0.9f, 0}, PrimitiveShape::Capsule, {0.7f, 1.8f, 0.7f},
                  {0.3f, 0.3f, 0.3f, 1}, IDOfLayer::Character);
        GameObject& rigidbodyBoss = Shape("RigidbodyBoss", office + Vector3{0, 0.9f, 0}, PrimitiveShape::Box,
                                          {0.7f, 1.8f, 0.7f}, {0.3f, 0.3f, 0.3f, 1}, IDOfLayer::Character);
        rigidbodyBoss.AddComponent<Tessel::BoxCollider>(Vector3{0.7f, 1.8f, 0.7f});
        rigidbodyBoss.AddComponent<Tessel::Rigidbody>().SetMass(80);
        rigidbodyBoss.SetActive(false);
        cameras.animatedBoss = &animatedBoss;
        cameras.rigidbodyBoss = &rigidbodyBoss;
        // The body striking the boss cuts to the office, once.
        bag.OnCollisionEnter += [director, boss = Tessel::Ref<GameObject>(&rigidbodyBoss),
                                 cut = std::make_shared<bool>(false)](const Tessel::Collision& hit) {
            if (*cut || !director || !boss || hit.gameObject != boss.Get()) return;
            *cut = true;
            director->SetBossOfficeCamera();
        };
        cameras.officeCeiling = &Shape("OfficeCeiling", office + Vector3{0, 4, 0}, PrimitiveShape::Box,
                                       {6, 0.2f, 6}, Color::Gray());
        bossOffice.transform().SetPosition(office + Vector3{4, 2.5f, -4});
        bossOffice.SetLookAt(&rigidbodyBoss.transform());
        cameras.bossOfficeCameraEaseTime = 1;  // a cut quick enough to arrive before the body comes to rest
    }

    // The UI: an overlay canvas scaled from the reference screen, and the camera the hand maps the
    // pointer through (in screen pixels).
    const float width = static_cast<float>(Tessel::Engine::Current()->Options().screenWidth);
    const float height = static_cast<float>(Tessel::Engine::Current()->Options().screenHeight);
    GameObject& uiCameraObject = WorldObject("UI Camera", {width / 2, height / 2, -10});
    auto& uiCamera = uiCameraObject.AddComponent<Tessel::Camera>();
    uiCamera.SetOrthographic(true);
    uiCamera.SetOrthographicSize(height / 2);
    uiCamera.SetCullingMask(1u << IDOfLayer::UI);
    uiCamera.SetDepth(1);

    GameObject& canvasObject = GameObject::Create("Canvas");
    canvasObject.SetLayer(IDOfLayer::UI);
    canvasObject.AddComponent<UIRect>();
    // The whole portrait layout stays on screen: scaled to the width on phones, to the height in a
    // window wider than the layout's shape.
    auto& uiCanvas = canvasObject.AddComponent<Tessel::Canvas>();
    uiCanvas.SetReferenceResolution(referenceScreen);
    uiCanvas.SetScreenMatchMode(Tessel::ScreenMatchMode::Expand);
    Transform& canvas = canvasObject.transform();
    Tessel::Text& hint = AddText(UIObject("AimHint", canvas, {0.5f, 0}, {0.5f, 0}, {1040, 90}, {0, 520}),
                                 "Tap, click or press Space when the needle is upright", 36);
    hint.SetEffect(Tessel::TextEffect::Outline, {0, 0, 0, 0.8f}, 3);
    root.AddComponent<AimingHelp>().hint = &hint.gameObject();

    StrengthUIController& strengthUI = BuildStrengthMeter(canvas);
    BuildGauge(canvas, strengthUI);

    const Tessel::Ref<EndScreenController> end(&endScreens);
    const Tessel::Ref<SoundManager> clicks(&sound);
    const auto bindJump = [end, clicks](void (EndScreenController::*jump)()) {
        return [end, clicks, jump](Tessel::Button& button) {
            button.onClick().AddPersistentListener([end, clicks, jump] {
                if (clicks) clicks->PlayClickSound();
                if (end) (end.Get()->*jump)();
            });
        };
    };
    const auto [winScreen, winDistance] = EndScreen({"WinScreen",
                                                     "Great throw!",
                                                     {1, 0.85f, 0.3f, 1},
                                                     "NextLevelButton",
                                                     "Next level",
                                                     {0.1f, 0.35f, 0.1f, 0.55f}},
                                                    canvas, bindJump(&EndScreenController::NextLevel));
    const auto [failScreen, failDistance] = EndScreen({"FailScreen",
                                                       "Missed!",
                                                       {1, 0.5f, 0.45f, 1},
                                                       "RestartButton",
                                                       "Try again",
                                                       {0.4f, 0.1f, 0.1f, 0.55f}},
                                                      canvas, bindJump(&EndScreenController::RestartLevel));
    endScreens.winScreen = winScreen;
    // The win screen is filmed by the win camera, orbiting the body from the moment it takes over.
    // Only a showing in Scores counts, not one as the level is built.
    winScreen->AddComponent<LifecycleHooks>().OnShown +=
        [director, rotator = Tessel::Ref<WinCameraRotator>(&rotator),
         phase = Tessel::Ref<StateManager>(&state)] {
            if (!director || !phase || phase->ActualGameState() != GameState::Scores) return;
            director->SetWinCamera();
            if (rotator) rotator->playing = true;
        };
    endScreens.failScreen = failScreen;
    // Over the end screens; between the coin panel and the sound switch when it slides up to the top
    // on a win.
    GameObject& readOut = UIObject("Distance", canvas, {0.5f, 1}, {0.5f, 1}, {440, 200}, {0, -300});
    auto& label = AddText(readOut, "", 72, Tessel::TextAlignment::Center, {1, 0.95f, 0.6f, 1});
    label.SetEffect(Tessel::TextEffect::Outline, {0.1f, 0.1f, 0.15f, 0.9f}, 4);
    auto& distance = readOut.AddComponent<DistanceController>();
    distance.distanceText = &label;
    distance.projectile = &bagTransform;
    distance.pointZero = &pointZero.transform();
    distance.pointZeroLine = &zeroLine.transform();

    ShowDistanceReached(state, distance, {winDistance, failDistance});
    // Drawn over the end screens.
    GUIController& gui = BuildScoreFeedback(root, canvas, uiCamera);
    BuildSoundButton(canvas, sound);
    BuildCaptureAids(canvas);
    BindPhaseFeedback(state, sound, gui, throwerVoice, bag, distance, level.name);
    BuildHand(canvas, uiCamera);
}

void AddLevelScenes(Tessel::Engine& engine) {
    Tessel::PhysicsWorld::Get();
    Tessel::TweenSystem::Get();
    Tessel::UIInputSystem::Get();
    Tessel::VisibilitySystem::Get();
    for (const LevelDefinition& level : LevelDefinitions())
        engine.AddScene(level.name, [&level](Tessel::Scene&) { BuildLevel(level); });
}

}  // namespace Game
