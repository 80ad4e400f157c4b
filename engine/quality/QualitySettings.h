#pragma once
// The project's graphics quality levels, read from content (quality.json) and switched at run
// time. Process-wide, main thread only. A level names what it changes:
//   shadows         blob shadows under shapes
//   particleDetail  share of particles effects should emit, 0..1
//   renderScale     the scene's resolution against the window's, 0.25..1 (an expensive change)
// Switching with applyExpensiveChanges = false takes the new level's cheap settings and keeps the
// expensive ones (renderScale) of the level applied before, until a later expensive switch.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Event.h"

namespace Tessel {

struct QualityLevel {
    std::string name;
    bool shadows = true;
    float particleDetail = 1;
    float renderScale = 1;
};

class QualitySettings {
public:
    // Reads {"defaultLevel": 2, "levels": [{"name": "Low", "shadows": false, "particleDetail":
    // 0.25, "renderScale": 0.5}, ...]} and makes the default level current. Throws
    // std::runtime_error naming the file, the level and the field when it is not such a list; the
    // levels in use then stay as they were.
    static void Load(const std::filesystem::path& file);
    // Replaces the levels (at least one) and makes `defaultLevel` current, without raising the event.
    static void SetLevels(std::vector<QualityLevel> levels, int defaultLevel);

    static std::vector<std::string> names();
    static int GetQualityLevel();
    // Makes `index` (clamped to the levels) current and raises activeQualityLevelChanged when it
    // changed.
    static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
    // The settings in force: the current level's, with the expensive ones as explained above.
    static const QualityLevel& active();

    // (previous level, new level)
    static Event<int, int>& activeQualityLevelChanged();
};

}  // namespace Tessel
