#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/audio/AudioSystem.h"

namespace Tessel {

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == clip_) return;
    clip_ = std::move(clip);
    playing_ = paused_ = false;
    main_ = Voice{clip_};
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}
void AudioSource::SetPitch(float pitch) {
    pitch_ = std::clamp(pitch, 0.0f, 3.0f);
}
void AudioSource::SetPriority(int priority) {
    priority_ = std::clamp(priority, 0, 256);
}

void AudioSource::Play() {
    if (!clip_) return;
    if (playing_ && !paused_) main_.position = 0;  // a paused clip resumes, a playing one restarts
    playing_ = true;
    paused_ = false;
}

void AudioSource::Pause() {
    if (playing_) paused_ = true;
}

void AudioSource::UnPause() {
    paused_ = false;
}

void AudioSource::Stop() {
    playing_ = paused_ = false;
    main_.position = 0;
    oneShots_.clear();
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (clip) oneShots_.push_back(Voice{std::move(clip), 0, volumeScale});
}

bool AudioSource::isPlaying() const {
    return (playing_ && !paused_) || !oneShots_.empty();
}

float AudioSource::time() const {
    return static_cast<float>(main_.position / AudioClip::kFrequency);
}

void AudioSource::SetTime(float seconds) {
    const double frames = clip_ ? clip_->frames() : 0;
    main_.position = std::clamp(static_cast<double>(seconds) * AudioClip::kFrequency, 0.0, frames);
}

bool AudioSource::MixVoice(Voice& voice, float* out, int frames, float gain, bool looping) const {
    const std::vector<float>& samples = voice.clip->samples();
    const int length = voice.clip->frames();
    if (length == 0) return false;
    gain *= voice.volumeScale;
    for (int f = 0; f < frames; ++f) {
        if (voice.position >= length) {
            if (!looping) return false;
            voice.position -= length;
        }
        // Linear interpolation between neighbouring frames resamples for any pitch.
        const auto index = static_cast<std::size_t>(voice.position);
        std::size_t next = index + 1;
        if (next >= static_cast<std::size_t>(length)) next = looping ? 0 : index;
        const float weight = static_cast<float>(voice.position - static_cast<double>(index));
        for (std::size_t c = 0; c < AudioClip::kChannels; ++c) {
            const float a = samples[index * AudioClip::kChannels + c];
            const float b = samples[next * AudioClip::kChannels + c];
            out[static_cast<std::size_t>(f) * AudioClip::kChannels + c] += (a + (b - a) * weight) * gain;
        }
        voice.position += pitch_;
    }
    return looping || voice.position < length;
}

void AudioSource::MixInto(float* out, int frames, float gain) {
    if (output_) gain *= output_->Gain();
    gain *= mute_ ? 0.0f : volume_;
    if (playing_ && !paused_ && !MixVoice(main_, out, frames, gain, loop_)) {
        playing_ = false;
        main_.position = 0;
    }
    std::erase_if(oneShots_, [&](Voice& v) { return !MixVoice(v, out, frames, gain, false); });
}

void AudioSource::OnEnable() {
    if (auto* audio = Engine::Current()->GetSystem<AudioSystem>()) audio->Register(*this);
    if (playOnAwake_) Play();
}

void AudioSource::OnDisable() {
    Stop();
    if (auto* audio = Engine::Current()->GetSystem<AudioSystem>()) audio->Unregister(*this);
}

}  // namespace Tessel
