#pragma once
// Text resources shipped in the content folder's "Resources" directory, loaded by path without
// extension ("Android/AndroidConfiguration" finds "Android/AndroidConfiguration.txt", ".bytes",
// ".json", ".xml" or ".plist", or the bare name). Raw bytes, unchanged.

#include <optional>
#include <string>
#include <string_view>

namespace Tessel {

class Resources {
public:
    static std::optional<std::string> LoadText(std::string_view path);
};

}  // namespace Tessel
