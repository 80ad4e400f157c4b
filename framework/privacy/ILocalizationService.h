#pragma once
// The framework's optional localization service (Core::GetService<ILocalizationService>()).
// This program has no implementation; without one, texts are shown as configured.

#include <string>
#include <string_view>

namespace Holmvane {

class ILocalizationService {
public:
    virtual ~ILocalizationService() = default;
    // The text for `key` in the current language; false (and `text` untouched) when there is none.
    virtual bool TryGetString(std::string_view key, std::string& text) = 0;
};

}  // namespace Holmvane
