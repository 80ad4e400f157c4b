#pragma once
// The level's audio player. It creates its sources on its own object when they are first used, each
// routed to mixerGroup, and plays short gameplay sounds from a pool of ten sources that steals the
// least important busy one. It keeps the sound switch in the stored settings ("IsSoundEnabled": 10
// on, 0 off, absent = on) and applies it through the mixer's "Volume" parameter. Every operation is
// an entry point for scene bindings; PlayCarSound has the phase-change signature.

#include <array>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/tween/Tween.h"
#include "game/GameState.h"
#include "game/Singleton.h"
#include "game/Sounds.h"

namespace Game {

class SoundManager : public Singleton<SoundManager> {
public:
    static constexpr bool enableBackgroundMusic = true;
    static constexpr float shreddingVolume = 0.5f;
    static constexpr float shreddingSoundDuration = 2;
    static constexpr float shreddingSoundFadeInOutDuration = 0.1f;
    static constexpr int gameplaySourceCount = 10;

    // Editor-set. The mixer and the sounds are assets that outlive the scene.
    Tessel::AudioMixer* mixer = nullptr;
    Tessel::AudioMixerGroup* mixerGroup = nullptr;
    std::shared_ptr<const Sounds> sounds;
    Tessel::Ref<Tessel::GameObject> soundOnImg, soundOffImg;  // the sound switch button's two images

    void Awake() override;  // applies the stored switch
    void Update() override;

    // The sources, created on first use.
    Tessel::AudioSource& MusicAs();  // its volume is set to 0.5 on every access
    Tessel::AudioSource& ButtonsAs();
    Tessel::AudioSource& OtherAs();
    Tessel::AudioSource& ShreddingAS();  // created playing its loop silently
    Tessel::AudioSource& BladesAS();
    Tessel::AudioSource& EngineAS();
    Tessel::AudioSource& GameplayAS(int index);  // 0 .. gameplaySourceCount - 1

    // Plays on the first idle pool source; with all busy, steals the one with the largest priority
    // number that is at least `priority` (the lower index on a tie). Null when none qualifies.
    Tessel::AudioSource* PlayGameplaySound(const Sounds::Clip& clip, float volume, float pitch, int priority,
                                           bool loop);

    void PlayExplosionSound(Tessel::AudioSource& source);
    void PlaySpringSound(Tessel::AudioSource& source);
    void PlayStuntPopupSound();
    void PlayShowingButtonSound();
    // At most one crate sound per 0.1 s of game time; louder for stronger hits.
    void PlayCrateSound(Tessel::AudioSource& source, float hitStrength);
    void PlayFanfareSound();
    void PlayMoneyCountSound();
    void StopMoneyCountSound();
    void PlayCoinSound();
    void PlayColorChangeSound();
    void PlayCheckpointSound(float pitchHeight);  // pitchHeight is not used
    Tessel::AudioSource* PlayJetEngineSound();
    void EndJetEngineSound(Tessel::AudioSource& source);  // fades out over 2 s, then stops it
    // Plays the caught sound and starts the shredding loop's fade (see Update).
    void PlayShreddingSound(bool isGoodCar);
    void PlayUpdateButtonSound();
    void PlayClickSound();
    void PlayUpgradeButtonSound(const Sounds::Clip& clip);
    // At most one character hit per 0.2 s of game time.
    void PlayCharacterHitSound(Tessel::AudioSource& source);
    void PlayCrashSound();
    void PlayCarLandingSound();
    void PlayBackGroundMusic(const std::string& sceneName);  // sceneName is not used
    // Starts the engine loop, fading in, when aiming begins.
    void PlayCarSound(GameState currentState, GameState lastState);
    void StartGameplaySounds();
    void SetupEndGameSounds(bool isWin);  // on a loss stops the engine, blades and shredding loops

    bool IsSoundEnabled() const;
    void EnableDisablePlayingSounds(bool enableSound);
    void OnOffSound();
    // Silences the mixer's "volume" while an ad plays; does nothing with the sound switched off.
    void MuteSoundForAd(bool mute);
    void LoadLastSoundSettings();

private:
    // The source `source` names, created on this object (routed to mixerGroup) when it does not exist.
    Tessel::AudioSource& SourceOf(Tessel::Ref<Tessel::AudioSource>& source, bool loop);
    // Sets a random pitch in [0.95, 1] on `source` and plays `clip` once over what it plays.
    void PlayOneShotWithRandomPitch(Tessel::AudioSource& source, const Sounds::Clip& clip);
    float RandomPitch(float min = 0.95f, float max = 1.0f);
    Tessel::Tween FadeVolume(Tessel::AudioSource& source, float to, float duration);
    void UpdateShreddingFade(Tessel::AudioSource& shredding);

    float lastCarShreddingStart = std::numeric_limits<float>::lowest();
    float lastCratePlayTime = 0;
    float lastHitCharacterSoundTime = 0;

    Tessel::Ref<Tessel::AudioSource> musicAs, buttonsAs, otherAs, shreddingAs, bladesAs, engineAs;
    std::array<Tessel::Ref<Tessel::AudioSource>, gameplaySourceCount> gameplayAs;
    std::minstd_rand random{std::random_device{}()};
};

}  // namespace Game
