#pragma once
// Decoded sound, held in the mixer's format: 32-bit float, stereo, interleaved, at
// AudioClip::kFrequency frames per second. Clips are immutable once made and shared by the sources
// that play them.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Tessel {

class AudioClip {
public:
    static constexpr int kFrequency = 48000;
    static constexpr int kChannels = 2;

    // Loads a WAV file (any format SDL reads) and converts it to the mixer's format. Returns null
    // and logs an error naming the file when it cannot be read.
    static std::shared_ptr<AudioClip> LoadWav(const std::filesystem::path& path);
    // A clip from mono samples at kFrequency (both channels get the same signal).
    static std::shared_ptr<AudioClip> FromMono(std::string name, const std::vector<float>& samples);

    const std::string& name() const { return name_; }
    int frames() const { return static_cast<int>(samples_.size() / kChannels); }  // per channel
    float length() const { return static_cast<float>(frames()) / kFrequency; }    // seconds
    const std::vector<float>& samples() const { return samples_; }                // interleaved L, R

    AudioClip(std::string name, std::vector<float> interleavedStereo)
        : name_(std::move(name)), samples_(std::move(interleavedStereo)) {}

private:
    std::string name_;
    std::vector<float> samples_;
};

}  // namespace Tessel
