// The SDK's local configuration and parameter lookup, each beside its bare reference: loading a
// 500-key property list beside the library's own parse of the same bytes, and GetParameter (remote
// first, then local, through the live components) beside one std::unordered_map lookup.

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Messages.h"
#include "sdk/core/Configuration.h"
#include "sdk/core/FirebaseRemoteConfig.h"
#include "sdk/core/ZKSDK.h"

namespace {

constexpr int kKeys = 500;

std::string Key(int i) {
    return "parameter_" + std::to_string(i);
}

// A mix of the value kinds a shipped configuration holds: mostly strings, some booleans and numbers.
plist_t MakeConfiguration() {
    plist_t root = plist_new_dict();
    for (int i = 0; i < kKeys; ++i) {
        plist_t value = i % 5 == 0   ? plist_new_bool(i % 2)
                        : i % 5 == 1 ? plist_new_uint(static_cast<std::uint64_t>(i) * 1000)
                        : i % 5 == 2 ? plist_new_real(i / 7.0)
                                     : plist_new_string(("value-" + std::to_string(i) + "-abcdefgh").c_str());
        plist_dict_set_item(root, Key(i).c_str(), value);
    }
    return root;
}

std::string Serialized(bool binary) {
    plist_t root = MakeConfiguration();
    char* bytes = nullptr;
    std::uint32_t length = 0;
    binary ? plist_to_bin(root, &bytes, &length) : plist_to_xml(root, &bytes, &length);
    std::string out(bytes, length);
    binary ? plist_to_bin_free(bytes) : plist_to_xml_free(bytes);
    plist_free(root);
    return out;
}

void BM_ParseConfiguration(benchmark::State& state) {
    const std::string bytes = Serialized(state.range(0) == 1);
    for (auto _ : state) benchmark::DoNotOptimize(ZK::ParseConfiguration(bytes));
    state.SetLabel(state.range(0) == 1 ? "binary" : "xml");
}
BENCHMARK(BM_ParseConfiguration)->Arg(0)->Arg(1);

// The reference: the library's parse and free of the same bytes, no text forms, no dictionary.
void BM_LibplistParseOnly(benchmark::State& state) {
    const std::string bytes = Serialized(state.range(0) == 1);
    for (auto _ : state) {
        plist_t root = nullptr;
        plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
        benchmark::DoNotOptimize(root);
        plist_free(root);
    }
    state.SetLabel(state.range(0) == 1 ? "binary" : "xml");
}
BENCHMARK(BM_LibplistParseOnly)->Arg(0)->Arg(1);

// An engine with the facade and the remote component holding 500 local and 250 remote values.
class SdkFixture {
public:
    SdkFixture()
        : folder_(std::filesystem::temp_directory_path() / ("zk-sdk-bench-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder_ / "Resources" / "Android");
        {
            std::ofstream out(folder_ / "Resources" / "Android" / "AndroidConfiguration.plist",
                              std::ios::binary);
            out << Serialized(true);
        }
        engine_ = std::make_unique<Tessel::Engine>(
            Tessel::EngineOptions{.persistentDataPath = folder_ / "data", .contentPath = folder_});
        auto& object = Tessel::GameObject::Create("ZKSDK");
        auto& sdk = object.AddComponent<ZK::ZKSDK>();
        sdk.LoadConfiguration();
        Tessel::GameObject::Create("FirebaseRemoteConfig", &object.transform())
            .AddComponent<ZK::FirebaseRemoteConfig>();
        std::string json = "{";
        for (int i = 0; i < kKeys; i += 2)
            json += (i ? ",\"" : "\"") + Key(i) + "\":\"remote-" + std::to_string(i) + "\"";
        Tessel::SendMessage("FirebaseRemoteConfig", "ConfigJsonReceiver", json + "}");
        engine_->Step(1.0 / 60);
    }
    ~SdkFixture() {
        engine_.reset();
        ZK::ZKSDK::ResetStaticState();
        ZK::FirebaseRemoteConfig::ResetStaticState();
        std::filesystem::remove_all(folder_);
    }

private:
    Tessel::DebugLogCapture quiet_;
    std::filesystem::path folder_;
    std::unique_ptr<Tessel::Engine> engine_;
};

std::vector<std::string> LookupKeys() {
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) keys.push_back(Key(i));
    return keys;
}

// Half the keys answer remotely, half fall through an absent remote value to the local one.
void BM_GetParameter(benchmark::State& state) {
    SdkFixture fixture;
    const auto keys = LookupKeys();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZK::ZKSDK::GetParameter(keys[i]));
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_GetParameter);

// The reference: one lookup in a plain map of the same keys, copying the value out as GetParameter does.
void BM_UnorderedMapLookup(benchmark::State& state) {
    std::unordered_map<std::string, std::string> values;
    for (int i = 0; i < kKeys; ++i) values[Key(i)] = "value-" + std::to_string(i) + "-abcdefgh";
    const auto keys = LookupKeys();
    std::size_t i = 0;
    for (auto _ : state) {
        std::string value = values.find(keys[i])->second;
        benchmark::DoNotOptimize(value);
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_UnorderedMapLookup);

}  // namespace
