#pragma once
// Decoded sound, held in the mixer's format: 32-bit float, stereo, interleaved, at
// AudioClip::kFrequency frames per second. Clips are immutable once made and shared by the sources
// that play them. Main thread only.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Tessel {

class AudioClip {
public:
    static constexpr int kFrequency = 48000;
    static constexpr int kChannels = 2;

    // Loads a WAV file (any format SDL reads) for the mixer. Returns null and logs an error naming
    // the file when it cannot be read or converted. The file is read and checked at once; the
    // conversion to the mixer's format (resampling, the costly part) waits until the clip's
    // samples or length are first asked for, so clips that a run never plays cost only the read.
    static std::shared_ptr<AudioClip> LoadWav(const std::filesystem::path& path);
    // A clip from mono samples at kFrequency (both channels get the same signal).
    static std::shared_ptr<AudioClip> FromMono(std::string name, const std::vector<float>& samples);

    const std::string& name() const { return name_; }
    int frames() const { return static_cast<int>(samples().size() / kChannels); }  // per channel
    float length() const { return static_cast<float>(frames()) / kFrequency; }     // seconds
    const std::vector<float>& samples() const {                                    // interleaved L, R
        if (pending_) Convert();
        return samples_;
    }

    AudioClip(std::string name, std::vector<float> interleavedStereo);
    ~AudioClip();

private:
    struct PendingConversion;
    AudioClip(std::string name, std::unique_ptr<PendingConversion> pending);
    void Convert() const;  // a failure is logged and leaves the clip silent

    std::string name_;
    mutable std::vector<float> samples_;
    mutable std::unique_ptr<PendingConversion> pending_;
};

}  // namespace Tessel
