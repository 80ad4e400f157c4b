#pragma once
// Receives the native analytics plug-in's answers: the component on the facade's child object
// "FirebaseManager", the object name the plug-in sends its messages to:
//   AppInstanceIdReceived(id)                  kept in AppInstanceId()
//   FirebaseInstallationAuthTokenReceived(t)   kept in FirebaseInstallationAuthToken(), then
//                                              FirebaseAuthTokenReceived(t) is raised
//   RequestFirebaseAuthToken()                 asks the plug-in for the token

#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Event.h"

namespace ZK {

class FirebaseManager : public Tessel::Component {
public:
    static constexpr std::string_view ObjectName = "FirebaseManager";

    static inline Tessel::Event<const std::string&> FirebaseAuthTokenReceived;

    static const std::string& AppInstanceId() { return appInstanceId_; }
    static const std::string& FirebaseInstallationAuthToken() { return firebaseInstallationAuthToken_; }

    static void ResetStaticState();  // see ZKSDK::ResetStaticState

    void Awake() override;

private:
    static inline std::string appInstanceId_;
    static inline std::string firebaseInstallationAuthToken_;
};

}  // namespace ZK
