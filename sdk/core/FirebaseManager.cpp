/*
 * Keeps the native answers in static strings, so they can be read without reaching the component.
 * Handlers exist only once Awake has run.
 */
#include "sdk/core/FirebaseManager.h"

#include "sdk/core/FirebaseBinding.h"

namespace ZK {

void FirebaseManager::Awake() {
    HandleMessage("AppInstanceIdReceived", [](const std::string& id) { appInstanceId_ = id; });
    HandleMessage("FirebaseInstallationAuthTokenReceived", [](const std::string& token) {
        // Stored before the event is raised, so a subscriber calling
        // FirebaseInstallationAuthToken() already reads the new token.
        firebaseInstallationAuthToken_ = token;
        FirebaseAuthTokenReceived(token);
    });
    HandleMessage("RequestFirebaseAuthToken",
                  [](const std::string&) { FirebaseBinding::RequestFirebaseInstallationAuthToken(); });
}

void FirebaseManager::ResetStaticState() {
    appInstanceId_.clear();
    firebaseInstallationAuthToken_.clear();
    FirebaseAuthTokenReceived.Clear();
}

}  // namespace ZK
