/*
 * Writes reports in two forms, a line of text for one level and a JSON object for a list of them,
 * kept in the order given. A missing quality or release time becomes "none" in the line and null
 * in the JSON.
 */
#include "game/LevelReport.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace Game {

const char* ToString(LevelOutcome outcome) {
    switch (outcome) {
        case LevelOutcome::Win:
            return "win";
        case LevelOutcome::Fail:
            return "fail";
        case LevelOutcome::Unfinished:
            return "unfinished";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "unfinished";
}

std::string FormatLine(const LevelReport& report) {
    // The two presets stay unless a value is there to overwrite them; snprintf cuts text that is
    // too long for its buffer and still terminates it.
    char quality[32] = "none", release[32] = "none", line[256];
    if (report.quality) std::snprintf(quality, sizeof quality, "%.3f", static_cast<double>(*report.quality));
    if (report.releaseTime) std::snprintf(release, sizeof release, "%.2f s", *report.releaseTime);
    std::snprintf(line, sizeof line, "level %d  quality %s  release %s  distance %.2f  %s  time %.2f s",
                  report.levelIndex, quality, release, static_cast<double>(report.distance),
                  ToString(report.outcome), report.levelTime);
    return line;
}

nlohmann::json ToJson(const std::vector<LevelReport>& reports) {
    // Created as an array so that an empty list of reports gives [] and not null.
    nlohmann::json levels = nlohmann::json::array();
    for (const LevelReport& report : reports) {
        nlohmann::json phases = nlohmann::json::array();
        for (const PhaseChange& change : report.phases)
            phases.push_back({{"phase", ToString(change.state)}, {"time", change.time}});
        levels.push_back({
            {"level", report.levelIndex},
            {"quality", report.quality ? nlohmann::json(*report.quality) : nlohmann::json()},
            {"releaseTime", report.releaseTime ? nlohmann::json(*report.releaseTime) : nlohmann::json()},
            {"distance", report.distance},
            {"result", ToString(report.outcome)},
            {"levelTime", report.levelTime},
            {"phases", phases},
        });
    }
    return {{"levels", levels}};
}

}  // namespace Game
