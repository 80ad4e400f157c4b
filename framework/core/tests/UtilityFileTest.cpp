/*
 * Checks that FileUtility maps a relative path and a target directory to a real path, and that its
 * file operations respect the limits of each directory. The fixture points the application's
 * folders at subfolders of one root per test, so the tests can look at the disk directly. Refusals
 * show up as a false or empty result, and some of them also as a logged error.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/DebugLog.h"
#include "framework/core/Application.h"
#include "framework/core/FileUtility.h"

namespace {

using Holmvane::Utility::FileUtility;
using Holmvane::Utility::TargetDirectory;

class UtilityFile : public ::testing::Test {
protected:
    // One root per test, so tests that run at the same time do not remove each other's files.
    std::filesystem::path root =
        std::filesystem::path(::testing::TempDir()) /
        ("utility-file-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    Tessel::DebugLogCapture log;

    void SetUp() override {
        // The root is removed but not created again, so the tests also rely on Write making the
        // folders it needs.
        std::filesystem::remove_all(root);
        using Holmvane::Utility::Application;
        // These paths belong to the application as a whole and would otherwise still point at the
        // previous test's root.
        Application::SetPersistentDataPath(root / "persistent");
        Application::SetTemporaryCachePath(root / "cache");
        Application::SetStreamingAssetsPath(root / "streaming");
        Application::SetDataPath(root / "data");
    }
};

TEST_F(UtilityFile, ResolvesEachTargetDirectory) {
    EXPECT_EQ(FileUtility::GetPath("a/b.txt", TargetDirectory::PersistentDataPath),
              root / "persistent/a/b.txt");
    EXPECT_EQ(FileUtility::GetPath("a.txt", TargetDirectory::Cache), root / "cache/a.txt");
    EXPECT_EQ(FileUtility::GetPath("a.txt", TargetDirectory::StreamingAssets), root / "streaming/a.txt");
    EXPECT_EQ(FileUtility::GetPath("a.txt", TargetDirectory::DataPath), root / "data/a.txt");
    // Global takes the path as it stands, so an absolute one is accepted here, though Cache
    // refuses such a path in a later test.
    EXPECT_EQ(FileUtility::GetPath("/etc/hosts", TargetDirectory::Global), "/etc/hosts");
}

TEST_F(UtilityFile, WritesReadsMovesAndDeletes) {
    // The explicit length of 3 keeps the zero byte in the middle; reading back the same three
    // bytes shows that content is not treated as a C string.
    ASSERT_TRUE(FileUtility::Write("Temp/x.bin", std::string("a\0b", 3), TargetDirectory::Cache));
    EXPECT_EQ(FileUtility::Read("Temp/x.bin", TargetDirectory::Cache), std::string("a\0b", 3));
    // The AssetBundles folder does not exist yet, so Move has to create the target's folder.
    ASSERT_TRUE(FileUtility::Move("Temp/x.bin", "AssetBundles/x.bin", TargetDirectory::Cache));
    EXPECT_FALSE(FileUtility::Exists("Temp/x.bin", TargetDirectory::Cache));
    EXPECT_TRUE(FileUtility::Exists("AssetBundles/x.bin", TargetDirectory::Cache));
    EXPECT_TRUE(FileUtility::Delete("AssetBundles/x.bin", TargetDirectory::Cache));
    // Reading a missing file gives an empty optional and, as the next check shows, logs no error.
    EXPECT_FALSE(FileUtility::Read("AssetBundles/x.bin", TargetDirectory::Cache).has_value());
    EXPECT_EQ(log.Count(Tessel::LogType::Error), 0);
}

TEST_F(UtilityFile, RefusesAnOccupiedTargetAndChangesToStreamingAssets) {
    ASSERT_TRUE(FileUtility::Write("a", "first", TargetDirectory::PersistentDataPath));
    ASSERT_TRUE(FileUtility::Write("b", "second", TargetDirectory::PersistentDataPath));
    EXPECT_FALSE(FileUtility::Move("a", "b", TargetDirectory::PersistentDataPath));
    // The refused move must leave the content of the target as it was.
    EXPECT_EQ(FileUtility::Read("b", TargetDirectory::PersistentDataPath), "second");
    EXPECT_EQ(log.Count(Tessel::LogType::Error, "Cannot move file to the occupied path."), 1);

    EXPECT_FALSE(FileUtility::Write("c", "x", TargetDirectory::StreamingAssets));
    EXPECT_FALSE(FileUtility::Delete("c", TargetDirectory::StreamingAssets));
    EXPECT_FALSE(std::filesystem::exists(root / "streaming/c"));
    // One message for the write and one for the delete. The file "c" never existed, so the delete
    // is refused because of the directory alone.
    EXPECT_EQ(log.Count(Tessel::LogType::Error, "You can't modify Streaming Assets in runtime!"), 2);
}

TEST_F(UtilityFile, RefusesPathsThatLeaveTheirFolder) {
    // The second path enters "a" and then climbs twice, so it ends one level above the cache
    // folder, at the same place as the first. The empty path names no file at all.
    for (const char* escaping : {"../outside.txt", "a/../../outside.txt", "/tmp/outside.txt", ""}) {
        // An empty result is how GetPath says no; Write must then refuse as well.
        EXPECT_TRUE(FileUtility::GetPath(escaping, TargetDirectory::Cache).empty()) << escaping;
        EXPECT_FALSE(FileUtility::Write(escaping, "x", TargetDirectory::Cache)) << escaping;
    }
    EXPECT_FALSE(std::filesystem::exists(root / "outside.txt"));
    // A ".." is allowed as long as the path stays inside: "a/.." cancels out and leaves b.txt. The
    // folder "a" need not exist.
    EXPECT_EQ(FileUtility::GetPath("a/../b.txt", TargetDirectory::Cache), root / "cache/b.txt");
}

}  // namespace
