// Consent status storage: the key-value store, the controller's routing and the data-container store.

#include <set>

#include "framework/core/Exceptions.h"
#include "framework/privacy/ConsentStatusController.h"
#include "framework/privacy/DataServiceConsentStatusData.h"
#include "framework/privacy/KeyValueConsentStatusData.h"
#include "framework/privacy/tests/PrivacyTestSupport.h"

namespace Holmvane::Privacy::Data {
namespace {

using Tessel::LogType;
using Testing::Board;
using CT = ConsentType;
using CS = ConsentStatus;

// Starts the core with an empty configuration and no data service. The tests create the storage
// classes directly and register only the types they need.
class PrivacyStorage : public Testing::EngineWithCore {
protected:
    PrivacyStorage() { StartCore(nlohmann::json::object()); }
};

TEST_F(PrivacyStorage, KeyValueStoreKeepsEachTypeAsAnIntegerUnderItsKey) {
    KeyValueConsentStatusData store;
    for (CT type : SingleConsentTypes) EXPECT_EQ(store.GetConsentStatus(type), CS::Unknown);
    store.SetConsentStatus(CT::Analytics, CS::Denied);
    store.SetConsentStatus(CT::Over16YearsOld, CS::Granted);

    // The fallback of -1 is returned when the key is missing, so it cannot be taken for a stored
    // status.
    EXPECT_EQ(Tessel::Store().GetInt("consent_status_Analytics", -1), 2);
    EXPECT_EQ(Tessel::Store().GetInt("consent_status_Over16YearsOld", -1), 1);
    EXPECT_EQ(store.GetConsentStatus(CT::Analytics), CS::Denied);
    EXPECT_TRUE(store.WaitForInitialization().IsCompleted());
    auto save = store.SaveConsentStatuses();
    ASSERT_TRUE(save.IsCompleted());
    EXPECT_TRUE(save.Result());
}

TEST_F(PrivacyStorage, ControllerTakesTheIdentifierFromItsSourceAndEverythingElseFromTheStore) {
    Testing::RegisterTestTypes(Core::Types());
    // The controller creates its store from a type name, so the class has to be registered under
    // the same name that is passed to the constructor below.
    Core::Types().Register<KeyValueConsentStatusData, IConsentStatusData>(
        "Holmvane.Privacy.Data.KeyValueConsentStatusData");
    // The store says Granted and the identifier source says Denied, so reading Denied shows that
    // the source alone is asked.
    Tessel::Store().SetInt("consent_status_AdvertisingIdentifier", 1);
    Board::Get().advertisingIdentifierStatus = CS::Denied;
    ConsentStatusController controller("Holmvane.Privacy.Data.KeyValueConsentStatusData");

    EXPECT_EQ(controller.GetConsentStatus(CT::AdvertisingIdentifier), CS::Denied);
    controller.SetConsentStatus(CT::AdvertisingIdentifier, CS::Granted);
    controller.SetConsentStatus(CT::Profiling, CS::Granted);
    // The single "refused" belongs to the identifier. Setting Profiling goes to the key-value
    // store, which does not write to the Board.
    EXPECT_EQ(Board::Get().operations, (std::vector<std::string>{"refused"}));
    EXPECT_EQ(Tessel::Store().GetInt("consent_status_AdvertisingIdentifier"), 1);
    EXPECT_EQ(controller.GetConsentStatus(CT::Profiling), CS::Granted);
    EXPECT_EQ(log_.Count(LogType::Error) + log_.Count(LogType::Warning), 0);
}

TEST_F(PrivacyStorage, AnUnknownStoreAndNoSourceAreReportedOnceThenEverythingReadsUnknown) {
    // No types are registered, so the controller finds neither a store nor an identifier source.
    // It is still built, with an error for the first and a warning for the second.
    ConsentStatusController controller("Holmvane.Privacy.Data.NoSuchStore");
    EXPECT_EQ(log_.Messages(LogType::Error),
              (std::vector<std::string>{
                  "ConsentStatusController could not create instance of "
                  "'Holmvane.Privacy.Data.NoSuchStore'. Consent statuses won't be saved. Check "
                  "'ConsentConfigNode'"}));
    EXPECT_EQ(log_.Messages(LogType::Warning),
              (std::vector<std::string>{"ConsentStatusController could not find implementation of "
                                        "'IAdvertisingIdentifierStatusData' for current platform. Status of "
                                        "AdvertisingIdentifier consent will stay Unknown."}));
    log_.Clear();

    controller.SetConsentStatus(CT::Analytics, CS::Granted);
    for (CT type : SingleConsentTypes) EXPECT_EQ(controller.GetConsentStatus(type), CS::Unknown);
    EXPECT_TRUE(controller.WaitForInitialization().IsCompleted());
    // With no store there is nothing to save, and the result says so. Waiting still completes, so
    // callers are not held up.
    EXPECT_FALSE(controller.SaveConsentStatuses().Result());
    EXPECT_TRUE(log_.Entries().empty());
}

// A data-container service with containers of JSON properties.
class FakeDataService : public IDataService, public IService {
public:
    Tessel::Task<bool> Initialize() override { return Tessel::Task<bool>::FromResult(true); }

    std::string DefaultLocalContainerKey() const override { return containerKey; }
    bool IsContainerInitialized(std::string_view key) const override {
        return initialized.contains(std::string(key));
    }
    std::shared_ptr<IDataProperty> GetJsonProperty(std::string_view key, nlohmann::json fallback,
                                                   std::string_view container) override {
        // try_emplace puts the fallback in only when the key is absent. Merely asking for a
        // property therefore creates its container and entry, and a value already there wins over
        // a new fallback.
        auto& value = containers[std::string(container)]
                          .try_emplace(std::string(key), std::move(fallback))
                          .first->second;
        // The property refers to the value inside the map. Entries of a std::map do not move when
        // others are added, so the reference holds until its entry or container is removed.
        return std::make_shared<Property>(value);
    }
    void Save(std::string_view key, std::function<void(const std::string&, bool)> callback) override {
        // The callback runs before Save returns, so a store's save task can be read without
        // running a frame.
        callback(std::string(key), saveSucceeds);
    }
    void Initialized(const std::string& key) {
        // The key is marked before the event is raised, so a handler that checks
        // IsContainerInitialized already gets true.
        initialized.insert(key);
        ContainerInitializationSucceeded.Raise(key);
    }

    std::string containerKey = "local";
    std::set<std::string> initialized;
    std::map<std::string, std::map<std::string, nlohmann::json>> containers;
    bool saveSucceeds = true;

private:
    // Writes go straight through to the container, so a test sees them there without a save.
    struct Property : IDataProperty {
        explicit Property(nlohmann::json& value) : value(value) {}
        nlohmann::json Value() const override { return value; }
        void SetValue(nlohmann::json v) override { value = std::move(v); }
        nlohmann::json& value;
    };
};

class PrivacyDataServiceStore : public Testing::EngineWithCore {
protected:
    PrivacyDataServiceStore() {
        // The service must be registered before InitializeAsync, which starts the registered
        // services.
        StartCore(nlohmann::json::object()).Register<IDataService, FakeDataService>();
        EXPECT_TRUE(core_->InitializeAsync().Result());
        // The core hands out the interface; the cast reaches the fake's own switches and
        // containers. This pointer does not own the service.
        data_ = dynamic_cast<FakeDataService*>(Core::GetService<IDataService>());
    }
    FakeDataService* data_ = nullptr;
};

TEST_F(PrivacyDataServiceStore, KeepsStatusesAsPropertiesOfTheDefaultContainer) {
    DataServiceConsentStatusData store;
    EXPECT_EQ(store.GetConsentStatus(CT::Analytics), CS::Unknown);
    store.SetConsentStatus(CT::Analytics, CS::Denied);
    // Denied is kept as the number 2, the same form as in the key-value store.
    EXPECT_EQ(data_->containers["local"]["consent_status_Analytics"], 2);
    EXPECT_EQ(store.GetConsentStatus(CT::Analytics), CS::Denied);

    EXPECT_TRUE(store.SaveConsentStatuses().Result());
    // A failed save is passed back as false without an error in the log, so the caller has to look
    // at the result.
    data_->saveSucceeds = false;
    EXPECT_FALSE(store.SaveConsentStatuses().Result());
    EXPECT_EQ(log_.Count(LogType::Error), 0);
}

TEST_F(PrivacyDataServiceStore, EveryPendingWaitCompletesWhenItsContainerInitialises) {
    DataServiceConsentStatusData store;
    auto first = store.WaitForInitialization();
    auto second = store.WaitForInitialization();
    // A different container raises the same event. The waits must compare the key and stay
    // pending.
    data_->Initialized("remote");
    EXPECT_FALSE(first.IsCompleted());
    EXPECT_FALSE(second.IsCompleted());

    data_->Initialized("local");
    EXPECT_TRUE(first.IsCompleted());
    EXPECT_TRUE(second.IsCompleted());
    // Once its container is ready the store no longer listens, so no handler is left behind. A
    // wait begun after that completes at once.
    EXPECT_FALSE(data_->ContainerInitializationSucceeded.HasSubscribers());
    EXPECT_TRUE(store.WaitForInitialization().IsCompleted());
}

TEST_F(PrivacyDataServiceStore, AnEmptyContainerKeyIsReportedOnEveryUse) {
    data_->containerKey.clear();
    // Creating the store with an empty key reports nothing. The two errors come from one set and
    // one get.
    DataServiceConsentStatusData store;
    store.SetConsentStatus(CT::Analytics, CS::Granted);
    EXPECT_EQ(store.GetConsentStatus(CT::Analytics), CS::Unknown);
    EXPECT_EQ(
        log_.Count(
            LogType::Error,
            "DataServiceConsentStatusData requires 'DefaultLocalContainerKey' to be set. Setting/Getting "
            "status of consents will not work."),
        2);
    // The key is checked before a property is requested; otherwise the fake would have created a
    // container under the empty name.
    EXPECT_TRUE(data_->containers.empty());
}

TEST_F(PrivacyStorage, DataContainerStoreWithoutDataServiceReportsAtCreationAndOnEveryUse) {
    std::optional<DataServiceConsentStatusData> store;
    store.emplace();
    // With throwExceptions off, the constructor logs what it would have thrown and the object
    // stays usable, though without a service behind it.
    EXPECT_EQ(log_.Messages(LogType::Error),
              (std::vector<std::string>{
                  "Exception has not been thrown! DataServiceConsentStatusData requires Data module "
                  "that is not installed. Either install Data module or change "
                  "'$consentStatusDataTypeName' in '$ConsentConfigNode'."}));
    log_.Clear();
    store->SetConsentStatus(CT::Analytics, CS::Granted);
    EXPECT_EQ(store->GetConsentStatus(CT::Analytics), CS::Unknown);
    // One for the set and one for the get. The error from creation was cleared from the log above.
    EXPECT_EQ(log_.Count(LogType::Error,
                         "IDataService not found. Make sure Data module is installed when using "
                         "'DataServiceConsentStatusData'."),
              2);
    EXPECT_FALSE(store->SaveConsentStatuses().Result());

    Exceptions::throwExceptions = true;
    EXPECT_THROW(DataServiceConsentStatusData(), std::runtime_error);
    // The flag is static and shared by the whole program, so it is put back for the tests that run
    // later in the same process.
    Exceptions::throwExceptions = false;
}

}  // namespace
}  // namespace Holmvane::Privacy::Data
