// The assets service over a local cache and package: start-up cleaning,
// variants, up-to-date checks, loads from the package, the cache and memory,
// and the refusals that need no server.

#include <fcntl.h>
#include <sys/stat.h>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Texture2D.h"
#include "framework/assets/AssetsUtility.h"
#include "framework/assets/Cache.h"
#include "framework/assets/tests/AssetsTestSupport.h"

namespace Holmvane::Assets {
namespace {

using Tessel::LogType;
using json = nlohmann::json;

// Checks which copy of a resource the service picks when several exist, and what it does when none
// can be used. Most tests first write cache entries or package files, then start the service with
// a JSON configuration, because start-up cleaning acts on what is already on disk. They then call
// the service and compare the result with the files and the captured log. Images of different
// sizes mark the different sources. Textures are decoded within the call, while a bundle needs the
// engine to be stepped.
class AssetsServiceLocal : public Testing::AssetsServiceFixture {
protected:
    // A cache entry written as a download would leave it.
    void CacheEntry(const std::string& base, const std::string& extension, std::uint32_t version,
                    const std::string& bytes) {
        // An entry is a data file plus a ".meta" file under the same base path. The extension must
        // be passed to both, because the base path alone does not name the data file.
        WriteFile(Persistent(base + extension), bytes);
        Cache::CreateFileMeta(base, version, std::nullopt, extension);
    }
    void SetAccessTime(const std::string& relative, std::chrono::hours age) {
        // Turns an age into whole seconds since the epoch, the form timespec takes.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 (std::chrono::system_clock::now() - age).time_since_epoch())
                                 .count();
        // The first element is the access time and the second the modification time, which
        // UTIME_OMIT leaves as it is.
        const timespec times[2] = {{seconds, 0}, {0, UTIME_OMIT}};
        // The call fails if the file does not exist, so the entry has to be written before its age
        // is set.
        ASSERT_EQ(::utimensat(AT_FDCWD, Persistent(relative).c_str(), times, 0), 0);
    }

    // The JSON library turns a list of pairs that each start with a string into an object, so this
    // gives an object with two keys.
    static json Resource(const std::string& identifier, json defaultVariant) {
        return {{"identifier", identifier}, {"defaultVariant", std::move(defaultVariant)}};
    }
    // The address is on the loopback interface. The tests here are arranged so that no answer from
    // it is needed.
    static json Node(json resources) {
        return {{"serverConfig", {{"url", "http://127.0.0.1:9/cdn"}}}, {"resources", std::move(resources)}};
    }
};

TEST_F(AssetsServiceLocal, StartUpRemovesUndefinedResourcesStaleTemporaryFilesAndHalfDownloads) {
    CacheEntry("AssetBundles/badge", ".png", 1, "configured");
    // This entry lies one folder deeper, as a variant would. Cleaning has to remove the emptied
    // "gone" folder along with the file.
    CacheEntry("AssetBundles/gone/hd", "", 1, "no longer configured");
    CacheEntry("Temp/old_1", ".jpg", 1, "used 8 days ago");
    CacheEntry("Temp/recent_2", "", 1, "used 6 days ago");
    WriteFile(Persistent("Temp/cut_3.download"), "a transfer the last run did not finish");
    // The ages of 8 and 6 days lie on either side of the retention limit. Only the data file's
    // access time is changed, yet the meta file must go with it.
    SetAccessTime("Temp/old_1.jpg", std::chrono::hours(24 * 8));
    SetAccessTime("Temp/recent_2", std::chrono::hours(24 * 6));

    // Cleaning runs during start-up, so everything above has to be on disk before this call.
    StartService(Node(json::array({Resource("badge", {{"serverRelativePath", "badge.png"}})})));

    EXPECT_TRUE(Cache::ContainsFile("AssetBundles/badge"));
    EXPECT_FALSE(Exists("AssetBundles/gone"));
    EXPECT_EQ(log_.Count(LogType::Info,
                         "Removed undefined assets resource from "
                         "the cache: AssetBundles/gone/hd"),
              1);
    EXPECT_FALSE(Exists("Temp/old_1.jpg"));
    EXPECT_FALSE(Exists("Temp/old_1.meta"));
    // A temporary file is logged with its extension, whereas the removed resource above is logged
    // by its base path.
    EXPECT_EQ(log_.Count(LogType::Info,
                         "Removed unused assets temporary file "
                         "from the cache: Temp/old_1.jpg"),
              1);
    EXPECT_TRUE(Cache::ContainsFile("Temp/recent_2"));
    EXPECT_FALSE(Exists("Temp/cut_3.download"));
    EXPECT_TRUE(Exists("Temp"));  // temporary folders are kept
}

TEST_F(AssetsServiceLocal, VariantsResolveInTheResourcesOrderAmongTheDefaultVariants) {
    const json variants = json::array({{{"identifier", "hd"}, {"serverRelativePath", "hd.png"}},
                                       {{"identifier", "sd"}, {"serverRelativePath", "sd.png"}}});
    IAssetsService& service =
        StartService(Node(json::array({{{"identifier", "art"}, {"variants", variants}},
                                       Resource("plain", {{"serverRelativePath", "p.png"}})})));
    // Gives the text of the expected exception type, or a marker when nothing is thrown, so a
    // missing exception shows up as a readable mismatch. An exception of another type leaves the
    // lambda and fails the test.
    auto message = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const std::invalid_argument& error) {
            return std::string(error.what());
        }
        return std::string("(nothing thrown)");
    };
    // No default variant has been added yet, so a resource that only has named variants cannot be
    // resolved.
    EXPECT_EQ(message([&] { service.LoadBundle("art"); }),
              "Resource with identifier \"art\" contains at least one variant. "
              "None from default variants were "
              "found. Use GetVariant with variantName instead.");
    EXPECT_EQ(message([&] { service.IsResourceUpToDate("missing"); }),
              "Could not find resource named \"missing\" in Assets config.");
    EXPECT_EQ(message([&] { service.IsResourceUpToDate("art", "xl"); }),
              "Variant with identifier \"xl\" does not exist in \"art\" resource.");

    // The defaults are added in the opposite order to the resource's list. The answer must still
    // be "hd", which the resource lists first.
    service.AddDefaultVariant("sd");
    service.AddDefaultVariant("hd");
    EXPECT_EQ(service.GetDefaultVariantIdentifier("art"), "hd");
    // A resource with a default variant of its own has an empty variant identifier, whatever
    // defaults were added. Its path therefore has no variant part: "AssetBundles/plain" against
    // "AssetBundles/art/hd".
    EXPECT_EQ(service.GetDefaultVariantIdentifier("plain"), "");
    // Nothing is cached here, yet a path is still returned. It carries no extension, so getting a
    // path does not mean that a file exists.
    EXPECT_EQ(service.GetCachedResourcePath("art"), Persistent("AssetBundles/art/hd").string());
    EXPECT_EQ(service.GetCachedResourcePath("plain"), Persistent("AssetBundles/plain").string());
}

TEST_F(AssetsServiceLocal, APackageCopyOfAHigherVersionIsLoadedBeforeTheCacheWithAWarning) {
    WriteFile(Package("art/badge.png"), Testing::PngBytes(3, 2));
    // The cached version 1 would satisfy the required version 1 as well. The package copy is
    // version 2 and 3 pixels wide against 1, so the width shows that the package comes first.
    CacheEntry("AssetBundles/badge", ".png", 1, Testing::PngBytes(1, 1));
    IAssetsService& service =
        StartService(Node(json::array({Resource("badge", {{"serverRelativePath", "badge.png"},
                                                          {"streamingAssetsPath", "art/badge.png"},
                                                          {"versionInStreamingAssets", 2},
                                                          {"requiredVersion", 1}})})));

    int finished = 0;
    auto request = service.LoadTexture("badge", [&](TextureRequest&) { ++finished; });
    EXPECT_EQ(finished, 1);  // textures decode at once
    ASSERT_TRUE(request->IsSuccessful());
    EXPECT_EQ(request->LoadedTexture()->width(), 3);
    EXPECT_EQ(log_.Count(LogType::Warning,
                         "Resource \"badge\" version in streaming "
                         "assets is higher than required."),
              1);
    EXPECT_EQ(log_.Count(LogType::Info, "Loading resource \"badge\" from streaming assets..."), 1);
}

TEST_F(AssetsServiceLocal, APackageCopyOfAnOlderVersionGivesWayToAnUpToDateCachedOne) {
    WriteFile(Package("art/badge.png"), Testing::PngBytes(3, 2));
    // The package offers version 1 and the cache version 2, with 2 required, so only the cached
    // copy qualifies. Widths 3 and 5 tell them apart.
    CacheEntry("AssetBundles/badge", ".png", 2, Testing::PngBytes(5, 5));
    IAssetsService& service =
        StartService(Node(json::array({Resource("badge", {{"serverRelativePath", "badge.png"},
                                                          {"streamingAssetsPath", "art/badge.png"},
                                                          {"versionInStreamingAssets", 1},
                                                          {"requiredVersion", 2}})})));

    EXPECT_TRUE(service.IsResourceUpToDate("badge"));
    auto request = service.LoadTexture("badge");
    ASSERT_TRUE(request->IsSuccessful());
    EXPECT_EQ(request->LoadedTexture()->width(), 5);
    EXPECT_EQ(log_.Count(LogType::Info, "Loading resource \"badge\" from local cache..."), 1);

    // With both copies gone, the same service must change its answer, so the check may not rest on
    // an earlier result.
    std::filesystem::remove(Package("art/badge.png"));
    Cache::DeleteFile("AssetBundles/badge", true);
    EXPECT_FALSE(service.IsResourceUpToDate("badge"));
}

TEST_F(AssetsServiceLocal, AFileAtTheOldPathMovesToTheVariantsPathReplacingAnOutdatedOne) {
    // The old location follows the server path, "textures/badge", and the new one the identifier,
    // "badge". The old place holds the required version 3 and the new one an outdated version 1,
    // so the move has to overwrite.
    CacheEntry("AssetBundles/textures/badge", ".png", 3, Testing::PngBytes(4, 4));
    CacheEntry("AssetBundles/badge", ".png", 1, Testing::PngBytes(1, 1));
    IAssetsService& service = StartService(Node(json::array(
        {Resource("badge", {{"serverRelativePath", "textures/badge"}, {"requiredVersion", 3}})})));
    // The old path belongs to no variant: start-up cleaning would remove it, so
    // put it back.
    CacheEntry("AssetBundles/textures/badge", ".png", 3, Testing::PngBytes(4, 4));

    auto request = service.LoadTexture("badge");
    ASSERT_TRUE(request->IsSuccessful()) << request->Error();
    EXPECT_EQ(request->LoadedTexture()->width(), 4);
    // Version 3 here shows that the meta file moved together with the data. If the image alone had
    // moved, the entry would still read as version 1.
    EXPECT_EQ(Cache::GetFileVersion("AssetBundles/badge"), 3u);
    EXPECT_FALSE(Exists("AssetBundles/textures/badge.png"));
    EXPECT_EQ(log_.Count(LogType::Info, "Moving resource \"badge\" to the new path..."), 1);
}

TEST_F(AssetsServiceLocal, TexturesThatAreNotPngOrJpegFailWithTheLoadStatus) {
    // The configuration names no required version, and the entry is accepted as it is. The load
    // therefore gets as far as decoding, and the failure is a load failure instead of a download.
    CacheEntry("AssetBundles/badge", ".gif", 1, "GIF89a not supported");
    IAssetsService& service =
        StartService(Node(json::array({Resource("badge", {{"serverRelativePath", "b.gif"}})})));
    auto request = service.LoadTexture("badge");
    EXPECT_TRUE(request->IsDone());
    EXPECT_FALSE(request->IsSuccessful());
    EXPECT_EQ(request->StatusCode(), AssetsRequestStatusCode::ResourceLoadFailed);
    EXPECT_EQ(request->Error(),
              "Requested texture cannot be loaded. Make sure "
              "it is encoded as jpg or png.");
    EXPECT_EQ(request->LoadedTexture(), nullptr);
}

TEST_F(AssetsServiceLocal, BundlesLoadOverFramesAndOnceLoadedComeFromMemory) {
    // The bundle is written straight to its cache path without an extension, so the meta file
    // below must record an empty one for the entry to match.
    ASSERT_TRUE(Tessel::AssetBundle::Write(Persistent("AssetBundles/extras"), "extras",
                                           {{"tips.txt", "press"}, {"palette.json", "{}"}}));
    Cache::CreateFileMeta("AssetBundles/extras", 1, "application/octet-stream", "");
    IAssetsService& service = StartService(Node(json::array(
        {Resource("extras", {{"serverRelativePath", "extras.bundle"}, {"resourceName", "extras"}})})));

    std::vector<float> progress;
    int finished = 0;
    auto request = service.LoadBundle(
        "extras", [&](BundleRequest&) { ++finished; },
        [&](BundleRequest& r) { progress.push_back(r.Progress()); });
    // Unlike a texture, a bundle is still loading when the call returns, and frames must be
    // stepped to finish it.
    EXPECT_EQ(request->State(), AssetRequestState::Loading);
    ASSERT_TRUE(StepUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(finished, 1);
    ASSERT_TRUE(request->IsSuccessful());
    ASSERT_NE(request->Bundle(), nullptr);
    EXPECT_EQ(*request->Bundle()->LoadAsset("tips.txt"), "press");
    // At least two reports must come before the final one, so a load that only announced its end
    // would fail here.
    ASSERT_GE(progress.size(), 3u);  // during the load, then 1 at the end
    EXPECT_LT(progress.front(), 1.0f);
    EXPECT_EQ(progress.back(), 1.0f);

    std::filesystem::remove(Persistent("AssetBundles/extras"));  // nothing is read the second time
    // Finished without any stepping and with the file deleted, so the bundle must come from
    // memory. The comparison below checks that it is the same object, not a second copy.
    auto again = service.LoadBundle("extras");
    EXPECT_TRUE(again->IsDone());
    EXPECT_EQ(again->Bundle(), request->Bundle());
    EXPECT_EQ(log_.Count(LogType::Info, "Loading asset bundle \"extras\" from memory..."), 1);
}

TEST_F(AssetsServiceLocal, ABundleStillLoadingWhenTheFrameworkStopsEndsOnceAsClosedNotAsLoaded) {
    std::vector<std::pair<std::string, std::string>> assets;
    // Twenty assets make the load long enough that it is still running after the three frames
    // stepped below. With too few, the test would stop the framework after the load had ended.
    for (int i = 0; i < 20; ++i) assets.emplace_back("asset" + std::to_string(i), "x");
    ASSERT_TRUE(Tessel::AssetBundle::Write(Persistent("AssetBundles/extras"), "extras", assets));
    Cache::CreateFileMeta("AssetBundles/extras", 1, std::nullopt, "");
    IAssetsService& service = StartService(Node(json::array(
        {Resource("extras", {{"serverRelativePath", "extras.bundle"}, {"resourceName", "extras"}})})));
    int finished = 0;
    auto request = service.LoadBundle("extras", [&](BundleRequest&) { ++finished; });
    engine_.StepFrames(3, 1.0 / 60);
    ASSERT_FALSE(request->IsDone());

    // Stopping the framework has to end the open request within this call, so the callback count
    // is checked before another frame runs.
    core_->Deinitialize();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(request->IsSuccessful());
    EXPECT_EQ(request->StatusCode(), AssetsRequestStatusCode::ClientClosedRequest);
    EXPECT_EQ(request->Bundle(), nullptr);
    // These frames give the engine's own load time to finish after the service is gone. A bundle
    // that then stayed loaded, or a second callback, would show up in the two checks below.
    engine_.StepFrames(30, 1.0 / 60);
    EXPECT_TRUE(Tessel::AssetBundle::GetAllLoadedAssetBundles().empty());
    EXPECT_EQ(finished, 1);
}

TEST_F(AssetsServiceLocal, TemporaryResourcesAnswerFromTheCacheOrRefuseAnEmptyUrl) {
    IAssetsService& service = StartService(Node(json::array()));
    const std::string url = "http://127.0.0.1:9/cdn/creative.jpg";
    const std::string base = AssetsUtility::GetTemporaryCachePathForUrl(url).basePath;
    // The entry is written after the service has started. At 30 days without use, start-up
    // cleaning would otherwise have removed it.
    CacheEntry(base, ".jpg", 1, "jpeg bytes");
    SetAccessTime(base + ".jpg", std::chrono::hours(24 * 30));

    std::shared_ptr<IAssetFileDownloadRequest> succeeded;
    std::vector<float> progress;
    service.DownloadTemporaryResource(
        url, 1, [&](float p) { progress.push_back(p); },
        [&](const std::shared_ptr<IAssetFileDownloadRequest>& r) { succeeded = r; }, {});
    // The success callback must have run before the call returned, with a single progress report
    // of 1, since a cached file needs no transfer.
    ASSERT_NE(succeeded, nullptr);
    EXPECT_TRUE(succeeded->IsDone() && succeeded->IsSuccessful());
    EXPECT_EQ(succeeded->DestinationPath(), Persistent(base + ".jpg").string());
    EXPECT_EQ(progress, std::vector<float>{1.0f});
    EXPECT_EQ(service.GetCachedTemporaryResourcePath(url), Persistent(base + ".jpg").string());
    EXPECT_TRUE(service.IsTemporaryResourceUpToDate(url, 1));
    EXPECT_FALSE(service.IsTemporaryResourceUpToDate(url, 2));
    // Using it counts as an access, for the retention.
    EXPECT_LT(std::chrono::system_clock::now() - *Cache::GetLastAccessTimeToFile(base + ".jpg"),
              std::chrono::hours(1));

    bool failedWithoutRequest = false;
    // An empty URL gives the failure callback a null request, so a handler must check the pointer
    // before it reads a status or an error.
    service.DownloadTemporaryResource(
        "", 1, {}, {},
        [&](const std::shared_ptr<IAssetFileDownloadRequest>& r) { failedWithoutRequest = !r; });
    EXPECT_TRUE(failedWithoutRequest);
    EXPECT_EQ(log_.Count(LogType::Error, "Invalid url ``."), 1);

    // Deleting goes by URL as well. Afterwards the path lookup gives no value, unlike the lookup
    // for a configured resource, which returns a path even when nothing is cached.
    service.DeleteTemporaryResource(url);
    EXPECT_EQ(service.GetCachedTemporaryResourcePath(url), std::nullopt);
}

TEST_F(AssetsServiceLocal, CancellingAVariantThatIsNotDownloadingOnlyWarns) {
    IAssetsService& service =
        StartService(Node(json::array({Resource("badge", {{"serverRelativePath", "b.png"}})})));
    // Cancelling when nothing is running is not an error: the call returns normally, writes one
    // warning and leaves the resource marked as not downloading.
    service.CancelDownload("badge");
    EXPECT_EQ(log_.Count(LogType::Warning,
                         "There is no asset download request being "
                         "active for the resource: badge."),
              1);
    EXPECT_FALSE(service.IsDownloadingResource("badge"));
}

}  // namespace
}  // namespace Holmvane::Assets
