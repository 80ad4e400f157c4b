// The configuration tree from any bytes in a configuration file: the "logger" key read as the
// logger's own node, every other key as a node that uses every kind of field the reader supports.
// A node reads or is absent with one logged error; nothing else may happen. The file is read twice
// (a reload compares the documents).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DebugLog.h"
#include "framework/core/ConfigTree.h"
#include "framework/logger/configuration/LoggerConfiguratorConfigNode.h"
#include "fuzz/FuzzFolder.h"

namespace {

enum class Level { Off = 0, Low = 1, High = 2 };

struct Item {
    std::string name;
    Level level = Level::Off;
    std::optional<std::vector<int>> counts;
    void Read(Holmvane::ConfigReader& r) {
        r.Required("name", name);
        r.Field("level", level);
        r.Field("counts", counts);
    }
};

struct EveryField : Holmvane::ConfigNode {
    int count = 0;
    unsigned mask = 0;
    std::int64_t big = 0;
    float ratio = 0;
    double seconds = 0;
    bool enabled = false;
    std::string text;
    Level level = Level::Off;
    std::vector<Item> items;
    std::optional<Item> single;
    void Read(Holmvane::ConfigReader& r) {
        r.Field("count", count);
        r.Field("mask", mask);
        r.Field("big", big);
        r.Field("ratio", ratio);
        r.Field("seconds", seconds);
        r.Field("enabled", enabled);
        r.Field("text", text);
        r.Field("level", level);
        r.Field("items", items);
        r.Field("single", single);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Tessel::DebugLogCapture quiet;  // errors are expected; keep the console clean
    quiet.Clear();
    const auto& folder = Fuzz::ScratchFolder();
    Fuzz::WriteFile(folder / "fuzz.json", std::string_view(reinterpret_cast<const char*>(data), size));
    Holmvane::ConfigTree tree(folder);
    tree.GetDeserializedPropertyTree<Holmvane::FilteredLogger::LoggerConfiguratorConfigNode>(
        Holmvane::FilteredLogger::LoggerConfiguratorConfigNode::Key);
    for (const char* key : {"consent", "count", "a"}) tree.GetDeserializedPropertyTree<EveryField>(key);
    tree.Reload();
    return 0;
}
