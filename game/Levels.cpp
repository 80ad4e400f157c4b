#include "game/Levels.h"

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
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ParticleEffect.h"
#include "engine/ui/UIInputSystem.h"
#include "engine/ui/UIRect.h"
#include "game/CameraChanger.h"
#include "game/CoinsPanel.h"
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
        {"Meadow", 14, 35, 0, 60, 4, false, false},
        {"Quarry", 16, 30, 8, 80, 6, true, false},
        {"Office", 12, 40, -6, 50, 3, false, true},
    };
    return levels;
}

namespace {

constexpr int segmentsPerHalf = 6;
const Vector3 heldBagOffset{0, 1.9f, 0.3f};  // above the thrower's head, from its feet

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

Tessel::Image& AddImage(GameObject& object, Color color) {
    auto& image = object.AddComponent<Tessel::Image>();
    image.SetColor(color);
    return image;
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

// An end screen with a title and one button; `bind` sets up the button's click binding.
GameObject& EndScreen(const char* name, const char* title, const char* buttonName, const char* buttonLabel,
                      Transform& canvas, Color tint, const std::function<void(Tessel::Button&)>& bind) {
    GameObject& screen = FullScreen(name, canvas, tint);
    GameObject& heading =
        UIObject("Title", screen.transform(), {0.5f, 0.65f}, {0.5f, 0.5f}, {900, 200}, {0, 0});
    heading.AddComponent<Tessel::Text>().SetText(title);
    GameObject& button =
        UIObject(buttonName, screen.transform(), {0.5f, 0.3f}, {0.5f, 0.5f}, {560, 180}, {0, 0});
    AddImage(button, {0.95f, 0.75f, 0.2f, 1});
    bind(button.AddComponent<Tessel::Button>());
    GameObject& label = UIObject("Label", button.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {560, 180}, {0, 0});
    label.AddComponent<Tessel::Text>().SetText(buttonLabel);
    return screen;
}

void BuildGauge(Transform& canvas, StrengthUIController& strengthUI) {
    GameObject& gauge = UIObject("Gauge", canvas, {0.5f, 0}, {0.5f, 0}, {640, 340}, {0, 0});
    AddImage(gauge, {0.15f, 0.15f, 0.2f, 0.9f});
    GameObject& redZone = UIObject("RedZone", gauge.transform(), {0.5f, 0}, {0.5f, 0}, {420, 300}, {0, 20});
    AddImage(redZone, {0.2f, 0.7f, 0.3f, 0.8f}).SetFilled(true);
    GameObject& arrow = UIObject("Arrow", gauge.transform(), {0.5f, 0}, {0.5f, 0}, {18, 300}, {0, 20});
    AddImage(arrow, Color::Red());
    auto& controller = gauge.AddComponent<GaugeController>();
    controller.arrow = &arrow.transform();
    controller.strengthUI = &strengthUI;
}

StrengthUIController& BuildStrengthMeter(Transform& canvas) {
    GameObject& meter = UIObject("StrengthMeter", canvas, {0.5f, 0}, {0.5f, 0}, {720, 60}, {0, 380});
    constexpr int segments = 2 * segmentsPerHalf;
    for (int i = 0; i < segments; ++i) {
        const float x = (static_cast<float>(i) - (segments - 1) / 2.0f) * 58;
        GameObject& segment =
            UIObject("Segment", meter.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 50}, {x, 0});
        AddImage(segment, Color::Gray());
        GameObject& lit = UIObject("Lit", segment.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 50}, {0, 0});
        const float heat = std::abs(static_cast<float>(i) - (segments - 1) / 2.0f) / (segments / 2.0f);
        AddImage(lit, Color::Lerp(Color::Yellow(), Color::Red(), heat));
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
    GameObject& root = UIObject("Hand", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200}, {0, 0});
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

// The audio assets every level shares, made on first use from the content's "Audio" folder: the
// clips, and a mixer whose "Game" group carries the sound switch ("Volume") under a Master that
// carries the mute during ads ("volume").
struct LevelAudio {
    std::shared_ptr<const Sounds> sounds;
    Tessel::AudioMixer mixer{"GameMixer"};
    Tessel::AudioMixerGroup& group = mixer.AddGroup("Game");

    LevelAudio() {
        Sounds loaded = Sounds::Load(Tessel::Engine::Current()->Options().contentPath / "Audio");
        loaded.backgroundClips[0] = MakeBackgroundMusic();
        sounds = std::make_shared<const Sounds>(std::move(loaded));
        mixer.ExposeVolume("Volume", group);
        mixer.ExposeVolume("volume", mixer.Master());
    }
    static LevelAudio& Get() {
        static LevelAudio audio;
        return audio;
    }
};

SoundManager& BuildSoundManager() {
    LevelAudio& audio = LevelAudio::Get();
    auto& manager = GameObject::Create("SoundManager").AddComponent<SoundManager>();
    manager.mixer = &audio.mixer;
    manager.mixerGroup = &audio.group;
    manager.sounds = audio.sounds;
    return manager;
}

Tessel::Text& AddText(GameObject& object, const std::string& text, float size,
                      Tessel::TextAlignment alignment, Color color = Color::White()) {
    auto& label = object.AddComponent<Tessel::Text>();
    label.SetText(text);
    label.SetFontSize(size);
    label.SetAlignment(alignment);
    label.SetColor(color);
    return label;
}

// The sound switch in the top right corner, showing the stored state.
void BuildSoundButton(Transform& canvas, SoundManager& sound) {
    GameObject& button = UIObject("SoundButton", canvas, {1, 1}, {1, 1}, {220, 120}, {-40, -40});
    AddImage(button, {0.15f, 0.15f, 0.2f, 0.8f});
    const Tessel::Ref<SoundManager> manager(&sound);
    button.AddComponent<Tessel::Button>().onClick().AddPersistentListener([manager] {
        if (!manager) return;
        manager->OnOffSound();
        manager->PlayClickSound();
    });
    const bool on = Tessel::Store().GetInt(KeyValueKeys::IsSoundEnabled, 1) > 0;
    GameObject& onImage =
        UIObject("SoundOn", button.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0});
    AddImage(onImage, {0.2f, 0.6f, 0.3f, 1});
    AddText(onImage, "Sound", 44, Tessel::TextAlignment::Center);
    onImage.SetActive(on);
    GameObject& offImage =
        UIObject("SoundOff", button.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0});
    AddImage(offImage, {0.35f, 0.35f, 0.35f, 1});
    AddText(offImage, "Muted", 44, Tessel::TextAlignment::Center, Color::Gray());
    offImage.SetActive(!on);
    sound.soundOnImg = &onImage;
    sound.soundOffImg = &offImage;
}

// The coin counter in the top left corner, and the floating label template the points effects copy.
GUIController& BuildScoreFeedback(GameObject& root, Transform& canvas, Tessel::Camera& uiCamera) {
    GameObject& coins = UIObject("CoinsPanel", canvas, {0, 1}, {0, 1}, {400, 120}, {40, -40});
    coins.AddComponent<CoinsPanel>().coinsText =
        &AddText(coins, "<sprite=0> 0", 64, Tessel::TextAlignment::Left, Color::Yellow());

    GameObject& points = UIObject("PointsText", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 120}, {0, 0});
    points.SetActive(false);
    auto& positioner = points.AddComponent<UIWorldPositioner>();
    positioner.rectTrans = points.GetComponent<UIRect>();
    positioner.uiCam = &uiCamera;
    positioner.canvasTrans = canvas.gameObject().GetComponent<UIRect>();
    positioner.offset = {0, 1.5f, 0};  // above the body, clear of it
    GameObject& label = UIObject("Label", points.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 120}, {0, 0});
    positioner.text = &AddText(label, "", 80, Tessel::TextAlignment::Center, Color::Yellow());

    auto& gui = root.AddComponent<GUIController>();
    gui.pointsTextPrefab = &positioner;
    return gui;
}

// Development read-outs: the frame rate (F shows and hides it) and the caption for video capture
// (V fires its show and hide triggers).
void BuildCaptureAids(Transform& canvas) {
    GameObject& fps = UIObject("FPSCounter", canvas, {0, 1}, {0, 1}, {260, 70}, {40, -170});
    auto& counter = fps.AddComponent<FPSCounter>();
    counter.text = &AddText(fps, "", 40, Tessel::TextAlignment::Left);
    counter.toggleKey = Tessel::KeyCode::F;

    GameObject& caption = UIObject("TextForVideo", canvas, {0.5f, 1}, {0.5f, 1}, {900, 120}, {0, -170});
    AddText(caption, "One press. One throw.", 60, Tessel::TextAlignment::Center).SetAlpha(0);
    caption.AddComponent<Tessel::Animator>();
    caption.AddComponent<TextForVideoController>().key = Tessel::KeyCode::V;
}

// The level's sounds and points, bound to its phases: music from the start, the engine loop while
// aiming, the throw, and at the end the landing with the fanfare and the distance's points on a win.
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
            sound->PlayCarLandingSound();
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
    Shape("Ground", {0, -0.5f, groundStart + level.groundLength / 2}, PrimitiveShape::Box,
          {24, 1, level.groundLength}, {0.35f, 0.6f, 0.3f, 1}, IDOfLayer::Ground)
        .AddComponent<Tessel::BoxCollider>(Vector3{24, 1, level.groundLength})
        .SetMaterial({0.9f, 0.05f});
    GameObject& pointZero = WorldObject("PointZero", {0, 0, 0});
    GameObject& zeroLine = Shape("ZeroLine", {0, 0.01f, level.zeroLineDistance}, PrimitiveShape::Plane,
                                 {24, 1, 0.2f}, Color::White(), IDOfLayer::GroundForProjector);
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

    // Cameras: the real one with its brain, the virtual ones the changer switches between.
    GameObject& mainCamera = WorldObject("Main Camera", {0, 3, -8});
    mainCamera.SetTag("MainCamera");
    auto& camera = mainCamera.AddComponent<Tessel::Camera>();
    camera.SetCullingMask(~(1u << IDOfLayer::UI));
    mainCamera.AddComponent<Tessel::CameraBrain>();
    Transform& bagTransform = bagObject.transform();
    cameras.camera = &camera;
    cameras.aimingStartCamera =
        &VirtualCameraAt("CM AimingStart", {4, 2.5f, 3}, &thrower.transform(), introCameraPriority);
    cameras.aimingCamera = &VirtualCameraAt("CM Aiming", {1.2f, 2.6f, -4}, &zeroLine.transform());
    auto& run = VirtualCameraAt("CM Run", {0, 0, 0}, &bagTransform);
    run.SetFollow(&bagTransform);
    run.SetFollowOffset({-5, 2.5f, -5});
    cameras.runCamera = &run;
    auto& win = VirtualCameraAt("CM Win", {0, 0, 0}, &bagTransform);
    win.SetFollow(&bagTransform);
    win.SetFollowOffset({0, 4, -7});
    win.gameObject().AddComponent<Tessel::OrbitalFollow>();
    auto& rotator = win.gameObject().AddComponent<WinCameraRotator>();
    rotator.speed = 30;
    rotator.playing = true;
    cameras.winCamera = &win;
    cameras.failCamera = &VirtualCameraAt("CM Fail", {-6, 4, level.zeroLineDistance}, &bagTransform);
    cameras.bossOfficeCamera = &VirtualCameraAt("CM BossOffice", {8, 3, 0}, &thrower.transform());
    if (level.withJumpCamera) cameras.jumpCamera = &VirtualCameraAt("CM Jump", {0, 6, -3}, &bagTransform);
    if (level.withBoss) {
        GameObject& animatedBoss = Shape("AnimatedBoss", {5, 0.9f, 2}, PrimitiveShape::Capsule,
                                         {0.7f, 1.8f, 0.7f}, {0.3f, 0.3f, 0.3f, 1}, IDOfLayer::Character);
        GameObject& rigidbodyBoss = Shape("RigidbodyBoss", {5, 0.9f, 2}, PrimitiveShape::Box,
                                          {0.7f, 1.8f, 0.7f}, {0.3f, 0.3f, 0.3f, 1}, IDOfLayer::Character);
        rigidbodyBoss.AddComponent<Tessel::BoxCollider>(Vector3{0.7f, 1.8f, 0.7f});
        rigidbodyBoss.AddComponent<Tessel::Rigidbody>().SetMass(80);
        rigidbodyBoss.SetActive(false);
        cameras.animatedBoss = &animatedBoss;
        cameras.rigidbodyBoss = &rigidbodyBoss;
        cameras.officeCeiling =
            &Shape("OfficeCeiling", {5, 4, 2}, PrimitiveShape::Box, {6, 0.2f, 6}, Color::Gray());
    }

    // The UI: an overlay canvas in screen pixels, and the camera the hand maps the pointer through.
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
    canvasObject.AddComponent<Tessel::Canvas>();
    Transform& canvas = canvasObject.transform();

    StrengthUIController& strengthUI = BuildStrengthMeter(canvas);
    BuildGauge(canvas, strengthUI);

    GameObject& readOut = UIObject("Distance", canvas, {0.5f, 1}, {0.5f, 1}, {600, 180}, {0, -320});
    auto& label = readOut.AddComponent<Tessel::Text>();
    label.SetFontSize(64);
    auto& distance = readOut.AddComponent<DistanceController>();
    distance.distanceText = &label;
    distance.projectile = &bagTransform;
    distance.pointZero = &pointZero.transform();
    distance.pointZeroLine = &zeroLine.transform();

    const Tessel::Ref<EndScreenController> end(&endScreens);
    const Tessel::Ref<SoundManager> clicks(&sound);
    endScreens.winScreen = &EndScreen("WinScreen", "Great throw!", "NextLevelButton", "Next level", canvas,
                                      {0.1f, 0.4f, 0.1f, 0.6f}, [end, clicks](Tessel::Button& button) {
                                          button.onClick().AddPersistentListener([end, clicks] {
                                              if (clicks) clicks->PlayClickSound();
                                              if (end) end->NextLevel();
                                          });
                                      });
    endScreens.failScreen = &EndScreen("FailScreen", "Try again", "RestartButton", "Restart", canvas,
                                       {0.4f, 0.1f, 0.1f, 0.6f}, [end, clicks](Tessel::Button& button) {
                                           button.onClick().AddPersistentListener([end, clicks] {
                                               if (clicks) clicks->PlayClickSound();
                                               if (end) end->RestartLevel();
                                           });
                                       });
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
