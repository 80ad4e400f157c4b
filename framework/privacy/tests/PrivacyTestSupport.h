#pragma once
// A running engine with a framework core whose configuration a test writes, and doubles of the
// consent views, the status store and the advertising-identifier source that record what the
// consent service does with them.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "framework/core/Core.h"
#include "framework/privacy/ConsentStatusDataUtility.h"
#include "framework/privacy/IAdvertisingIdentifierStatusData.h"
#include "framework/privacy/IConsentStatusData.h"
#include "framework/privacy/IConsentView.h"

namespace Holmvane::Privacy::Testing {

// What the doubles saw, in order ("show PolicyTestView", "set Analytics Denied", "save", ...),
// and how the views answer. Reset by each fixture.
struct Board {
    struct Showing {
        std::string view;
        std::vector<ConsentState> states;
    };
    std::vector<Showing> shown;
    std::vector<std::string> operations;
    std::map<std::string, std::function<ConsentViewResult(const std::vector<ConsentState>&)>> answers;
    std::optional<Tessel::TaskCompletionSource<ConsentViewResult>> held;  // a showing waiting for the test
    bool holdNextShowing = false;
    std::map<ConsentType, ConsentStatus> stored;  // the recording store's contents
    ConsentStatus advertisingIdentifierStatus = ConsentStatus::Unknown;

    static Board& Get() {
        static Board board;
        return board;
    }
};

// A view answering as the board says (the given states by default).
template <const char* Name, ConsentType Supported>
class TestView : public IConsentView {
public:
    ConsentType SupportedConsentTypes() const override { return Supported; }
    Tessel::Task<ConsentViewResult> Show(std::vector<ConsentState> states) override {
        Board& board = Board::Get();
        board.shown.push_back({Name, states});
        board.operations.push_back(std::string("show ") + Name);
        if (board.holdNextShowing) {
            board.holdNextShowing = false;
            return board.held.emplace().GetTask();
        }
        auto answer = board.answers.find(Name);
        return Tessel::Task<ConsentViewResult>::FromResult(
            answer == board.answers.end() ? ConsentViewResult(states) : answer->second(states));
    }
};

inline constexpr char PolicyTestViewName[] = "PolicyTestView";
inline constexpr char IdentifierTestViewName[] = "IdentifierTestView";
inline constexpr char NarrowTestViewName[] = "NarrowTestView";
using PolicyTestView = TestView<PolicyTestViewName, ConsentType::PrivacyPolicy | ConsentType::Analytics |
                                                        ConsentType::Profiling | ConsentType::Over16YearsOld>;
using IdentifierTestView = TestView<IdentifierTestViewName, ConsentType::AdvertisingIdentifier>;
using NarrowTestView = TestView<NarrowTestViewName, ConsentType::PrivacyPolicy>;

class RecordingStore : public Data::IConsentStatusData {
public:
    Tessel::Task<> WaitForInitialization() override { return Tessel::Task<>::CompletedTask(); }
    ConsentStatus GetConsentStatus(ConsentType type) override {
        auto found = Board::Get().stored.find(type);
        return found == Board::Get().stored.end() ? ConsentStatus::Unknown : found->second;
    }
    void SetConsentStatus(ConsentType type, ConsentStatus status) override {
        Board::Get().stored[type] = status;
        Board::Get().operations.push_back("set " + ToString(type) + " " + std::string(ToString(status)));
    }
    Tessel::Task<bool> SaveConsentStatuses() override {
        Board::Get().operations.push_back("save");
        return Tessel::Task<bool>::FromResult(true);
    }
};

// An advertising-identifier source whose status the test sets; it refuses writes like the real one.
class TestAdvertisingIdentifierSource : public Data::IAdvertisingIdentifierStatusData {
public:
    static inline TestAdvertisingIdentifierSource* current = nullptr;
    TestAdvertisingIdentifierSource() { current = this; }
    ~TestAdvertisingIdentifierSource() override { current = nullptr; }
    Tessel::Task<> WaitForInitialization() override { return Tessel::Task<>::CompletedTask(); }
    ConsentStatus GetConsentStatus() override { return Board::Get().advertisingIdentifierStatus; }
    void SetConsentStatus(ConsentStatus) override { Board::Get().operations.push_back("refused"); }
};

inline void RegisterTestTypes(TypeRegistry& types) {
    types.Register<PolicyTestView, IConsentView>("Tests.PolicyTestView");
    types.Register<IdentifierTestView, IConsentView>("Tests.IdentifierTestView");
    types.Register<NarrowTestView, IConsentView>("Tests.NarrowTestView");
    types.Register<RecordingStore, Data::IConsentStatusData>("Tests.RecordingStore");
    types.Register<TestAdvertisingIdentifierSource, Data::IAdvertisingIdentifierStatusData>(
        "Tests.TestAdvertisingIdentifierSource");
}

// Engine, log capture and a core over a configuration folder written by the test.
class EngineWithCore : public ::testing::Test {
protected:
    EngineWithCore() { Board::Get() = Board{}; }

    // Writes `config` (top-level keys are node keys) and creates the core over it.
    Holmvane::Core& StartCore(const nlohmann::json& config) {
        std::filesystem::create_directories(ConfigFolder());
        std::ofstream(ConfigFolder() / "privacy.json") << config.dump(2);
        core_.emplace(CoreOptions{.configFolder = ConfigFolder()});
        return *core_;
    }
    std::filesystem::path ConfigFolder() const { return folder_.path() / "config"; }

    Tessel::Testing::TempFolder folder_;
    Tessel::Engine engine_{Tessel::Testing::OptionsIn(folder_)};
    Tessel::DebugLogCapture log_;
    std::optional<Holmvane::Core> core_;
};

}  // namespace Holmvane::Privacy::Testing
