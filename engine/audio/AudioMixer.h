#pragma once
// A mixer: a tree of groups under "Master", each with a volume in decibels, and parameters exposed
// by name that drive a group's volume (SetFloat("Volume", -80) silences what it drives). -80 dB
// and below is silence; 0 dB passes the signal unchanged. The gain a source hears is the product
// along its group's chain up to Master. Main thread only; groups live as long as their mixer.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel {

class AudioMixerGroup {
public:
    AudioMixerGroup(std::string name, AudioMixerGroup* parent) : name_(std::move(name)), parent_(parent) {}

    const std::string& name() const { return name_; }
    AudioMixerGroup* parent() const { return parent_; }
    float volumeDecibels() const { return volumeDecibels_; }
    void SetVolumeDecibels(float decibels) { volumeDecibels_ = decibels; }
    // Linear gain of this group and its parents.
    float Gain() const;

private:
    std::string name_;
    AudioMixerGroup* parent_;
    float volumeDecibels_ = 0;
};

class AudioMixer {
public:
    static constexpr float kSilentDecibels = -80;
    static float DecibelsToGain(float decibels);

    explicit AudioMixer(std::string name);
    // Reads a mixer asset: {"name": "Main", "groups": [{"name": "Effects", "parent": "Master"}],
    // "exposed": {"Volume": "Master"}} (a group's parent defaults to Master and must come before
    // it). Throws std::runtime_error naming the file and the entry when it is not such an asset.
    static std::unique_ptr<AudioMixer> Load(const std::filesystem::path& file);
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    const std::string& name() const { return name_; }
    AudioMixerGroup& Master() { return *groups_.front(); }
    // Adds a group under `parent` (Master when null).
    AudioMixerGroup& AddGroup(std::string name, AudioMixerGroup* parent = nullptr);
    AudioMixerGroup* FindGroup(std::string_view name) const;

    // Exposes `parameter` as the volume of `group`. Names are case-sensitive, as in the asset.
    void ExposeVolume(std::string parameter, AudioMixerGroup& group);
    // False (and nothing changes) when no parameter of that name is exposed.
    bool SetFloat(std::string_view parameter, float decibels);
    bool GetFloat(std::string_view parameter, float& decibels) const;

private:
    std::string name_;
    std::vector<std::unique_ptr<AudioMixerGroup>> groups_;
    std::map<std::string, AudioMixerGroup*, std::less<>> exposed_;
};

}  // namespace Tessel
