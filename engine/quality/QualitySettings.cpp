#include "engine/quality/QualitySettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace Tessel {

namespace {

struct State {
    std::vector<QualityLevel> levels{QualityLevel{"Default"}};
    int current = 0;
    QualityLevel active = levels.front();
    Event<int, int> changed;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

void QualitySettings::Load(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("Cannot read the quality levels " + file.string());
    const std::string where = "Quality levels " + file.string();
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(where + ": not JSON: " + e.what());
    }
    if (!root.contains("levels") || !root["levels"].is_array() || root["levels"].empty())
        throw std::runtime_error(where + ": \"levels\" must be a non-empty list");
    std::vector<QualityLevel> levels;
    for (const auto& node : root["levels"]) {
        QualityLevel level;
        try {
            level.name = node.at("name").get<std::string>();
            level.shadows = node.value("shadows", level.shadows);
            level.particleDetail = node.value("particleDetail", level.particleDetail);
            level.renderScale = node.value("renderScale", level.renderScale);
        } catch (const nlohmann::json::exception& e) {
            throw std::runtime_error(where + ": level " + std::to_string(levels.size()) + ": " + e.what());
        }
        if (level.renderScale < 0.25f || level.renderScale > 1)
            throw std::runtime_error(where + ": level \"" + level.name + "\": renderScale " +
                                     std::to_string(level.renderScale) + " is outside 0.25..1");
        levels.push_back(level);
    }
    const int defaultLevel = root.value("defaultLevel", static_cast<int>(levels.size()) - 1);
    if (defaultLevel < 0 || defaultLevel >= static_cast<int>(levels.size()))
        throw std::runtime_error(where + ": defaultLevel " + std::to_string(defaultLevel) +
                                 " names no level");
    SetLevels(std::move(levels), defaultLevel);
}

void QualitySettings::SetLevels(std::vector<QualityLevel> levels, int defaultLevel) {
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
    const float renderScale = applyExpensiveChanges ? level.renderScale : s.active.renderScale;
    s.active = level;
    s.active.renderScale = renderScale;
    const int previous = s.current;
    s.current = index;
    if (previous != index) s.changed.Raise(previous, index);
}

const QualityLevel& QualitySettings::active() {
    return S().active;
}

Event<int, int>& QualitySettings::activeQualityLevelChanged() {
    return S().changed;
}

}  // namespace Tessel
