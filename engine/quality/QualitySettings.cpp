/*
 * Keeps the list of quality levels, the current index and the settings in force in one
 * process-wide state. Load reads and checks a JSON file completely before handing the result to
 * SetLevels, which replaces the state without raising the event. SetQualityLevel switches within
 * the list and raises the event if the index changed. The settings in force are a separate copy,
 * because after a cheap switch they can differ from the level they came from.
 */
#include "engine/quality/QualitySettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "engine/JsonText.h"

namespace Tessel {

namespace {

struct State {
    std::vector<QualityLevel> levels{QualityLevel{"Default"}};
    int current = 0;
    // Initialised from levels, so it must be declared after it.
    QualityLevel active = levels.front();
    Event<int, int> changed;
};

State& S() {
    // A function-local static is built on first use, so callers find a valid default level even
    // before anything is loaded.
    static State state;
    return state;
}

}  // namespace

namespace {

// Reads one optional field of a level into `value`, which keeps its default when the field is absent.
template <class T>
void ReadField(const nlohmann::json& level, const char* field, T& value, const std::string& where) {
    const auto found = level.find(field);
    if (found == level.end()) return;
    if constexpr (std::is_same_v<T, bool>) {
        if (!found->is_boolean())
            throw std::runtime_error(where + ": field \"" + field + "\" must be true or false, got " +
                                     found->dump());
        value = found->get<bool>();
    } else {
        // Empty when the value is not a number or does not fit T; 1e10 for an int is refused here
        // rather than cut down.
        const std::optional<T> number = JsonNumberAs<T>(*found);
        if (!number)
            throw std::runtime_error(
                where + ": field \"" + field + "\" must be " +
                (std::is_integral_v<T> ? "a whole number in range" : "a number in range") + ", got " +
                found->dump());
        value = *number;
    }
}

}  // namespace

void QualitySettings::Load(const std::filesystem::path& file) {
    const std::string where = "Quality levels " + file.string();
    nlohmann::json root;
    try {
        root = ReadJsonFile(file, where);
    } catch (const JsonError& error) {
        // Rethrown so that callers need to catch only std::runtime_error for a bad file.
        throw std::runtime_error(error.what());
    }
    // The order matters: contains and the lookups are reached only once the root is known to be an
    // object.
    if (!root.is_object() || !root.contains("levels") || !root["levels"].is_array() || root["levels"].empty())
        throw std::runtime_error(where + ": field \"levels\" must be a non-empty list");
    // Levels are gathered in a local list, so a fault in a later one leaves the levels in use
    // untouched.
    std::vector<QualityLevel> levels;
    for (const auto& node : root["levels"]) {
        // The list's size is the index of the level being read, as each is appended only after
        // passing its checks.
        const std::string level = where + ": level " + std::to_string(levels.size());
        if (!node.is_object()) throw std::runtime_error(level + " must be an object, got " + node.dump());
        const auto name = node.find("name");
        if (name == node.end() || !name->is_string())
            throw std::runtime_error(level + ": field \"name\" must be a string");
        QualityLevel quality;
        quality.name = name->get<std::string>();
        ReadField(node, "shadows", quality.shadows, level);
        ReadField(node, "particleDetail", quality.particleDetail, level);
        ReadField(node, "renderScale", quality.renderScale, level);
        if (quality.renderScale < 0.25f || quality.renderScale > 1)
            throw std::runtime_error(level + ": field \"renderScale\" " +
                                     std::to_string(quality.renderScale) + " is outside 0.25..1");
        levels.push_back(quality);
    }
    // Without a defaultLevel field the last level is chosen: with three levels, index 2.
    int defaultLevel = static_cast<int>(levels.size()) - 1;
    ReadField(root, "defaultLevel", defaultLevel, where);
    if (defaultLevel < 0 || defaultLevel >= static_cast<int>(levels.size()))
        throw std::runtime_error(where + ": field \"defaultLevel\" " + std::to_string(defaultLevel) +
                                 " names no level");
    SetLevels(std::move(levels), defaultLevel);
}

void QualitySettings::SetLevels(std::vector<QualityLevel> levels, int defaultLevel) {
    // Checked before the state is touched. The rest of the code relies on the list not being
    // empty, since clamping needs an upper bound of at least 0.
    if (levels.empty()) throw std::invalid_argument("QualitySettings::SetLevels needs at least one level");
    State& s = S();
    s.levels = std::move(levels);
    s.current = std::clamp(defaultLevel, 0, static_cast<int>(s.levels.size()) - 1);
    s.active = s.levels[static_cast<std::size_t>(s.current)];
}

std::vector<std::string> QualitySettings::names() {
    std::vector<std::string> names;
    for (const auto& level : S().levels) names.push_back(level.name);
    return names;
}

int QualitySettings::GetQualityLevel() {
    return S().current;
}

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
    State& s = S();
    index = std::clamp(index, 0, static_cast<int>(s.levels.size()) - 1);
    const QualityLevel& level = s.levels[static_cast<std::size_t>(index)];
    // Taken before active is overwritten. Going cheaply from a scale of 1 to a level with 0.5
    // keeps 1, while the other settings change.
    const float renderScale = applyExpensiveChanges ? level.renderScale : s.active.renderScale;
    s.active = level;
    s.active.renderScale = renderScale;
    const int previous = s.current;
    s.current = index;
    // Raised last, so handlers already see the new level. Choosing the current index again raises
    // nothing but still applies the settings, which lets an expensive call complete an earlier
    // cheap one.
    if (previous != index) s.changed.Raise(previous, index);
}

const QualityLevel& QualitySettings::active() {
    return S().active;
}

Event<int, int>& QualitySettings::activeQualityLevelChanged() {
    return S().changed;
}

}  // namespace Tessel
