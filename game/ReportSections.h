#pragma once
// Parts of the level report that other subsystems add beside "levels" (the shipped content's
// remote resources, for one), each under its own key. Main thread only.

#include <string>

#include <nlohmann/json.hpp>

namespace Game {

class ReportSections {
public:
    // Sets (or replaces) the section `name`.
    void Set(const std::string& name, nlohmann::json section) { sections_[name] = std::move(section); }
    // Adds every section to `report`, a JSON object.
    void AddTo(nlohmann::json& report) const {
        for (const auto& [name, section] : sections_.items()) report[name] = section;
    }

private:
    nlohmann::json sections_ = nlohmann::json::object();
};

}  // namespace Game
