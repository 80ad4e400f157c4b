#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

namespace {
// Frames from `start` while the position stays before `length`, at most `limit`: the frames a voice
// plays before it wraps or ends.
int FramesBefore(double start, double length, double pitch, int limit) {
    if (pitch <= 0) return limit;
    const double estimate = std::ceil((length - start) / pitch);
    int k = estimate >= limit ? limit : static_cast<int>(std::max(estimate, 0.0));
    // The division and the products below may round apart by one frame: the products decide.
    while (k > 0 && start + (k - 1) * pitch >= length) --k;
    while (k < limit && start + k * pitch < length) ++k;
    return k;
}

// Four samples as one value: two stereo frames, worked on in one step.
using Samples4 = float __attribute__((vector_size(4 * sizeof(float))));

// out[i] += in[i] * gain for `count` samples.
void AddScaled(const float* in, float* out, int count, float gain) {
    const Samples4 gains = {gain, gain, gain, gain};
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        Samples4 a, sum;
        std::memcpy(&a, in + i, sizeof a);
        std::memcpy(&sum, out + i, sizeof sum);
        sum += a * gains;
        std::memcpy(out + i, &sum, sizeof sum);
    }
    for (; i < count; ++i) out[i] += in[i] * gain;
}
}  // namespace

template <bool kAudible>
bool AudioSource::PlayVoice(Voice& voice, float* out, int frames, float gain, bool looping) const {
    const float* samples = voice.clip->samples().data();
    const int length = voice.clip->frames();
    if (length == 0) return false;
    gain *= voice.volumeScale;
    const double pitch = pitch_;
    int done = 0;
    while (done < frames) {
        if (voice.position >= length) {
            if (!looping) return false;
            voice.position = std::fmod(voice.position, length);
        }
        // A run of frames up to the wrap or the end. Each position is worked out from the run's
        // start rather than summed frame by frame, so that the frames do not wait on each other.
        const double start = voice.position;
        const int run = FramesBefore(start, length, pitch, frames - done);
        if (kAudible && pitch == 1 && start == std::floor(start)) {
            // The clip's own rate from a whole frame: every weight would be 0, so this is the
            // interpolation's result, sample for sample, as a plain scaled add.
            AddScaled(samples + static_cast<std::ptrdiff_t>(start) * 2,
                      out + static_cast<std::ptrdiff_t>(done) * 2, run * 2, gain);
        } else if constexpr (kAudible) {
            static_assert(AudioClip::kChannels == 2);
            // A frame's two channels as one value: each step works on both at once.
            using Frame = float __attribute__((vector_size(2 * sizeof(float))));
            auto load = [](const float* at) {
                Frame f;
                std::memcpy(&f, at, sizeof f);
                return f;
            };
            float* to = out + static_cast<std::ptrdiff_t>(done) * 2;
            const std::int64_t last = length - 1;
            // Linear interpolation between neighbouring frames resamples for any pitch.
            auto mixFrame = [&](int k) {
                const double position = start + k * pitch;
                const auto index = static_cast<std::int64_t>(position);  // a position is never negative
                const std::int64_t next = index < last ? index + 1 : looping ? 0 : index;
                const float weight = static_cast<float>(position - static_cast<double>(index));
                const Frame a = load(samples + index * 2), b = load(samples + next * 2);
                const Frame mixed = load(to + 2 * k) + (a + (b - a) * weight) * gain;
                std::memcpy(to + 2 * k, &mixed, sizeof mixed);
            };
            // Two frames at a time while both lie before the clip's last frame: the same arithmetic,
            // on twice as many values a step.
            using Positions = double __attribute__((vector_size(2 * sizeof(double))));
            using Indices = std::int32_t __attribute__((vector_size(2 * sizeof(std::int32_t))));
            using Weights = float __attribute__((vector_size(2 * sizeof(float))));
            const int paired = FramesBefore(start, static_cast<double>(last), pitch, run) & ~1;
            const Samples4 gains = {gain, gain, gain, gain};
            for (int k = 0; k < paired; k += 2) {
                const Positions positions = {start + k * pitch, start + (k + 1) * pitch};
                const Indices index = __builtin_convertvector(positions, Indices);
                const Weights weight =
                    __builtin_convertvector(positions - __builtin_convertvector(index, Positions), Weights);
                // Each frame with the one after it, then the two frames side by side and the two after.
                Samples4 first, second;
                std::memcpy(&first, samples + std::ptrdiff_t{index[0]} * 2, sizeof first);
                std::memcpy(&second, samples + std::ptrdiff_t{index[1]} * 2, sizeof second);
                const Samples4 a = __builtin_shufflevector(first, second, 0, 1, 4, 5);
                const Samples4 b = __builtin_shufflevector(first, second, 2, 3, 6, 7);
                const Samples4 w = {weight[0], weight[0], weight[1], weight[1]};
                Samples4 mixed;
                std::memcpy(&mixed, to + 2 * k, sizeof mixed);
                mixed += (a + (b - a) * w) * gains;
                std::memcpy(to + 2 * k, &mixed, sizeof mixed);
            }
            for (int k = paired; k < run; ++k) mixFrame(k);
        }
        voice.position = start + run * pitch;
        done += run;
    }
    return looping || voice.position < length;
}

void AudioSource::MixInto(float* out, int frames, float gain) {
    if (output_) gain *= output_->Gain();
    gain *= mute_ ? 0.0f : volume_;
    if (playing_ && !paused_ && !PlayVoice<true>(main_, out, frames, gain, loop_)) {
        playing_ = false;
        main_.position = 0;
    }
    std::erase_if(oneShots_, [&](Voice& v) { return !PlayVoice<true>(v, out, frames, gain, false); });
}

void AudioSource::Advance(int frames) {
    if (playing_ && !paused_ && !PlayVoice<false>(main_, nullptr, frames, 0, loop_)) {
        playing_ = false;
        main_.position = 0;
    }
    std::erase_if(oneShots_, [&](Voice& v) { return !PlayVoice<false>(v, nullptr, frames, 0, false); });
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
