/*
 * Makes clips from WAV files or mono samples. LoadWav copies the file's raw bytes and prepares
 * SDL's conversion, leaving both in pending_. The first call of samples(), which frames() and
 * length() also go through, runs Convert, which empties pending_ and fills samples_. FromMono has
 * its samples at once, so nothing is ever pending for it.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include <cstring>

#include "engine/DebugLog.h"

namespace Tessel {

// A file's sound as read, and how it becomes the mixer's format.
struct AudioClip::PendingConversion {
    std::filesystem::path path;  // for the error, should the conversion fail
    SDL_AudioCVT cvt;
    std::vector<Uint8> work;  // the file's samples, with room for the converted ones
    Uint32 length;            // bytes of the file's samples
};

AudioClip::AudioClip(std::string name, std::vector<float> interleavedStereo)
    : name_(std::move(name)), samples_(std::move(interleavedStereo)) {}

AudioClip::AudioClip(std::string name, std::unique_ptr<PendingConversion> pending)
    : name_(std::move(name)), pending_(std::move(pending)) {}

// Defined here because unique_ptr needs the complete PendingConversion to delete it.
AudioClip::~AudioClip() = default;

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::filesystem::path& path) {
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.string().c_str(), &spec, &buffer, &length)) {
        Debug::LogError("Cannot load the audio clip " + path.string() + ": " + SDL_GetError());
        return nullptr;
    }
    if (length == 0) {
        Debug::LogError("Cannot load the audio clip " + path.string() + ": its data chunk holds no samples");
        SDL_FreeWAV(buffer);
        return nullptr;
    }
    auto pending = std::make_unique<PendingConversion>();
    if (SDL_BuildAudioCVT(&pending->cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, kChannels,
                          kFrequency) < 0) {
        Debug::LogError("Cannot convert the audio clip " + path.string() + ": " + SDL_GetError());
        SDL_FreeWAV(buffer);
        return nullptr;
    }
    pending->path = path;
    pending->length = length;
    pending->work.assign(buffer, buffer + length);
    SDL_FreeWAV(buffer);
    // The constructor that takes a pending conversion is private, which rules out make_shared.
    return std::shared_ptr<AudioClip>(new AudioClip(path.stem().string(), std::move(pending)));
}

void AudioClip::Convert() const {
    // Moving pending_ out leaves it null, so the conversion is tried only once: after a failure
    // samples() returns an empty vector instead of trying again. The raw bytes are freed on
    // return.
    const std::unique_ptr<PendingConversion> pending = std::move(pending_);
    SDL_AudioCVT& cvt = pending->cvt;
    std::vector<Uint8>& work = pending->work;
    // SDL converts in place, so the buffer must hold the largest stage: 1000 bytes with a len_mult
    // of 8 need 8000. Resizing may move the storage, so it comes before data() is taken.
    work.resize(static_cast<std::size_t>(pending->length) * (cvt.len_mult > 0 ? cvt.len_mult : 1));
    cvt.buf = work.data();
    cvt.len = static_cast<int>(pending->length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        Debug::LogError("Cannot convert the audio clip " + pending->path.string() + ": " + SDL_GetError());
        return;
    }
    const int bytes = cvt.needed ? cvt.len_cvt : cvt.len;
    // Rounds down to whole stereo frames: 20 bytes are 5 floats, of which 4 are kept.
    samples_.resize(static_cast<std::size_t>(bytes) / sizeof(float) / kChannels * kChannels);
    std::memcpy(samples_.data(), work.data(), samples_.size() * sizeof(float));
}

std::shared_ptr<AudioClip> AudioClip::FromMono(std::string name, const std::vector<float>& samples) {
    std::vector<float> stereo;
    stereo.reserve(samples.size() * kChannels);
    for (float s : samples) stereo.insert(stereo.end(), {s, s});
    return std::make_shared<AudioClip>(std::move(name), std::move(stereo));
}

}  // namespace Tessel
