/*
 * Binds type names to classes, each registered with the interface it is used through. The names
 * are literals, so renaming a class leaves its name in the configuration as it was, while editing
 * a literal breaks configurations that use it.
 */
#include "framework/privacy/PrivacyTypes.h"

#include "framework/privacy/AdvertisingIdentifierConsentView.h"
#include "framework/privacy/DataServiceConsentStatusData.h"
#include "framework/privacy/KeyValueConsentStatusData.h"
#include "framework/privacy/PrivacyPolicyView.h"
#include "framework/privacy/TesselAdvertisingIdentifierStatusData.h"

namespace Holmvane::Privacy {

void RegisterTypes(TypeRegistry& types) {
    types.Register<PrivacyPolicyView, IConsentView>("Holmvane.Privacy.PrivacyPolicyView");
    types.Register<AdvertisingIdentifierConsentView, IConsentView>(
        "Holmvane.Privacy.AdvertisingIdentifierConsentView");
    // Both stores share one interface, so only the name tells them apart.
    types.Register<Data::KeyValueConsentStatusData, Data::IConsentStatusData>(
        "Holmvane.Privacy.Data.KeyValueConsentStatusData");
    types.Register<Data::DataServiceConsentStatusData, Data::IConsentStatusData>(
        "Holmvane.Privacy.Data.DataServiceConsentStatusData");
    // The class is in Holmvane::Privacy, unlike its interface, and the name follows the class.
    types.Register<TesselAdvertisingIdentifierStatusData, Data::IAdvertisingIdentifierStatusData>(
        "Holmvane.Privacy.TesselAdvertisingIdentifierStatusData");
}

}  // namespace Holmvane::Privacy
