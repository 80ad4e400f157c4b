/*
 * Plays the game's sounds through audio sources that are created on this object when first needed
 * and then reused. Short gameplay sounds share a fixed set of sources handed out by
 * PlayGameplaySound, longer-running ones such as the engine and blades keep their own, and some
 * effects play on a source the caller passes in. Volumes change over time through FadeVolume
 * tweens or, for shredding, in Update from the time PlayShreddingSound records. The on/off choice
 * lives in the key-value store. The mixer has to be assigned before Awake and the sounds before
 * the first Update, which already use them.
 */
#include "game/SoundManager.h"

#include "engine/Engine.h"
#include "engine/KeyValueStore.h"
#include "engine/Math.h"
#include "engine/Time.h"
#include "engine/tween/Tween.h"
#include "game/KeyValueKeys.h"

namespace Game {

using Tessel::AudioSource;

namespace {

constexpr float soundOnDecibels = 0;
constexpr float soundOffDecibels = Tessel::AudioMixer::kSilentDecibels;
constexpr int soundOnValue = 10, soundOffValue = 0;
constexpr float musicVolume = 0.5f;
constexpr float crateInterval = 0.1f, characterHitInterval = 0.2f;

float Now() {
    return static_cast<float>(Tessel::Time::time());
}

}  // namespace

void SoundManager::Awake() {
    // Brings the mixer in line with the stored choice. On a first run the default of 1 counts as
    // on, and 10 is written back in its place.
    EnableDisablePlayingSounds(IsSoundEnabled());
}

void SoundManager::Update() {
    AudioSource& engine = EngineAS();
    if (engine.isPlaying()) engine.SetPitch(1.1f);
    // Asking for the source creates it on the first frame, so the shredding loop runs from then on
    // and only its volume changes.
    AudioSource& shredding = ShreddingAS();
    if (shredding.isPlaying()) UpdateShreddingFade(shredding);
}

void SoundManager::UpdateShreddingFade(AudioSource& shredding) {
    // Negative until shreddingSoundDuration has passed since the last start, so the volume keeps
    // rising towards shreddingVolume during that time. A new start moves the reference point and
    // prolongs the sound.
    const float t = Now() - (lastCarShreddingStart + shreddingSoundDuration);
    // A full sweep between 0 and shreddingVolume takes shreddingSoundFadeInOutDuration seconds at
    // any frame rate.
    const float step = shreddingVolume * Tessel::Time::deltaTime() / shreddingSoundFadeInOutDuration;
    if (t > 1) {
        if (shredding.volume() > 0) shredding.SetVolume(0);
    } else if (t < shreddingSoundFadeInOutDuration) {
        shredding.SetVolume(Tessel::Mathf::MoveTowards(shredding.volume(), shreddingVolume, step));
    } else if (t < shreddingSoundDuration - shreddingSoundFadeInOutDuration) {
        shredding.SetVolume(Tessel::Mathf::MoveTowards(shredding.volume(), 0, step));
    }
}

// Returns the source held in the given field, creating it if the field is empty. The loop flag
// matters at creation only, so a later call leaves an existing source's setting alone.
AudioSource& SoundManager::SourceOf(Tessel::Ref<AudioSource>& source, bool loop) {
    if (!source) {
        auto& created = gameObject().AddComponent<AudioSource>();
        created.SetOutputAudioMixerGroup(mixerGroup);
        created.SetPlayOnAwake(false);
        created.SetLoop(loop);
        source = &created;
    }
    return *source;
}

AudioSource& SoundManager::MusicAs() {
    AudioSource& music = SourceOf(musicAs, true);
    // Set on every call, so whoever asks for the music source also puts its volume back to 0.5.
    music.SetVolume(musicVolume);
    return music;
}

AudioSource& SoundManager::ButtonsAs() {
    return SourceOf(buttonsAs, false);
}

AudioSource& SoundManager::OtherAs() {
    return SourceOf(otherAs, false);
}

AudioSource& SoundManager::ShreddingAS() {
    // Returning early keeps later calls from restarting the clip and dropping the volume to 0 in
    // the middle of a fade.
    if (shreddingAs) return *shreddingAs;
    AudioSource& shredding = SourceOf(shreddingAs, true);
    shredding.SetClip(sounds->shredding);
    shredding.SetVolume(0);
    shredding.Play();
    return shredding;
}

AudioSource& SoundManager::BladesAS() {
    if (bladesAs) return *bladesAs;
    AudioSource& blades = SourceOf(bladesAs, true);
    blades.SetClip(sounds->bladesEngine);
    return blades;
}

AudioSource& SoundManager::EngineAS() {
    return SourceOf(engineAs, true);
}

AudioSource& SoundManager::GameplayAS(int index) {
    return SourceOf(gameplayAs.at(static_cast<std::size_t>(index)), false);
}

// Takes the first idle gameplay source, or replaces a sound when all are busy. A larger priority
// number means less important. Returns null, with nothing played, when every busy source has a
// smaller number than the new sound, so callers that use the result must check it.
AudioSource* SoundManager::PlayGameplaySound(const Sounds::Clip& clip, float volume, float pitch,
                                             int priority, bool loop) {
    AudioSource* chosen = nullptr;
    for (int i = 0; i < gameplaySourceCount && !chosen; ++i)
        if (!GameplayAS(i).isPlaying()) chosen = &GameplayAS(i);
    if (!chosen) {
        // All are busy: the least important one that is no more important than the new sound.
        for (int i = 0; i < gameplaySourceCount; ++i) {
            AudioSource& candidate = GameplayAS(i);
            // With busy sources at 1, 5 and 3 and a new sound at 2, the one at 5 is replaced. The
            // strict comparison lets the earliest source win a tie, so among sources all at 1 a
            // new sound at 1 takes the first.
            if (candidate.priority() >= priority && (!chosen || candidate.priority() > chosen->priority()))
                chosen = &candidate;
        }
        if (!chosen) return nullptr;
    }
    // Every setting is written again because the source may still carry those of the sound it
    // played before.
    chosen->SetClip(clip);
    chosen->SetPitch(pitch);
    chosen->SetPlayOnAwake(false);
    chosen->SetVolume(volume);
    chosen->SetLoop(loop);
    chosen->SetPriority(priority);
    chosen->Play();
    return chosen;
}

float SoundManager::RandomPitch(float min, float max) {
    return std::uniform_real_distribution<float>(min, max)(random);
}

void SoundManager::PlayOneShotWithRandomPitch(AudioSource& source, const Sounds::Clip& clip) {
    source.SetPitch(RandomPitch());
    source.PlayOneShot(clip);
}

Tessel::Tween SoundManager::FadeVolume(AudioSource& source, float to, float duration) {
    // The tween outlives this call, so its callbacks hold a Ref and not the reference itself. Once
    // the source is destroyed the getter gives 0 and the setter does nothing.
    const Tessel::Ref<AudioSource> target(&source);
    return Tessel::Tween::To([target] { return target ? target->volume() : 0.0f; },
                             [target](float volume) {
                                 if (target) target->SetVolume(volume);
                             },
                             to, duration)
        .SetTarget(source);
}

void SoundManager::PlayExplosionSound(AudioSource& source) {
    PlayOneShotWithRandomPitch(source, sounds->barrelExplosion);
}

void SoundManager::PlaySpringSound(AudioSource& source) {
    PlayOneShotWithRandomPitch(source, sounds->spring);
}

void SoundManager::PlayStuntPopupSound() {
    if (sounds->stuntPopup) PlayOneShotWithRandomPitch(MusicAs(), sounds->stuntPopup);
}

void SoundManager::PlayShowingButtonSound() {
    PlayOneShotWithRandomPitch(MusicAs(), sounds->showButton);
}

void SoundManager::PlayCrateSound(AudioSource& source, float hitStrength) {
    // Hits within 0.1 s of the last one played are dropped. The time is recorded only when a sound
    // plays, so a steady stream of contacts still sounds at intervals and is not silenced for
    // good.
    if (Now() - lastCratePlayTime <= crateInterval) return;
    source.SetPitch(RandomPitch(0.95f, 1.05f));
    source.PlayOneShot(sounds->hitingCrate, hitStrength);
    lastCratePlayTime = Now();
}

void SoundManager::PlayFanfareSound() {
    if (enableBackgroundMusic) PlayOneShotWithRandomPitch(MusicAs(), sounds->fanfare);
}

void SoundManager::PlayMoneyCountSound() {
    if (!enableBackgroundMusic) return;
    AudioSource& other = OtherAs();
    other.SetPitch(RandomPitch());
    // Loops until StopMoneyCountSound is called, as the counting has no fixed length here.
    other.SetLoop(true);
    other.SetClip(sounds->countingMoney);
    other.Play();
}

void SoundManager::StopMoneyCountSound() {
    AudioSource& other = OtherAs();
    other.SetLoop(false);
    other.SetClip(nullptr);
    other.Stop();
}

void SoundManager::PlayCoinSound() {
    PlayGameplaySound(sounds->coinCollected, 1, 1, 1, false);
}

void SoundManager::PlayColorChangeSound() {
    PlayGameplaySound(sounds->colorChange, 0.75f, 1, 1, false);
}

void SoundManager::PlayCheckpointSound(float /*pitchHeight*/) {
    PlayGameplaySound(sounds->checkpoint, 1, 1, 1, false);
    PlayGameplaySound(sounds->checkpointDing, 0.05f, 1, 1, false);
}

AudioSource* SoundManager::PlayJetEngineSound() {
    return PlayGameplaySound(sounds->jet, 0.4f, 1, 1, false);
}

void SoundManager::EndJetEngineSound(AudioSource& source) {
    const Tessel::Ref<AudioSource> target(&source);
    // Stops the source only after the two-second fade to 0 has completed. The Ref is checked again
    // because the source may be gone by then.
    FadeVolume(source, 0, 2).OnComplete([target] {
        if (target) target->Stop();
    });
}

void SoundManager::PlayShreddingSound(bool isGoodCar) {
    // Recording the time is all the looping shredding sound needs, since Update raises and lowers
    // its volume from it. The clip played below is a separate one-off sound.
    lastCarShreddingStart = Now();
    if (isGoodCar)
        PlayGameplaySound(sounds->carCached, 0.75f, 1, 1, false);
    else
        PlayGameplaySound(sounds->wrongCarCached, 0.5f, 1, 1, false);
}

void SoundManager::PlayUpdateButtonSound() {
    PlayOneShotWithRandomPitch(ButtonsAs(), sounds->upgradeButton);
}

void SoundManager::PlayClickSound() {
    PlayOneShotWithRandomPitch(ButtonsAs(), sounds->click);
}

void SoundManager::PlayUpgradeButtonSound(const Sounds::Clip& clip) {
    if (clip) PlayOneShotWithRandomPitch(ButtonsAs(), clip);
}

void SoundManager::PlayCharacterHitSound(AudioSource& source) {
    if (Now() - lastHitCharacterSoundTime <= characterHitInterval) return;
    PlayOneShotWithRandomPitch(source, sounds->hitingCharacter);
    lastHitCharacterSoundTime = Now();
}

void SoundManager::PlayCrashSound() {
    const Sounds::Clip* crashes[] = {&sounds->carCrash1, &sounds->carCrash2, &sounds->carCrash3};
    // Both ends of the distribution are included, so 0 to 2 covers all three clips.
    PlayGameplaySound(*crashes[std::uniform_int_distribution<int>(0, 2)(random)], 0.3f, 1, 1, false);
}

void SoundManager::PlayCarLandingSound() {
    const Sounds::Clip* landings[] = {&sounds->carLanding, &sounds->carLanding2};
    PlayGameplaySound(*landings[std::uniform_int_distribution<int>(0, 1)(random)], 0.8f, 1, 1, false);
}

void SoundManager::PlayBackGroundMusic(const std::string& /*sceneName*/) {
    if (!enableBackgroundMusic) return;
    AudioSource& music = MusicAs();
    music.SetLoop(true);
    music.SetClip(sounds->backgroundClips.at(0));
    music.Play();
}

void SoundManager::PlayCarSound(GameState currentState, GameState /*lastState*/) {
    // The engine loop starts on entering BeforeShot alone, and other states leave it as it is.
    if (currentState != GameState::BeforeShot) return;
    AudioSource& engine = EngineAS();
    engine.SetClip(sounds->engine);
    engine.SetLoop(true);
    // Starting from 0 lets the two-second fade to 0.1 bring the engine in without a jump in
    // loudness.
    engine.SetVolume(0);
    FadeVolume(engine, 0.1f, 2);
    engine.Play();
}

void SoundManager::StartGameplaySounds() {
    AudioSource& blades = BladesAS();
    blades.SetVolume(0);
    blades.Play();
    FadeVolume(blades, 0.25f, 3);
}

void SoundManager::SetupEndGameSounds(bool isWin) {
    if (isWin) return;
    EngineAS().Stop();
    BladesAS().Stop();
    // Tests the field and not ShreddingAS(), which would create the source and start it playing
    // just to stop it.
    if (shreddingAs) shreddingAs->Stop();
}

bool SoundManager::IsSoundEnabled() const {
    // With nothing stored the default of 1 makes sound on, and any value above 0 counts as on,
    // including the 10 written by EnableDisablePlayingSounds.
    return Tessel::Store().GetInt(KeyValueKeys::IsSoundEnabled, 1) > 0;
}

void SoundManager::EnableDisablePlayingSounds(bool enableSound) {
    Tessel::KeyValueStore& store = Tessel::Store();
    store.SetInt(KeyValueKeys::IsSoundEnabled, enableSound ? soundOnValue : soundOffValue);
    store.Save();  // the player's choice survives a run that is killed later
    mixer->SetFloat("Volume", enableSound ? soundOnDecibels : soundOffDecibels);
}

void SoundManager::OnOffSound() {
    // The new state is the opposite of the stored one, and it is saved before the two images are
    // switched, so exactly one of them is active if both are set.
    const bool on = !IsSoundEnabled();
    EnableDisablePlayingSounds(on);
    if (soundOnImg) soundOnImg->SetActive(on);
    if (soundOffImg) soundOffImg->SetActive(!on);
}

void SoundManager::MuteSoundForAd(bool mute) {
    if (IsSoundEnabled()) mixer->SetFloat("volume", mute ? soundOffDecibels : soundOnDecibels);
}

void SoundManager::LoadLastSoundSettings() {
    EnableDisablePlayingSounds(IsSoundEnabled());
}

}  // namespace Game
