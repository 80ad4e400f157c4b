#pragma once
// Parts of the level report that other subsystems add beside "levels" (the SDK's bring-up, the
// shipped content's remote resources), each under its own key. Main thread only.

#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace Game {

class ReportSections {
public:
    // Sets (or replaces) the section `name`.
    void Set(const std::string& name, nlohmann::json section) {
        sections_[name] = [section = std::move(section)] { return section; };
    }
    // The section `name` is read from `read` each time the report is written.
    void Provide(const std::string& name, std::function<nlohmann::json()> read) {
        sections_[name] = std::move(read);
    }
    // Adds every section to `report`, a JSON object.
    void AddTo(nlohmann::json& report) const {
        for (const auto& [name, read] : sections_) report[name] = read();
    }

private:
    std::map<std::string, std::function<nlohmann::json()>> sections_;
};

}  // namespace Game
