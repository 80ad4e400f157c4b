/*
 * Turns the configuration node into view records, then runs those views to collect the user's
 * answers, store them and announce them. Initialize comes first: it creates the status controller,
 * merges the configured views into records and starts the automatic ask, which ends in the same
 * AskForConsentAsync that callers use. An ask takes a snapshot of the statuses, shows the matching
 * views in priority order and hands the collected answers to ApplyConsentStatusChange, which acts
 * only on differences from the snapshot. The management view goes through the same comparison,
 * with one view and all types.
 */
#include "framework/privacy/ConsentService.h"

#include <algorithm>

#include "framework/core/Core.h"
#include "framework/logger/Log.h"

namespace Holmvane::Privacy {

namespace {

// A type missing from the list reads as Unknown, so a Granted answer for it still counts as a
// change when the caller compares the two.
ConsentStatus StatusIn(const std::vector<ConsentState>& states, ConsentType type) {
    for (const ConsentState& state : states)
        if (state.ConsentType() == type) return state.ConsentStatus();
    return ConsentStatus::Unknown;
}

std::string DescribeResult(const ConsentViewResult& result) {
    if (!result.IsSuccessful()) return "an error: '" + result.Error() + "'.";
    std::string text;
    // Each state starts its own line: two answers give "\nPrivacyPolicy : Granted\nAnalytics :
    // Denied". The status name is a string_view, so it is turned into a string before it is
    // appended with +.
    for (const ConsentState& state : result.ConsentsStates())
        text += "\n" + ToString(state.ConsentType()) + " : " + std::string(ToString(state.ConsentStatus()));
    return text;
}

}  // namespace

// The forwarding handler captures this, so it is removed while the controller is still alive. The
// pointer is null when Initialize never ran or found no configuration node.
ConsentService::~ConsentService() {
    if (consentStatusController_)
        consentStatusController_->ConsentStatusChanged.Unsubscribe(controllerSubscription_);
}

Tessel::Task<bool> ConsentService::Initialize() {
    configNode_ = Core::Config().GetDeserializedPropertyTree<ConsentConfigNode>(ConsentConfigNode::Key);
    // A missing node is logged but still reported as a successful start. Later reads then find no
    // controller and answer Unknown, and an ask for any type is refused because no type is
    // supported.
    if (!configNode_) {
        Log::ErrorFormat("'{0}' is not set up. This is required for {1} to work.", "ConsentConfigNode",
                         "ConsentService");
        co_return true;
    }
    consentStatusController_ =
        std::make_unique<Data::ConsentStatusController>(configNode_->consentStatusDataTypeName);
    // Passes on changes that start below this service, such as a new status reported by the
    // advertising-identifier source, to the service's own subscribers.
    controllerSubscription_ = consentStatusController_->ConsentStatusChanged.Subscribe(
        [this](ConsentType type, ConsentStatus status) { ConsentStatusChanged.Raise(type, status); });
    BuildViewRecords();
    // Must stay the last step: the ask uses the configuration node and the controller without null
    // checks and depends on the supported mask that BuildViewRecords fills. It is not awaited, so
    // initialisation does not depend on the user's answers.
    AskForConsentAutomatically().Forget();
    co_return true;
}

// The controller is kept, so statuses stay readable and a running ask can still store its answers.
// With the supported mask back at None, a new ask for any type is refused.
void ConsentService::Deinitialize() {
    consentViewsInfo_.reset();
    supportedConsentTypes_ = ConsentType::None;
    if (consentStatusController_)
        consentStatusController_->ConsentStatusChanged.Unsubscribe(controllerSubscription_);
    controllerSubscription_ = {};
}

std::shared_ptr<ConsentViewInfo> ConsentService::GetOrAddViewInfo(const std::string& typeName,
                                                                  NamedRecords& records) {
    if (typeName.empty()) return nullptr;
    // A known name returns the existing record, which is how several configuration entries for one
    // view end up in one mask. The vector keeps the configured order, which a map sorted by name
    // would lose.
    for (const auto& [name, record] : records)
        if (name == typeName) return record;
    const RegisteredType* type = Core::Types().Find(typeName);
    if (!type || !type->Implements<IConsentView>()) {
        Log::ErrorFormat("{0} consent view type '{1}' not found. Check '{2}'.", "ConsentService", typeName,
                         "ConsentConfigNode");
        return nullptr;
    }
    auto record = std::make_shared<ConsentViewInfo>(ConsentViewInfo{type, ConsentType::None});
    records.emplace_back(typeName, record);
    return record;
}

// Groups the configuration entries by view. Entries (A, PrivacyPolicy), (B, AdvertisingIdentifier)
// and (A, Analytics) give two records: A with mask 1 | 2 = 3 and B with mask 8. Needs configNode_
// to be set.
void ConsentService::BuildViewRecords() {
    NamedRecords byName;
    if (configNode_->consentTypeViewConfigurations) {
        for (const ConsentTypeViewConfiguration& entry : *configNode_->consentTypeViewConfigurations) {
            auto record = GetOrAddViewInfo(entry.consentViewTypeName, byName);
            // An entry without a usable view adds nothing to the supported mask, so asking for its
            // type is refused unless another entry covers it.
            if (!record) continue;
            record->consentType |= entry.consentType;
            supportedConsentTypes_ |= entry.consentType;
        }
    }
    // Copied out before the management view is looked up, because that lookup may append a record
    // to byName, and a record added only for management must not join the ask sequence.
    ViewRecords records;
    for (const auto& [name, record] : byName) records.push_back(record);
    // The management view is the same record when a type view has its type name, else one apart.
    consentConfigurationView_ = GetOrAddViewInfo(configNode_->consentManagementViewTypeName, byName);

    // A view ranks by the earliest type it covers: mask 9 (PrivacyPolicy and
    // AdvertisingIdentifier) gets index 0, mask 8 alone gets 4. The stable sort keeps the
    // configured order between views of equal rank.
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return ConsentPriority::IndexOf(a->consentType) < ConsentPriority::IndexOf(b->consentType);
    });
    consentViewsInfo_ = std::move(records);
}

// Accepts exactly one single type, since a mask could cover types with different statuses. None,
// All and combined masks log a warning and read as Unknown.
ConsentStatus ConsentService::GetConsentStatus(ConsentType consentType) {
    if (std::find(consentTypeValues.begin(), consentTypeValues.end(), consentType) ==
        consentTypeValues.end()) {
        Log::WarningFormat(
            "{0} {1} invalid '{2}'. {1} method does not support '{2}' parameter in form of bitmask.",
            "ConsentService", "GetConsentStatus", "consentType");
        return ConsentStatus::Unknown;
    }
    return consentStatusController_ ? consentStatusController_->GetConsentStatus(consentType)
                                    : ConsentStatus::Unknown;
}

// Unlike GetConsentStatus this takes a mask and splits it: a value of 3 makes two writes, for
// PrivacyPolicy and Analytics, while None writes nothing.
void ConsentService::SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) {
    if (!consentStatusController_) return;
    for (ConsentType single : consentTypeValues)
        if (Overlaps(consentType, single)) consentStatusController_->SetConsentStatus(single, consentStatus);
}

std::vector<ConsentState> ConsentService::CurrentStates(ConsentType mask) {
    std::vector<ConsentState> states;
    for (ConsentType single : consentTypeValues)
        if (Overlaps(mask, single))
            states.emplace_back(single, consentStatusController_
                                            ? consentStatusController_->GetConsentStatus(single)
                                            : ConsentStatus::Unknown);
    return states;
}

// Runs the matching views one after another and applies their answers together at the end. An
// error from one view ends the ask before anything is stored, including answers already given in
// earlier views.
Tessel::Task<ConsentViewResult> ConsentService::AskForConsentAsync(ConsentType consentType) {
    co_await Tessel::BindLifetime(lifetime_.Token());
    // Plain integer arithmetic is used because operator~ for ConsentType clears bits outside All,
    // which would hide unknown flags. Request 3 with supported 1 leaves 2; request 33 with
    // supported 31 leaves 32 and is refused as well.
    const ConsentType unsupported = static_cast<ConsentType>(
        static_cast<std::int32_t>(consentType) & ~static_cast<std::int32_t>(supportedConsentTypes_));
    if (unsupported != ConsentType::None) {
        Log::ErrorFormat(
            "{0} {1} unable to ask for consent of type '{2}'. Supported consent types are '{3}'. Configure "
            "consent "
            "views for missing types in '{4}'.",
            "ConsentService", "AskForConsentAsync", ToString(unsupported), ToString(supportedConsentTypes_),
            "ConsentConfigNode");
        co_return ConsentViewResult(std::string("Unable to ask for consent. Unsupported consent type."));
    }
    // The snapshot below must see loaded statuses; taken earlier, it could show Unknown for types
    // already decided and report them as changed.
    if (consentStatusController_) co_await consentStatusController_->WaitForInitialization();

    const std::vector<ConsentState> snapshot = CurrentStates(ConsentType::All);
    std::vector<ConsentState> collected;
    // A copy: the records stay valid for this ask even if the service is deinitialised meanwhile.
    const ViewRecords records = consentViewsInfo_.value_or(ViewRecords{});
    for (const auto& record : records) {
        // One shared flag is enough, and the view is then shown for its whole mask: asking for
        // Analytics alone opens a view configured for mask 3 with both of its types.
        if (!Overlaps(record->consentType, consentType)) continue;
        const std::string mask = ToString(record->consentType);
        const std::string viewName(record->consentViewType->SimpleName());
        Log::InfoFormat("{0} {1} for type {2} using view {3}.", "ConsentService", "AskForConsentAsync", mask,
                        viewName);

        std::unique_ptr<IConsentView> view = record->CreateInstance();
        const ConsentType viewSupported = view->SupportedConsentTypes();
        // Checked before Show, so a view is not opened for a type it cannot handle. For a record
        // mask of 3 and a view supporting 1, the missing type is Analytics.
        if (!Contains(viewSupported, record->consentType)) {
            const std::string missing = ToString(record->consentType & ~viewSupported);
            Log::ErrorFormat(
                "{0} {1} '{2}' does not support consent types '{3}'. Asking for consent type '{4}' failed. "
                "Fix "
                "configuration in '{5}'.",
                "ConsentService", "AskForConsentAsync", viewName, missing, mask, "ConsentConfigNode");
            co_return ConsentViewResult(std::string("Configuration error. Invalid consent type for view."));
        }

        ConsentViewResult result = co_await view->Show(CurrentStates(record->consentType));
        Log::Info([&] {
            return std::string("ConsentService") + " " + "AskForConsentAsync" + " for type " + mask +
                   " using view " + viewName + ". Result is " + DescribeResult(result);
        });
        if (!result.IsSuccessful()) co_return ConsentViewResult(result.Error());
        collected.insert(collected.end(), result.ConsentsStates().begin(), result.ConsentsStates().end());
    }
    // Has to precede the return, which moves the collected answers into the result and leaves the
    // vector without them.
    ApplyConsentStatusChange(snapshot, collected);
    co_return ConsentViewResult(std::move(collected));
}

// Handles only real differences: Analytics going from Unknown to Granted is written and announced,
// PrivacyPolicy staying Granted is skipped. The controller is used unchecked because answers come
// only from views, whose records Initialize builds after creating the controller.
void ConsentService::ApplyConsentStatusChange(const std::vector<ConsentState>& previous,
                                              const std::vector<ConsentState>& current) {
    bool changed = false;
    for (const ConsentState& state : current) {
        const ConsentStatus before = StatusIn(previous, state.ConsentType());
        if (state.ConsentStatus() == before) continue;
        Log::InfoFormat("{0} {1} consent type '{2}' status changed from '{3}' to '{4}'.", "ConsentService",
                        "ApplyConsentStatusChange", ToString(state.ConsentType()), ToString(before),
                        ToString(state.ConsentStatus()));
        // Written before the event is raised, so a handler that calls GetConsentStatus reads after
        // the write.
        consentStatusController_->SetConsentStatus(state.ConsentType(), state.ConsentStatus());
        ConsentStatusChanged.Raise(state.ConsentType(), state.ConsentStatus());
        changed = true;
    }
    // One save covers the whole batch and is skipped when nothing changed. It is not awaited, so
    // its outcome does not reach the caller.
    if (changed) consentStatusController_->SaveConsentStatuses().Forget();
}

Tessel::Task<> ConsentService::AskForConsentAutomatically() {
    co_await Tessel::BindLifetime(lifetime_.Token());
    Log::InfoFormat("{0} {1}", "ConsentService", "AskForConsentAutomatically");
    // Empty and None mean different things: with no configured list the filter below lets each
    // type through, while a list without automatic entries leaves None and lets none through.
    std::optional<ConsentType> automaticMask;
    if (configNode_->consentTypeViewConfigurations) {
        automaticMask = ConsentType::None;
        for (const ConsentTypeViewConfiguration& entry : *configNode_->consentTypeViewConfigurations)
            if (entry.askForConsentAutomatically && !entry.consentViewTypeName.empty())
                *automaticMask |= entry.consentType;
    }
    // Without this wait, a status not loaded yet could read as Unknown and the user would be asked
    // again.
    co_await consentStatusController_->WaitForInitialization();

    ConsentType toAsk = ConsentType::None;
    // With an automatic mask of 11 (1 | 2 | 8), PrivacyPolicy already Granted and the other two
    // Unknown, the result is 2 | 8 = 10.
    for (ConsentType single : consentTypeValues)
        if ((!automaticMask || Overlaps(*automaticMask, single)) &&
            consentStatusController_->GetConsentStatus(single) == ConsentStatus::Unknown)
            toAsk |= single;
    if (toAsk != ConsentType::None) co_await AskForConsentAsync(toAsk);
}

Tessel::Task<ConsentViewResult> ConsentService::OpenConsentManagementAsync() {
    co_await Tessel::BindLifetime(lifetime_.Token());
    if (!consentConfigurationView_ || consentConfigurationView_->consentType == ConsentType::None)
        co_return ConsentViewResult(std::string("Configuration consent view is not configured."));
    // Taken before the view opens, as the baseline its answers are compared with.
    const std::vector<ConsentState> snapshot = CurrentStates(ConsentType::All);
    std::unique_ptr<IConsentView> view = consentConfigurationView_->CreateInstance();
    ConsentViewResult result = co_await view->Show(CurrentStates(ConsentType::All));
    // A failed result leaves the stored statuses alone; the caller receives the view's result in
    // both cases.
    if (result.IsSuccessful()) ApplyConsentStatusChange(snapshot, result.ConsentsStates());
    co_return result;
}

}  // namespace Holmvane::Privacy
