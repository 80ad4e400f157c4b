#pragma once
// Plays clips on its object: one main clip (Play, Pause, Stop, loop, time) and any number of
// one-shots layered over it (PlayOneShot). Its samples are mixed by the engine's AudioSystem while
// the source is enabled and its object active; disabling it stops it. Volume and pitch are read
// at every mix, so tweening them takes effect at once. The output group, when set, must belong to
// a mixer that outlives the source.

#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"

namespace Tessel {

class AudioSource final : public Component {
public:
    AudioSource() : Component(false) {}

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    void SetClip(std::shared_ptr<AudioClip> clip);  // stops the main clip when it changes
    float volume() const { return volume_; }
    void SetVolume(float volume);  // clamped to 0..1
    float pitch() const { return pitch_; }
    void SetPitch(float pitch);  // playback rate; clamped to 0..3 (2 plays twice as fast, an octave up)
    bool loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    int priority() const { return priority_; }
    void SetPriority(int priority);  // 0 (most important) .. 256; for the caller's voice management
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool play) { playOnAwake_ = play; }  // plays the clip when enabled
    bool mute() const { return mute_; }
    void SetMute(bool mute) { mute_ = mute; }  // silent, but time goes on
    AudioMixerGroup* outputAudioMixerGroup() const { return output_; }
    void SetOutputAudioMixerGroup(AudioMixerGroup* group) { output_ = group; }

    // Starts the main clip from the beginning (from `time` after SetTime); nothing without a clip.
    void Play();
    void Pause();  // keeps the position; Play or UnPause resumes
    void UnPause();
    void Stop();  // the main clip and every one-shot
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1);

    // The main clip plays, or a one-shot is still sounding.
    bool isPlaying() const;
    float time() const;  // seconds into the main clip
    void SetTime(float seconds);

    // Adds this source's next `frames` stereo frames into `out` (interleaved) with `gain`
    // and advances it. Called by the AudioSystem.
    void MixInto(float* out, int frames, float gain);
    // Moves on by `frames` exactly as MixInto would, without making the sound: clips end, loops
    // wrap and time() advances. For output nobody will hear. Called by the AudioSystem.
    void Advance(int frames);

    void OnEnable() override;
    void OnDisable() override;

private:
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        double position = 0;  // in clip frames
        float volumeScale = 1;
    };
    // Moves a voice on by `frames`, adding its sound into `out` when audible; false when it ran
    // off the end of its clip.
    template <bool kAudible>
    bool PlayVoice(Voice& voice, float* out, int frames, float gain, bool looping) const;

    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1, pitch_ = 1;
    bool loop_ = false, playOnAwake_ = true, mute_ = false;
    int priority_ = 128;
    AudioMixerGroup* output_ = nullptr;

    Voice main_;
    bool playing_ = false, paused_ = false;
    std::vector<Voice> oneShots_;
};

}  // namespace Tessel
