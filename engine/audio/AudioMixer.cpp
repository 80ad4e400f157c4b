#include "engine/audio/AudioMixer.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <stdexcept>

namespace Tessel {

float AudioMixer::DecibelsToGain(float decibels) {
    return decibels <= kSilentDecibels ? 0.0f : std::pow(10.0f, decibels / 20.0f);
}

float AudioMixerGroup::Gain() const {
    float gain = 1;
    for (const AudioMixerGroup* g = this; g; g = g->parent_)
        gain *= AudioMixer::DecibelsToGain(g->volumeDecibels_);
    return gain;
}

AudioMixer::AudioMixer(std::string name) : name_(std::move(name)) {
    groups_.push_back(std::make_unique<AudioMixerGroup>("Master", nullptr));
}

std::unique_ptr<AudioMixer> AudioMixer::Load(const std::filesystem::path& file) {
    const std::string where = "Audio mixer " + file.string();
    std::ifstream in(file);
    if (!in) throw std::runtime_error(where + ": cannot read it");
    try {
        const nlohmann::json root = nlohmann::json::parse(in);
        auto mixer = std::make_unique<AudioMixer>(root.value("name", file.stem().string()));
        auto group = [&](const std::string& name) {
            AudioMixerGroup* found = mixer->FindGroup(name);
            if (!found)
                throw std::runtime_error(where + ": no group \"" + name + "\" (declare groups before use)");
            return found;
        };
        const nlohmann::json groups = root.value("groups", nlohmann::json::array());
        const nlohmann::json exposed = root.value("exposed", nlohmann::json::object());
        for (const auto& node : groups)
            mixer->AddGroup(node.at("name").get<std::string>(),
                            group(node.value("parent", std::string("Master"))));
        for (const auto& [parameter, target] : exposed.items())
            mixer->ExposeVolume(parameter, *group(target.get<std::string>()));
        return mixer;
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(where + ": " + e.what());
    }
}

AudioMixerGroup& AudioMixer::AddGroup(std::string name, AudioMixerGroup* parent) {
    groups_.push_back(std::make_unique<AudioMixerGroup>(std::move(name), parent ? parent : &Master()));
    return *groups_.back();
}

AudioMixerGroup* AudioMixer::FindGroup(std::string_view name) const {
    for (const auto& g : groups_)
        if (g->name() == name) return g.get();
    return nullptr;
}

void AudioMixer::ExposeVolume(std::string parameter, AudioMixerGroup& group) {
    exposed_[std::move(parameter)] = &group;
}

bool AudioMixer::SetFloat(std::string_view parameter, float decibels) {
    auto it = exposed_.find(parameter);
    if (it == exposed_.end()) return false;
    it->second->SetVolumeDecibels(decibels);
    return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& decibels) const {
    auto it = exposed_.find(parameter);
    if (it == exposed_.end()) return false;
    decibels = it->second->volumeDecibels();
    return true;
}

}  // namespace Tessel
