#include "engine/audio/AudioSystem.h"

#include <SDL.h>

#include <algorithm>

#include "engine/DebugLog.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

namespace Tessel {

namespace {
constexpr int kFrameBytes = AudioClip::kChannels * sizeof(float);
// Beyond this much queued sound (a simulated run faster than real time) new mixes are dropped.
constexpr Uint32 kMaxQueuedBytes = AudioClip::kFrequency / 4 * kFrameBytes;
}  // namespace

AudioSystem::AudioSystem(AudioOutput output) : output_(output) {
    if (output_ != AudioOutput::Device) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        Debug::LogWarning(std::string("No audio: ") + SDL_GetError());
        return;
    }
    SDL_AudioSpec want{};
    want.freq = AudioClip::kFrequency;
    want.format = AUDIO_F32SYS;
    want.channels = AudioClip::kChannels;
    want.samples = 1024;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);  // SDL converts if the device differs
    if (device_ == 0) {
        Debug::LogWarning(std::string("No audio device: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // A head start of silence so that frame-sized mixes arrive before the device runs dry.
    const std::vector<float> silence(2048 * AudioClip::kChannels, 0.0f);
    SDL_QueueAudio(device_, silence.data(), static_cast<Uint32>(silence.size() * sizeof(float)));
    SDL_PauseAudioDevice(device_, 0);
}

AudioSystem::~AudioSystem() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // the last SDL user frees what SDL keeps
}

void AudioSystem::Register(AudioSource& source) {
    if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) sources_.push_back(&source);
}

void AudioSystem::Unregister(AudioSource& source) {
    std::erase(sources_, &source);
}

void AudioSystem::MixInto(std::vector<float>& buffer, int frames) {
    buffer.assign(static_cast<std::size_t>(frames) * AudioClip::kChannels, 0.0f);
    // A block at a time, every source into it, so that the block stays in the cache meanwhile.
    constexpr int kBlockFrames = 256;
    for (int first = 0; first < frames; first += kBlockFrames) {
        const int count = std::min(kBlockFrames, frames - first);
        float* block = buffer.data() + static_cast<std::size_t>(first) * AudioClip::kChannels;
        for (AudioSource* source : sources_) source->MixInto(block, count, 1.0f);
        for (float* s = block; s != block + count * AudioClip::kChannels; ++s)
            *s = std::clamp(*s, -1.0f, 1.0f);
    }
}

const std::vector<float>& AudioSystem::Mix(int frames) {
    MixInto(buffer_, frames);
    return buffer_;
}

void AudioSystem::Update() {
    if (output_ == AudioOutput::Manual) return;
    pendingFrames_ += static_cast<double>(Engine::Current()->unscaledDeltaTime()) * AudioClip::kFrequency;
    const int frames = static_cast<int>(pendingFrames_);
    pendingFrames_ -= frames;
    if (frames <= 0) return;
    // Sound that would be dropped is not made: the sources only move on.
    if (device_ == 0 || SDL_GetQueuedAudioSize(device_) >= kMaxQueuedBytes) {
        for (AudioSource* source : sources_) source->Advance(frames);
        return;
    }
    MixInto(buffer_, frames);
    SDL_QueueAudio(device_, buffer_.data(), static_cast<Uint32>(buffer_.size() * sizeof(float)));
}

}  // namespace Tessel
