#pragma once
// The "consent" configuration node: which view asks for which consent type, the consent
// management view and the status store.

#include <optional>
#include <string>
#include <vector>

#include "framework/core/ConfigTree.h"
#include "framework/privacy/ConsentType.h"

namespace Holmvane::Privacy {

struct ConsentTypeViewConfiguration {
    ConsentType consentType = ConsentType::None;  // usually a single type
    std::string consentViewTypeName;              // full type name of the view
    bool askForConsentAutomatically = false;      // ask at start-up while the status is Unknown

    void Read(ConfigReader& reader) {
        reader.Field("consentType", consentType);
        reader.Field("consentViewTypeName", consentViewTypeName);
        reader.Field("askForConsentAutomatically", askForConsentAutomatically);
    }
};

struct ConsentConfigNode : ConfigNode {
    static constexpr const char* Key = "consent";

    // Absent and empty differ: without a list every Unknown type is asked automatically.
    std::optional<std::vector<ConsentTypeViewConfiguration>> consentTypeViewConfigurations;
    std::string consentManagementViewTypeName;                  // may be empty
    std::string consentStatusDataTypeName;                      // full type name of the status store
    bool maskAdvertisingIdentifierValueWhenNotRequired = true;  // carried for the project's tools

    void Read(ConfigReader& reader) {
        reader.Field("consentTypeViewConfigurations", consentTypeViewConfigurations);
        reader.Field("consentManagementViewTypeName", consentManagementViewTypeName);
        reader.Field("consentStatusDataTypeName", consentStatusDataTypeName);
        reader.Field("maskAdvertisingIdentifierValueWhenNotRequired",
                     maskAdvertisingIdentifierValueWhenNotRequired);
    }
};

}  // namespace Holmvane::Privacy
