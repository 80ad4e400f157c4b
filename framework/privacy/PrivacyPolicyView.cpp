/*
 * Shows the native dialog and turns its closing into a consent result. Show subscribes to a proxy
 * component, picks addresses and texts from the configuration, calls the Java popup and then waits
 * on a completion source. The proxy's close event completes that source, which lets Show go on and
 * answer. The source is set for as long as a showing runs, and proxy_ for as long as there is a
 * subscription to undo.
 */
#include "framework/privacy/PrivacyPolicyView.h"

#include "framework/core/Core.h"
#include "framework/privacy/ILocalizationService.h"
#include "framework/privacy/NativeProxyUtility.h"
#include "framework/privacy/PrivacyPolicyViewConfigNode.h"
#include "framework/privacy/SystemLocaleProvider.h"
#include "platform/bridge/AndroidJava.h"

namespace Holmvane::Privacy {

namespace {

// The configured text is itself the lookup key, and it is shown unchanged when there is no service
// or no entry.
std::string Localized(ILocalizationService* localization, const std::string& text) {
    std::string translated;
    return localization && localization->TryGetString(text, translated) ? translated : text;
}

}  // namespace

PrivacyPolicyView::~PrivacyPolicyView() {
    // The subscription captures this view, so it must not outlive it. After a close proxy_ is
    // already null and the call does nothing.
    if (taskCompletionSource_) ReleaseProxy();
}

void PrivacyPolicyView::ReleaseProxy() {
    if (proxy_) {
        proxy_->PopupClosed.Unsubscribe(closedSubscription_);
        NativeProxyUtility::RemoveNativeProxy<PrivacyPolicyViewController>(ProxyObjectName);
    }
    proxy_ = nullptr;
}

Tessel::Task<ConsentViewResult> PrivacyPolicyView::Show(std::vector<ConsentState> consentsStates) {
    // A set source marks a running showing, so a second call is answered with an error and leaves
    // the first untouched.
    if (taskCompletionSource_)
        co_return ConsentViewResult(std::string("Can't show multiple consent screens at once"));
    taskCompletionSource_.emplace();
    const Tessel::Task<> closed = taskCompletionSource_->GetTask();
    auto& proxy = NativeProxyUtility::GetOrAddNativeProxy<PrivacyPolicyViewController>(ProxyObjectName);
    proxy_ = &proxy;
    closedSubscription_ = proxy.PopupClosed.Subscribe([this] {
        // Completing resumes the showing, which may end this view: nothing may follow it.
        Tessel::TaskCompletionSource<> source = *taskCompletionSource_;
        // Released first, so that a view destroyed by the resumed showing has no proxy left to
        // remove.
        ReleaseProxy();
        source.TrySetResult();
    });

    try {
        auto node = Core::Config().GetDeserializedPropertyTree<PrivacyPolicyViewConfigNode>(
            PrivacyPolicyViewConfigNode::Key);
        if (!node) node = std::make_shared<PrivacyPolicyViewConfigNode>();  // the built-in texts
        std::string termsOfServiceUrl = node->termsOfServiceUrl;
        std::string privacyPolicyUrl = node->privacyPolicyUrl;
        // The neutral culture (locale not read yet) has no language and matches no entry.
        const std::string language = SystemLocaleProvider::CultureInfo().TwoLetterISOLanguageName();
        if (!language.empty()) {
            // The first entry for the language replaces both addresses, even with empty ones. For
            // the culture "de-AT" the language is "de", so an entry "de" matches but "DE" or
            // "de-AT" does not.
            for (const LocalizedPrivacyPolicyUrls& entry : node->localizedUrls) {
                if (entry.isoLanguageCode != language) continue;
                privacyPolicyUrl = entry.privacyPolicyUrl;
                termsOfServiceUrl = entry.termsOfServiceUrl;
                break;
            }
        }

        const Platform::AndroidJavaClass popup(PopupJavaClass);
        popup.CallStatic("ConfigureTosAndPrivacyPolicyPopup", node->pauseTesselWhenDisplayingPopup);
        ILocalizationService* localization = Core::GetService<ILocalizationService>();
        popup.CallStatic("ShowTosAndPrivacyPolicyPopup", Localized(localization, node->popupTitle),
                         Localized(localization, node->popupContent),
                         Localized(localization, node->termsOfServiceButtonLabel),
                         Localized(localization, node->privacyPolicyButtonLabel),
                         Localized(localization, node->acknowledgeButtonLabel), termsOfServiceUrl,
                         privacyPolicyUrl, Localized(localization, node->cancelMessage));
    } catch (...) {
        // No dialog is up, so no close will come: leave nothing behind.
        ReleaseProxy();
        // Without this, later calls on this instance would be refused as a second showing.
        taskCompletionSource_.reset();
        throw;
    }

    co_await closed;
    taskCompletionSource_.reset();
    std::vector<ConsentState> granted;
    // Only the types are taken over: Analytics passed in as Denied comes back as Granted, and an
    // empty list gives an empty result.
    for (const ConsentState& state : consentsStates)
        granted.emplace_back(state.ConsentType(), ConsentStatus::Granted);
    co_return ConsentViewResult(std::move(granted));
}

}  // namespace Holmvane::Privacy
