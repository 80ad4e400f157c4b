/*
 * Holds the settings that the privacy-policy dialog is filled from, together with the code that
 * reads them from configuration. The view uses a default-constructed node when the configuration
 * has none, so the member initialisers are what the user then sees. Entries for single languages
 * can replace the two general addresses.
 */
#pragma once
// The "core.default_pp_screen" configuration node: the texts and document addresses of the
// privacy-policy dialog. The texts below are the built-in ones.

#include <string>
#include <vector>

#include "framework/core/ConfigTree.h"

namespace Holmvane::Privacy {

// Compared exactly with the culture's lower-case language part, so a code with a region or in
// upper case matches nothing.
struct LocalizedPrivacyPolicyUrls {
    std::string isoLanguageCode;  // two-letter lower-case language code, "en"
    std::string privacyPolicyUrl;
    std::string termsOfServiceUrl;

    void Read(ConfigReader& reader) {
        reader.Field("isoLanguageCode", isoLanguageCode);
        reader.Field("privacyPolicyUrl", privacyPolicyUrl);
        reader.Field("termsOfServiceUrl", termsOfServiceUrl);
    }
};

struct PrivacyPolicyViewConfigNode : ConfigNode {
    static constexpr const char* Key = "core.default_pp_screen";

    // Both general addresses start empty, so the built-in node supplies texts but no documents.
    std::string termsOfServiceUrl;
    std::string privacyPolicyUrl;
    // Order matters: the view stops at the first entry for the language.
    std::vector<LocalizedPrivacyPolicyUrls> localizedUrls;
    int companyIndex = 0;  // a choice of the configuration tools
    bool pauseTesselWhenDisplayingPopup = true;
    // The view looks up translations by these very texts, so changing one also changes its
    // localization key.
    std::string popupTitle = "Important Notice";
    std::string popupContent = "I confirm I have read and accept the Privacy Policy and Terms of Service.";
    std::string privacyPolicyButtonLabel = "Privacy Policy";
    std::string termsOfServiceButtonLabel = "Terms of Service";
    std::string acknowledgeButtonLabel = "Accept & Continue";
    std::string cancelMessage = "You need to accept the privacy policy first.";

    // The quoted names are the configuration's keys; renaming one cuts off existing
    // configurations.
    void Read(ConfigReader& reader) {
        reader.Field("termsOfServiceUrl", termsOfServiceUrl);
        reader.Field("privacyPolicyUrl", privacyPolicyUrl);
        reader.Field("localizedUrls", localizedUrls);
        reader.Field("companyIndex", companyIndex);
        reader.Field("pauseTesselWhenDisplayingPopup", pauseTesselWhenDisplayingPopup);
        reader.Field("popupTitle", popupTitle);
        reader.Field("popupContent", popupContent);
        reader.Field("privacyPolicyButtonLabel", privacyPolicyButtonLabel);
        reader.Field("termsOfServiceButtonLabel", termsOfServiceButtonLabel);
        reader.Field("acknowledgeButtonLabel", acknowledgeButtonLabel);
        reader.Field("cancelMessage", cancelMessage);
    }
};

}  // namespace Holmvane::Privacy
