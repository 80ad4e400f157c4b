// Bundles load one asset a frame, refuse a second bundle of the same name, and reject files that
// are not well-formed bundles without reading past their end.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/DebugLog.h"
#include "engine/TestSupport.h"
#include "engine/assets/AssetBundle.h"

namespace Tessel {
namespace {

// Each test gets its own folder, engine and log capture. The folder is declared first so that it
// is destroyed last, after the engine that was given it.
class AssetBundleLoading : public ::testing::Test {
protected:
    std::filesystem::path WriteBundle(const std::string& file, const std::string& name,
                                      const std::vector<std::pair<std::string, std::string>>& assets) {
        auto path = folder_.path() / file;
        EXPECT_TRUE(AssetBundle::Write(path, name, assets));
        return path;
    }
    // Steps frames until the request is done; the number of frames it took.
    int FramesUntilDone(const AssetBundleCreateRequest& request) {
        int frames = 0;
        // The limit of 100 frames keeps a request that never finishes from hanging the test.
        while (!request.isDone() && frames < 100) {
            engine_.Step(1.0 / 60);
            ++frames;
        }
        return frames;
    }

    Testing::TempFolder folder_;
    Engine engine_{Testing::OptionsIn(folder_)};
    DebugLogCapture log_;
};

TEST_F(AssetBundleLoading, LoadsOneAssetAFrameAndListsTheBundle) {
    auto path =
        WriteBundle("ui.bundle", "ui", {{"logo.png", "PNGDATA"}, {"intro.txt", "hello"}, {"empty", ""}});
    auto request = AssetBundle::LoadFromFileAsync(path);
    EXPECT_FALSE(request->isDone());
    engine_.Step(1.0 / 60);  // header
    engine_.Step(1.0 / 60);  // first asset
    EXPECT_FALSE(request->isDone());
    // One asset of three read: progress is 1 / 4.
    EXPECT_GT(request->progress(), 0.0f);
    EXPECT_LT(request->progress(), 1.0f);
    // One frame for the header and one for each of three assets make four, and two have been
    // stepped already.
    EXPECT_EQ(FramesUntilDone(*request), 2);
    ASSERT_NE(request->assetBundle(), nullptr);
    const AssetBundle& bundle = *request->assetBundle();
    EXPECT_EQ(bundle.name(), "ui");
    // Sorted by name, not in the order written to the file.
    EXPECT_EQ(bundle.GetAllAssetNames(), (std::vector<std::string>{"empty", "intro.txt", "logo.png"}));
    ASSERT_NE(bundle.LoadAsset("intro.txt"), nullptr);
    EXPECT_EQ(*bundle.LoadAsset("intro.txt"), "hello");
    EXPECT_EQ(bundle.LoadAsset("missing"), nullptr);
    ASSERT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles()[0], request->assetBundle());
}

TEST_F(AssetBundleLoading, ASecondBundleOfTheSameNameLoadsOnlyAfterTheFirstIsUnloaded) {
    auto path = WriteBundle("a.bundle", "shared", {{"x", "1"}});
    auto first = AssetBundle::LoadFromFileAsync(path);
    FramesUntilDone(*first);
    ASSERT_NE(first->assetBundle(), nullptr);

    // A different file with different assets: the name stored inside it is what clashes.
    auto second = AssetBundle::LoadFromFileAsync(WriteBundle("b.bundle", "shared", {{"y", "2"}}));
    FramesUntilDone(*second);
    EXPECT_EQ(second->assetBundle(), nullptr);
    EXPECT_TRUE(log_.Count(LogType::Error, "a bundle named 'shared' is already loaded") > 0);

    first->assetBundle()->Unload(false);
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    // first still holds its bundle here, so a name is free once unlisted, not only once the bundle
    // is destroyed.
    auto third = AssetBundle::LoadFromFileAsync(path);
    FramesUntilDone(*third);
    EXPECT_NE(third->assetBundle(), nullptr);
}

TEST_F(AssetBundleLoading, MalformedFilesEndWithoutABundleAndNameTheProblem) {
    std::string good;
    {
        auto path = WriteBundle("good.bundle", "b", {{"asset", std::string(100, 'x')}});
        std::ifstream in(path, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string oversized = good;
    // The terms are the signature, version, name length, "b", asset count, asset name length and
    // "asset", 30 bytes in all; 7 more reach the highest byte of the little-endian size, which
    // turns 100 into 0x7f00000000000064.
    oversized[8 + 4 + 4 + 1 + 4 + 4 + 5 + 7] = '\x7f';  // the asset's size: far past the file's end
    struct Case {
        const char* name;
        std::string bytes;
        const char* problem;
    };
    // 14 bytes end inside the length of the bundle name, and 27 inside the asset's name, two bytes
    // into "asset". The data cut leaves 90 of the 100 bytes claimed, so the size check refuses it
    // before the read is tried.
    const Case cases[] = {
        {"not a bundle", "\x89PNG\r\n\x1a\n....", "no \"TSBUNDLE\" header"},
        {"header cut", good.substr(0, 14), "header is truncated"},
        {"asset cut", good.substr(0, 27), "is truncated"},
        {"data cut", good.substr(0, good.size() - 10), "more than the file holds"},
        {"size past the end", oversized, "more than the file holds"},
    };
    for (const Case& c : cases) {
        auto path = folder_.path() / "bad.bundle";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        // Cleared for each case, so a match cannot come from an earlier one.
        log_.Clear();
        auto request = AssetBundle::LoadFromFileAsync(path);
        FramesUntilDone(*request);
        EXPECT_EQ(request->assetBundle(), nullptr) << c.name;
        EXPECT_TRUE(log_.Count(LogType::Error, c.problem) > 0) << c.name;
    }
    auto missing = AssetBundle::LoadFromFileAsync(folder_.path() / "missing.bundle");
    // A missing file fails on the first Advance.
    EXPECT_EQ(FramesUntilDone(*missing), 1);
    EXPECT_EQ(missing->assetBundle(), nullptr);
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

}  // namespace
}  // namespace Tessel
