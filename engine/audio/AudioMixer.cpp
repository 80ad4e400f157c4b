/*
 * Builds a tree of groups and turns their decibel volumes into linear gains. Load checks a JSON
 * asset and feeds it through AddGroup and ExposeVolume. SetFloat then changes a group's volume by
 * parameter name, and Gain works from the current volumes at each call, so no cached value needs
 * refreshing. Parent links and exposed_ hold plain pointers to groups, which stay valid as groups_
 * grows because each group is allocated on its own.
 */
#include "engine/audio/AudioMixer.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

#include "engine/JsonText.h"

namespace Tessel {

float AudioMixer::DecibelsToGain(float decibels) {
    // Each 20 dB is a factor of ten: -20 gives 0.1 and +20 gives 10. At -80 the formula would
    // still give 0.0001, so the cutoff makes silence exact.
    return decibels <= kSilentDecibels ? 0.0f : std::pow(10.0f, decibels / 20.0f);
}

float AudioMixerGroup::Gain() const {
    float gain = 1;
    // Starts at this group and ends after Master, whose parent is null. A group at -20 dB under a
    // Master at -20 dB gets 0.1 * 0.1 = 0.01.
    for (const AudioMixerGroup* g = this; g; g = g->parent_)
        gain *= AudioMixer::DecibelsToGain(g->volumeDecibels_);
    return gain;
}

AudioMixer::AudioMixer(std::string name) : name_(std::move(name)) {
    // Master has to be the first entry, since Master() returns the front of the list.
    groups_.push_back(std::make_unique<AudioMixerGroup>("Master", nullptr));
}

std::unique_ptr<AudioMixer> AudioMixer::Load(const std::filesystem::path& file) {
    const std::string where = "Audio mixer " + file.string();
    nlohmann::json root;
    try {
        root = ReadJsonFile(file, where);
    } catch (const JsonError& error) {
        throw std::runtime_error(error.what());
    }
    auto fail = [&](const std::string& field, const std::string& problem) {
        throw std::runtime_error(where + ": field \"" + field + "\" " + problem);
    };
    auto text = [&](const nlohmann::json& value, const std::string& field) {
        if (!value.is_string()) fail(field, "must be a string, got " + value.dump());
        return value.get<std::string>();
    };
    // Checked before the lookups below, because value() throws the JSON library's own error on
    // anything but an object.
    if (!root.is_object()) throw std::runtime_error(where + ": must be a JSON object");
    auto mixer = std::make_unique<AudioMixer>(root.contains("name") ? text(root["name"], "name")
                                                                    : file.stem().string());
    auto group = [&](const std::string& name, const std::string& field) {
        AudioMixerGroup* found = mixer->FindGroup(name);
        if (!found) fail(field, "names no group \"" + name + "\" (declare groups before use)");
        return found;
    };
    const nlohmann::json groups = root.value("groups", nlohmann::json::array());
    const nlohmann::json exposed = root.value("exposed", nlohmann::json::object());
    if (!groups.is_array()) fail("groups", "must be a list");
    if (!exposed.is_object()) fail("exposed", "must be an object");
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const std::string field = "groups[" + std::to_string(i) + "]";
        const nlohmann::json& node = groups[i];
        if (!node.is_object() || !node.contains("name")) fail(field, "must be an object with a \"name\"");
        const std::string parent =
            node.contains("parent") ? text(node["parent"], field + ".parent") : "Master";
        // The parent is looked up before the new group is added, so it can only be an earlier
        // group. No cycle can form, and the walk in Gain ends.
        mixer->AddGroup(text(node["name"], field + ".name"), group(parent, field + ".parent"));
    }
    for (const auto& [parameter, target] : exposed.items())
        mixer->ExposeVolume(parameter, *group(text(target, "exposed." + parameter), "exposed." + parameter));
    return mixer;
}

AudioMixerGroup& AudioMixer::AddGroup(std::string name, AudioMixerGroup* parent) {
    groups_.push_back(std::make_unique<AudioMixerGroup>(std::move(name), parent ? parent : &Master()));
    return *groups_.back();
}

AudioMixerGroup* AudioMixer::FindGroup(std::string_view name) const {
    // The first match wins if names repeat, so "Master" always finds the root.
    for (const auto& g : groups_)
        if (g->name() == name) return g.get();
    return nullptr;
}

void AudioMixer::ExposeVolume(std::string parameter, AudioMixerGroup& group) {
    // Exposing a name again points it at the new group.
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
    // The caller's value is left untouched when the name is unknown.
    if (it == exposed_.end()) return false;
    decibels = it->second->volumeDecibels();
    return true;
}

}  // namespace Tessel
