/*
 * Checks how a ConfigTree built over a folder of JSON files turns top-level keys into typed nodes,
 * and what it logs when a file or a field cannot be used. Tests write their files into a folder of
 * their own first and build the tree afterwards; those that change files later call Reload or
 * build a second tree. SampleNode and Entry pull their values through a ConfigReader, and the
 * fixture's log capture shows which errors that reading caused.
 */
#include <gtest/gtest.h>
#include <ostream>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/DebugLog.h"
#include "framework/core/ConfigTree.h"

namespace {

enum class Mode { Off = 0, On = 1 };

// Element of SampleNode::entries. It has a Read of its own but no ConfigNode base, as no test
// fetches it from the tree by key.
struct Entry {
    Mode mode = Mode::Off;
    std::string name;
    void Read(Holmvane::ConfigReader& r) {
        // Field leaves the member at its default when the key is absent, while Required turns an
        // absent key into an error. The JSON number 1 becomes Mode::On.
        r.Field("mode", mode);
        r.Required("name", name);
    }
};

struct SampleNode : Holmvane::ConfigNode {
    std::string serviceUrl;
    int maxAttempts = 3;
    double retryDelaySeconds = 3.0;
    // Optional, so that a list missing from the JSON can be told from one that is there but empty.
    std::optional<std::vector<Entry>> entries;
    void Read(Holmvane::ConfigReader& r) {
        r.Required("serviceUrl", serviceUrl);
        r.Field("maxAttempts", maxAttempts);
        r.Field("retryDelaySeconds", retryDelaySeconds);
        r.Field("entries", entries);
    }
};

class CoreConfig : public ::testing::Test {
protected:
    // Named after the running test, so tests do not read each other's files. For a parameterised
    // test the name ends in a slash and the case number, which makes the folder two levels deep.
    std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) /
        ("core-config-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    Tessel::DebugLogCapture log;

    void SetUp() override {
        // Files left by an earlier run would be read as configuration too, so the folder starts
        // out empty. create_directories is needed for the nested names of parameterised tests.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next line builds or reloads a tree. Writing to an existing name replaces its content.
    void Write(const std::string& file, const std::string& text) { std::ofstream(folder / file) << text; }
};

TEST_F(CoreConfig, ReadsTypedNodesWithDefaultsAndTellsAbsentKeys) {
    Write("a.json", R"({"sample": {"serviceUrl": "http://q", "entries": [{"name": "x", "mode": 1}]}})");
    Write("b.json", R"({"other": {"serviceUrl": "http://o", "maxAttempts": 5}})");
    Holmvane::ConfigTree tree(folder);

    auto sample = tree.GetDeserializedPropertyTree<SampleNode>("sample");
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->serviceUrl, "http://q");
    EXPECT_EQ(sample->maxAttempts, 3);
    ASSERT_TRUE(sample->entries.has_value());
    ASSERT_EQ(sample->entries->size(), 1u);
    EXPECT_EQ((*sample->entries)[0].mode, Mode::On);
    EXPECT_EQ(tree.GetDeserializedPropertyTree<SampleNode>("sample"), sample) << "one node object per key";

    // This key comes from b.json, while "sample" came from a.json: one tree joins the keys of
    // several files.
    auto other = tree.GetDeserializedPropertyTree<SampleNode>("other");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->maxAttempts, 5);
    EXPECT_FALSE(other->entries.has_value()) << "an absent list stays absent, not empty";

    EXPECT_EQ(tree.GetDeserializedPropertyTree<SampleNode>("missing"), nullptr);
    EXPECT_EQ(log.Count(Tessel::LogType::Error), 0);
}

// The whole content of quay.json and the beginning of the one message it must cause. PrintTo makes
// a failing case show its JSON.
struct BadNodeCase {
    const char* json;
    const char* expectedError;
    friend void PrintTo(const BadNodeCase& c, std::ostream* os) { *os << c.json; }
};
class CoreConfigBadNode : public CoreConfig, public ::testing::WithParamInterface<BadNodeCase> {};

TEST_P(CoreConfigBadNode, IsAbsentWithOneErrorNamingFileKeyAndField) {
    Write("quay.json", GetParam().json);
    Holmvane::ConfigTree tree(folder);
    EXPECT_EQ(tree.GetDeserializedPropertyTree<SampleNode>("sample"), nullptr);
    // Collected after the lookup, so it does not matter whether building the tree or fetching the
    // node logged the error.
    auto errors = log.Messages(Tessel::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a starts-with test; an
    // expected text may stop before the end of the message.
    EXPECT_EQ(errors[0].rfind(GetParam().expectedError, 0), 0u) << errors[0];
}

// List elements are counted from 0: in the third case the second entry lacks its name, hence
// entries[1].name. Both 1e30 and 2.5 are numbers, so they are reported as out of range and not as
// a wrong type; 2.5 lies between the int limits but is not whole. In the last case the node itself
// is an array, so the message names no field.
INSTANTIATE_TEST_SUITE_P(
    Fields, CoreConfigBadNode,
    ::testing::Values(
        BadNodeCase{
            R"({"sample": {"serviceUrl": "u", "maxAttempts": "five"}})",
            "Config file 'quay.json', key 'sample', field 'maxAttempts': has the wrong type (string)"},
        BadNodeCase{R"({"sample": {"maxAttempts": 2}})",
                    "Config file 'quay.json', key 'sample', field 'serviceUrl': is required but missing"},
        BadNodeCase{
            R"({"sample": {"serviceUrl": "u", "entries": [{"name": "a"}, {"mode": 1}]}})",
            "Config file 'quay.json', key 'sample', field 'entries[1].name': is required but missing"},
        BadNodeCase{R"({"sample": {"serviceUrl": "u", "entries": {"name": "a"}}})",
                    "Config file 'quay.json', key 'sample', field 'entries': must be a JSON array"},
        BadNodeCase{R"({"sample": {"serviceUrl": "u", "maxAttempts": 1e30}})",
                    "Config file 'quay.json', key 'sample', field 'maxAttempts': is out of range: 1e+30 "
                    "(a whole number from -2147483648 to 2147483647 expected)"},
        BadNodeCase{R"({"sample": {"serviceUrl": "u", "maxAttempts": 2.5}})",
                    "Config file 'quay.json', key 'sample', field 'maxAttempts': is out of range: 2.5"},
        BadNodeCase{R"({"sample": {"serviceUrl": "u", "entries": [{"name": "a", "mode": 1e30}]}})",
                    "Config file 'quay.json', key 'sample', field 'entries[0].mode': is out of range"},
        BadNodeCase{R"({"sample": [1, 2]})",
                    "Config file 'quay.json', key 'sample': must be a JSON object"}));

// Files that no node can be read from: each is one error naming it, the other files still count.
TEST_F(CoreConfig, UnreadableFilesAreNamedAndTheOthersStillRead) {
    Write("good.json", R"({"other": {"serviceUrl": "o"}})");
    // Well-formed JSON with 100,000 arrays inside each other. Code that recursed once per level
    // could run out of stack on it, so the expected error is about depth, not about syntax.
    Write("deep.json", R"({"sample": {"serviceUrl": "u", "unknown": )" + std::string(100'000, '[') +
                           std::string(100'000, ']') + "}}");
    // The number follows JSON grammar, but 1e999 is beyond the largest double, about 1.8e308, and
    // the JSON library reports an overflow.
    Write("huge.json", R"({"third": {"serviceUrl": "u", "retryDelaySeconds": 1e999}})");
    // A folder whose name ends like a config file; it must be named in an error instead of
    // stopping the read.
    std::filesystem::create_directories(folder / "logger.json");
    Holmvane::ConfigTree tree(folder);
    EXPECT_NE(tree.GetDeserializedPropertyTree<SampleNode>("other"), nullptr);
    EXPECT_FALSE(tree.HasKey("sample"));
    EXPECT_FALSE(tree.HasKey("third"));
    EXPECT_EQ(log.Count(Tessel::LogType::Error, "Config file 'deep.json': is not valid JSON"), 0);
    EXPECT_EQ(
        log.Count(Tessel::LogType::Error, "Config file 'deep.json': arrays and objects are nested deeper"),
        1);
    EXPECT_EQ(log.Count(Tessel::LogType::Error,
                        "Config file 'huge.json': is not valid JSON: "
                        "[json.exception.out_of_range.406] number overflow"),
              1);
    EXPECT_EQ(log.Count(Tessel::LogType::Error, "Config file 'logger.json': is a folder, not a file"), 1);
    // One error for each of the three bad entries; good.json and the lookups above add none.
    EXPECT_EQ(log.Count(Tessel::LogType::Error), 3);
}

TEST_F(CoreConfig, MalformedFileIsNamedAndContributesNoKeys) {
    // Neither object is closed. The serviceUrl pair before the break is complete, yet nothing from
    // the file may be used.
    Write("broken.json", R"({"sample": {"serviceUrl": "u")");
    Write("good.json", R"({"other": {"serviceUrl": "o"}})");
    Holmvane::ConfigTree tree(folder);
    EXPECT_FALSE(tree.HasKey("sample"));
    EXPECT_NE(tree.GetDeserializedPropertyTree<SampleNode>("other"), nullptr);
    // Added after the first tree was built, so only the second one meets it. Its top level is an
    // array, so the object inside gives no key.
    Write("list.json", R"([{"third": {"serviceUrl": "t"}}])");
    Holmvane::ConfigTree again(folder);
    EXPECT_FALSE(again.HasKey("third"));
    // Both trees read broken.json and each reports it once, which makes two.
    EXPECT_EQ(log.Count(Tessel::LogType::Error,
                        "Config file 'broken.json': is not valid JSON: [json.exception.parse_error"),
              2);
    EXPECT_EQ(log.Count(Tessel::LogType::Error, "Config file 'list.json' is not a JSON object"), 1);
}

TEST_F(CoreConfig, ReloadRefreshesHeldNodesAndRaisesTheirUpdate) {
    Write("a.json", R"({"sample": {"serviceUrl": "u", "maxAttempts": 1}, "same": {"serviceUrl": "s"}})");
    Holmvane::ConfigTree tree(folder);
    auto sample = tree.GetDeserializedPropertyTree<SampleNode>("sample");
    auto same = tree.GetDeserializedPropertyTree<SampleNode>("same");
    ASSERT_TRUE(sample && same);
    int sampleUpdates = 0, sameUpdates = 0;
    sample->UpdatedExternally += [&] { ++sampleUpdates; };
    same->UpdatedExternally += [&] { ++sameUpdates; };

    // Only maxAttempts of "sample" differs, 1 before and 7 now. "same" is rewritten with equal
    // content in the same file, so changes must be judged node by node, not file by file.
    Write("a.json", R"({"sample": {"serviceUrl": "u", "maxAttempts": 7}, "same": {"serviceUrl": "s"}})");
    tree.Reload();
    EXPECT_EQ(sample->maxAttempts, 7);
    EXPECT_EQ(sampleUpdates, 1);
    EXPECT_EQ(sameUpdates, 0) << "an unchanged node is not reported";
    // The reload wrote into the existing object, so pointers taken before it stay current.
    EXPECT_EQ(tree.GetDeserializedPropertyTree<SampleNode>("sample"), sample);

    // A reload that breaks the node keeps the held values whole and makes the key absent.
    Write("a.json", R"({"sample": {"serviceUrl": "u", "maxAttempts": "x"}, "same": {"serviceUrl": "s"}})");
    tree.Reload();
    EXPECT_EQ(sample->maxAttempts, 7);
    EXPECT_EQ(sampleUpdates, 1);
    EXPECT_EQ(tree.GetDeserializedPropertyTree<SampleNode>("sample"), nullptr);
}

}  // namespace
