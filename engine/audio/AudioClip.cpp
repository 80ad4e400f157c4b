#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include <cstring>

#include "engine/DebugLog.h"

namespace Tessel {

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
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, kChannels, kFrequency) <
        0) {
        Debug::LogError("Cannot convert the audio clip " + path.string() + ": " + SDL_GetError());
        SDL_FreeWAV(buffer);
        return nullptr;
    }
    std::vector<Uint8> work(static_cast<std::size_t>(length) * (cvt.len_mult > 0 ? cvt.len_mult : 1));
    std::memcpy(work.data(), buffer, length);
    SDL_FreeWAV(buffer);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        Debug::LogError("Cannot convert the audio clip " + path.string() + ": " + SDL_GetError());
        return nullptr;
    }
    const int bytes = cvt.needed ? cvt.len_cvt : cvt.len;
    std::vector<float> samples(static_cast<std::size_t>(bytes) / sizeof(float));
    std::memcpy(samples.data(), work.data(), samples.size() * sizeof(float));
    samples.resize(samples.size() / kChannels * kChannels);
    return std::make_shared<AudioClip>(path.stem().string(), std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::FromMono(std::string name, const std::vector<float>& samples) {
    std::vector<float> stereo;
    stereo.reserve(samples.size() * kChannels);
    for (float s : samples) stereo.insert(stereo.end(), {s, s});
    return std::make_shared<AudioClip>(std::move(name), std::move(stereo));
}

}  // namespace Tessel
