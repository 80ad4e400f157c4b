// Downloads from the development backend into the cache: content types to extensions and meta
// files, versions, the backend's faults (never cached), cancel, refusals while a variant downloads,
// and the file download's single terminal event.

#include <algorithm>

#include <nlohmann/json.hpp>

#include "backend/Server.h"
#include "engine/DebugLog.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Texture2D.h"
#include "framework/assets/AssetsService.h"
#include "framework/assets/AssetsUtility.h"
#include "framework/assets/Cache.h"
#include "framework/assets/FileDownloadRequest.h"
#include "framework/assets/tests/AssetsTestSupport.h"
#include "framework/core/ScriptletHost.h"
#include "testing/Harness.h"

namespace Holmvane::Assets {
namespace {

using json = nlohmann::json;
using DownloadResult = std::shared_ptr<IAssetFileDownloadRequest>;

// Runs the real assets service against the harness's backend and checks three things after each
// transfer: the request object, the files on disk and the number of requests the backend saw. A
// test usually calls Start to configure and initialise the framework, then Serve to publish bytes,
// and sometimes SetFault to disturb the transfer. Downloads make progress while the engine is
// stepped, so the waiting helpers step frames until a condition holds. The harness owns the core,
// engine and backend that the helpers share, and cache paths are relative to its persistent data
// folder.
class AssetsOverCdn : public ::testing::Test {
protected:
    // Starts the framework with the assets service over `resources`, its server the backend's "/cdn".
    IAssetsService& Start(json resources = json::array(), int timeoutMilliseconds = 2000) {
        // The node belongs to the core's configuration, so it is overwritten with defaults before
        // the test's resources are read into it. This has to happen before the service is
        // initialised below.
        auto node = Core::Config().GetDeserializedPropertyTree<AssetsConfigNode>(AssetsConfigNode::Key);
        *node = AssetsConfigNode{};
        json config = {{"resources", resources}};
        ConfigReader reader(config, "test", AssetsConfigNode::Key);
        reader.ReadInto(*node);
        // Time-out and server address are set after ReadInto, so they hold whatever the reader put
        // into the node.
        node->timeout = timeoutMilliseconds;
        node->serverConfig.url = Backend().Url("/cdn");
        harness_.Core().Register<ScriptletHost>();
        harness_.Core().Register<IAssetsService, AssetsService>();
        auto started = harness_.Core().InitializeAsync();
        // An ASSERT macro cannot be used in a function that returns a value, so a failed start is
        // recorded with EXPECT and the function carries on to the return.
        EXPECT_TRUE(harness_.StepUntil(started) && started.Result());
        return *Core::GetService<IAssetsService>();
    }
    Backend::Server& Backend() { return harness_.Backend(); }
    // Serves `bytes` at "/cdn/<path>" with exactly this Content-Type.
    void Serve(const std::string& path, const std::string& contentType, const std::string& bytes) {
        // The handler runs after Serve has returned, so it captures its own copies of the type and
        // the bytes. Calling Serve again for the same path is how a test publishes a newer file.
        Backend().Route("GET", "/cdn/" + path, [contentType, bytes](const Backend::Request&) {
            return Backend::Response{200, contentType, bytes, {}};
        });
    }
    std::string Url(const std::string& path) { return Backend().Url("/cdn/" + path); }
    // Counts what reached the backend for this path. Tests use it to tell an answer from the
    // cache, which adds nothing, from a real transfer.
    std::size_t Requests(const std::string& path) { return Backend().RequestsTo("/cdn/" + path).size(); }
    std::filesystem::path Persistent(const std::string& relative) {
        return harness_.Engine().Options().persistentDataPath / relative;
    }
    // Returns whether the condition was met, so a caller that goes on to read the result should
    // assert on it.
    bool StepUntil(const std::function<bool()>& done, double wallSeconds = 10) {
        return harness_.StepUntilDone(done, 2000, wallSeconds);
    }
    // Downloads a temporary resource; its request once it has ended, and whether it succeeded.
    std::pair<DownloadResult, bool> DownloadTemporary(IAssetsService& service, const std::string& url,
                                                      std::uint32_t version) {
        // Both callbacks write to these locals by reference, which is why the function keeps
        // stepping here until one of them has been called.
        DownloadResult result;
        bool succeeded = false;
        int calls = 0;
        service.DownloadTemporaryResource(
            url, version, {},
            [&](const DownloadResult& r) {
                result = r;
                succeeded = true;
                ++calls;
            },
            [&](const DownloadResult& r) {
                result = r;
                ++calls;
            });
        EXPECT_TRUE(StepUntil([&] { return calls > 0; }));
        // Two more frames after the first callback give a wrongly repeated one the chance to
        // arrive, so the count of exactly 1 below means something.
        harness_.Engine().StepFrames(2, ::Testing::Harness::kFrameSeconds);
        EXPECT_EQ(calls, 1) << url;
        return {result, succeeded};
    }
    // Every file below the cache folders, as "/"-separated relative paths.
    std::vector<std::string> CacheFiles() {
        std::vector<std::string> files;
        for (const char* folder : {"Temp", "AssetBundles"}) {
            const auto root = Persistent(folder);
            // A folder that was never created counts as empty; the directory iterator would throw
            // on it.
            if (!std::filesystem::exists(root)) continue;
            // The iteration order is unspecified, so a caller that compares names must sort them
            // first. Directories are skipped, so an empty subfolder does not count as something
            // left over.
            for (const auto& file : std::filesystem::recursive_directory_iterator(root))
                if (file.is_regular_file())
                    files.push_back(file.path().lexically_relative(Persistent("")).generic_string());
        }
        return files;
    }

    ::Testing::Harness harness_;
    // Declared after the harness, so it is constructed later and destroyed earlier than the engine
    // whose log it reads.
    Tessel::DebugLogCapture log_;
};

// One Content-Type header and the extension expected on the data file, with its leading dot, or
// empty when the type gives none.
struct ContentTypeCase {
    const char* contentType;
    const char* extension;
};

TEST_F(AssetsOverCdn, ContentTypesNameTheDataFileAndAreRecordedInTheMetaFile) {
    IAssetsService& service = Start();
    // Both spellings of the JPEG type give ".jpg", and a generic binary type gives no extension.
    // The last row carries a parameter, which must be ignored when the extension is chosen.
    const ContentTypeCase cases[] = {
        {"image/png", ".png"},
        {"image/jpeg", ".jpg"},
        {"image/jpg", ".jpg"},
        {"video/mp4", ".mp4"},
        {"image/gif", ".gif"},
        {"text/html", ".html"},
        {"application/octet-stream", ""},
        {"text/html; charset=utf-8", ".html"},
    };
    int n = 0;
    for (const ContentTypeCase& c : cases) {
        // Each case has its own path, so no earlier entry can answer for it. The paths all end in
        // ".bin", so an extension such as ".png" can only have come from the header: creative0.bin
        // is stored as its base path plus ".png".
        const std::string path = "creative" + std::to_string(n++) + ".bin";
        Serve(path, c.contentType, std::string("bytes of ") + c.contentType);
        const auto [request, succeeded] = DownloadTemporary(service, Url(path), 1);
        ASSERT_TRUE(succeeded) << c.contentType;
        const std::string base = AssetsUtility::GetTemporaryCachePathForUrl(Url(path)).basePath;
        EXPECT_EQ(request->DestinationPath(), Persistent(base + c.extension).string()) << c.contentType;
        EXPECT_EQ(Testing::ReadFile(Persistent(base + c.extension)),
                  std::string("bytes of ") + c.contentType);
        // Comparing parsed JSON makes key order and spacing irrelevant but still rejects extra or
        // absent keys. The MIME type is recorded as sent, so the last case keeps "; charset=utf-8"
        // here although its extension is plain ".html".
        EXPECT_EQ(json::parse(Testing::ReadFile(Persistent(base + ".meta"))),
                  (json{{"fileVersion", 1}, {"mimeType", c.contentType}, {"fileExtension", c.extension}}))
            << c.contentType;
        // The lookup gets the URL and no content type, so it has to find the extension from the
        // cache entry itself.
        EXPECT_EQ(service.GetCachedTemporaryResourcePath(Url(path)), Persistent(base + c.extension).string());
        EXPECT_TRUE(service.IsTemporaryResourceUpToDate(Url(path), 1));
    }
}

TEST_F(AssetsOverCdn, ACachedVersionIsLoadedWithoutARequestAndANewerOneReplacesItsBytes) {
    IAssetsService& service = Start();
    Serve("logo.png", "image/png", Testing::PngBytes(2, 2));
    // The first pass downloads and the second asks for the same version. Both must give the
    // 2-pixel-wide image, and the request count after the loop shows that the second pass stayed
    // local.
    for (int load = 0; load < 2; ++load) {
        auto request = service.LoadTemporaryTexture(Url("logo.png"), 1);
        ASSERT_TRUE(StepUntil([&] { return request->IsDone(); }));
        ASSERT_TRUE(request->IsSuccessful()) << request->Error();
        EXPECT_EQ(request->LoadedTexture()->width(), 2);
    }
    EXPECT_EQ(Requests("logo.png"), 1u);

    // The new image is 6 wide instead of 2, so the width tells which bytes were loaded. Asking for
    // version 2 while version 1 is cached must cause a second request.
    Serve("logo.png", "image/png", Testing::PngBytes(6, 3));
    auto newer = service.LoadTemporaryTexture(Url("logo.png"), 2);
    ASSERT_TRUE(StepUntil([&] { return newer->IsDone(); }));
    ASSERT_TRUE(newer->IsSuccessful()) << newer->Error();
    EXPECT_EQ(newer->LoadedTexture()->width(), 6);
    EXPECT_EQ(Requests("logo.png"), 2u);
    const std::string base = AssetsUtility::GetTemporaryCachePathForUrl(Url("logo.png")).basePath;
    // The entry on disk is checked apart from the loaded texture: a texture made from the new
    // bytes would not reveal an old file or an old version number in the cache.
    EXPECT_EQ(Cache::GetFileVersion(base), 2u);
    EXPECT_EQ(Tessel::Texture2D::LoadImage(Testing::ReadFile(Persistent(base + ".png")))->width(), 6);
    EXPECT_EQ(CacheFiles().size(), 2u);  // the data file and its meta file, nothing left over
}

TEST_F(AssetsOverCdn, APageCachedWithoutItsExtensionIsDownloadedAgainAndReplaced) {
    IAssetsService& service = Start();
    const std::string type = "text/html; charset=utf-8";
    Serve("banner.html", type, "<p>new</p>");
    // The entry as it was cached while the charset parameter kept the extension off the data file.
    const std::string base = AssetsUtility::GetTemporaryCachePathForUrl(Url("banner.html")).basePath;
    // This entry has the version and MIME type that are asked for and served. It differs from a
    // fresh one in its empty extension, so that alone must make it outdated.
    Testing::WriteFile(Persistent(base), "<p>old</p>");
    Testing::WriteFile(Persistent(base + ".meta"),
                       json{{"fileVersion", 1}, {"mimeType", type}, {"fileExtension", ""}}.dump());
    EXPECT_FALSE(service.IsTemporaryResourceUpToDate(Url("banner.html"), 1));

    // The first pass has to fetch the page again, and the second has to accept the entry the first
    // one wrote. Without the second pass, a service that downloaded the page on every call would
    // go unnoticed.
    for (int download = 0; download < 2; ++download) {
        const auto [request, succeeded] = DownloadTemporary(service, Url("banner.html"), 1);
        ASSERT_TRUE(succeeded);
        EXPECT_EQ(request->DestinationPath(), Persistent(base + ".html").string());
    }
    EXPECT_EQ(Requests("banner.html"), 1u);  // the second answer came from the new entry
    EXPECT_EQ(Testing::ReadFile(Persistent(base + ".html")), "<p>new</p>");
    std::vector<std::string> files = CacheFiles();
    std::sort(files.begin(), files.end());
    // Exactly two files may remain, so the old data file at the bare base path must be gone as
    // well, not just shadowed by the new one.
    EXPECT_EQ(files, (std::vector<std::string>{base + ".html", base + ".meta"}));
}

TEST_F(AssetsOverCdn, AConfiguredTextureLoadsRightAfterItsDownloadAndFromTheCacheOnTheNextLoad) {
    // The server path is joined to the "/cdn" address, so this resource is fetched from
    // "/cdn/art/badge.png". The required version 2 is also the version the cache entry should get.
    IAssetsService& service = Start(json::array(
        {{{"identifier", "badge"},
          {"defaultVariant", {{"serverRelativePath", "art/badge.png"}, {"requiredVersion", 2}}}}}));
    Serve("art/badge.png", "image/png", Testing::PngBytes(4, 4));
    EXPECT_FALSE(service.IsResourceUpToDate("badge"));
    // The first pass downloads and then loads within the same request; the second finds version 2
    // in the cache. One request in total is expected.
    for (int load = 0; load < 2; ++load) {
        auto request = service.LoadTexture("badge");
        ASSERT_TRUE(StepUntil([&] { return request->IsDone(); }));
        ASSERT_TRUE(request->IsSuccessful()) << request->Error();
        EXPECT_EQ(request->LoadedTexture()->height(), 4);
    }
    EXPECT_EQ(Requests("art/badge.png"), 1u);
    EXPECT_TRUE(service.IsResourceUpToDate("badge"));
    // The cached name is built from the identifier, not from the server path: the "art" folder
    // does not appear, and the extension follows the served type.
    EXPECT_EQ(service.GetCachedResourcePath("badge"), Persistent("AssetBundles/badge.png").string());
    // The response carries no version, so the 2 recorded here can only come from the
    // configuration.
    EXPECT_EQ(Cache::GetFileVersion("AssetBundles/badge"), 2u);
}

TEST_F(AssetsOverCdn, APackageCopyOfAnOlderVersionIsPassedOverForTheServersCopy) {
    // The package holds version 1 while version 2 is required, so the package copy must not be
    // used even though it exists and can be decoded.
    IAssetsService& service = Start(json::array({{{"identifier", "badge"},
                                                  {"defaultVariant",
                                                   {{"serverRelativePath", "badge.png"},
                                                    {"requiredVersion", 2},
                                                    {"streamingAssetsPath", "badge.png"},
                                                    {"versionInStreamingAssets", 1}}}}}));
    // The package folder of this test, holding a copy of version 1.
    const auto package = harness_.DataFolder() / "package";
    std::filesystem::create_directories(package);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before anything reads it.
    std::ofstream(package / "badge.png", std::ios::binary) << Testing::PngBytes(1, 1);
    Utility::Application::SetStreamingAssetsPath(package);
    Serve("badge.png", "image/png", Testing::PngBytes(7, 7));
    auto request = service.LoadTexture("badge");
    ASSERT_TRUE(StepUntil([&] { return request->IsDone(); }));
    ASSERT_TRUE(request->IsSuccessful()) << request->Error();
    // The package image is 1 wide and the server's is 7, so the width names the source.
    EXPECT_EQ(request->LoadedTexture()->width(), 7);
    EXPECT_EQ(Requests("badge.png"), 1u);
    // A service that tried the package first and then fell back to the server would also end with
    // a width of 7. The absence of this log line rules that out.
    EXPECT_EQ(log_.Count(Tessel::LogType::Info, "from streaming assets"), 0);
}

// One disturbed transfer and the outcome expected from it. The name labels failures and forms the
// path, and the error text is matched as a substring, so an empty one matches anything.
struct FaultCase {
    const char* name;
    Backend::Fault fault;
    AssetsRequestStatusCode status;
    const char* error;  // a part of the error text
};

TEST_F(AssetsOverCdn, FailedDownloadsReportTheirCodeAndLeaveNothingInTheCache) {
    // A time-out of 300 ms lets the 3-second stall fail quickly.
    IAssetsService& service = Start(json::array(), 300);
    // An HTTP error is told apart by its status: 404 gives BadWebRequest and 503 gives
    // ServerError. A stall or a body cut short has no such status to report and ends as
    // UnknownError.
    const FaultCase cases[] = {
        {"404", {Backend::Fault::Kind::Status, 404}, AssetsRequestStatusCode::BadWebRequest, "404"},
        {"503", {Backend::Fault::Kind::Status, 503}, AssetsRequestStatusCode::ServerError, "503"},
        {"stall",
         {.kind = Backend::Fault::Kind::Stall, .seconds = 3},
         AssetsRequestStatusCode::UnknownError,
         "Request timed out."},
        {"truncated", {Backend::Fault::Kind::Truncate}, AssetsRequestStatusCode::UnknownError, ""},
    };
    for (const FaultCase& c : cases) {
        const std::string path = std::string("fault-") + c.name + ".png";
        Serve(path, "image/png", std::string(4096, 'p'));
        Backend().SetFault("/cdn/" + path, c.fault);
        const auto [request, succeeded] = DownloadTemporary(service, Url(path), 1);
        EXPECT_FALSE(succeeded) << c.name;
        // The failure callback must still deliver a request object, since the code and text are
        // read from it. This is an ASSERT because the next lines dereference it.
        ASSERT_NE(request, nullptr) << c.name;
        EXPECT_TRUE(request->IsDone() && !request->IsSuccessful()) << c.name;
        EXPECT_EQ(request->StatusCode(), c.status) << c.name;
        EXPECT_NE(request->Error().find(c.error), std::string::npos) << c.name << ": " << request->Error();
        // The truncated case expects "", which is found in any string, so the check above cannot
        // catch a missing message for it. This one does.
        EXPECT_FALSE(request->Error().empty()) << c.name;
        // The whole cache is listed, not just this case's path, so a part file or a lone meta file
        // would fail here too.
        EXPECT_EQ(CacheFiles(), std::vector<std::string>{}) << c.name;
        EXPECT_FALSE(service.IsTemporaryResourceUpToDate(Url(path), 1)) << c.name;
    }
}

TEST_F(AssetsOverCdn, ASlowTrickleThatKeepsMovingIsNotTimedOut) {
    IAssetsService& service = Start(json::array(), 300);
    Serve("slow.png", "image/png", std::string(1200, 's'));
    // 1200 bytes in chunks of 100 make 12 chunks, 0.1 s apart. Each gap is below the 0.3 s limit
    // while the sum is above it, so the time-out must measure silence, not total duration.
    Backend().SetFault("/cdn/slow.png",
                       {.kind = Backend::Fault::Kind::Trickle, .seconds = 0.1, .chunkBytes = 100});
    const auto [request, succeeded] = DownloadTemporary(service, Url("slow.png"), 1);
    ASSERT_TRUE(succeeded) << request->Error();  // 1.2 s in all, far past the 0.3 s time-out
    EXPECT_EQ(Testing::ReadFile(request->DestinationPath()), std::string(1200, 's'));
}

TEST_F(AssetsOverCdn, CancellingEndsTheRequestOnceAndLeavesNoFile) {
    // The 5-second time-out is longer than the 3-second stall below, so a time-out cannot be what
    // ends this request.
    IAssetsService& service = Start(
        json::array({{{"identifier", "badge"}, {"defaultVariant", {{"serverRelativePath", "badge.png"}}}}}),
        5000);
    Serve("badge.png", "image/png", Testing::PngBytes(2, 2));
    Backend().SetFault("/cdn/badge.png", {.kind = Backend::Fault::Kind::Stall, .seconds = 3});
    int finished = 0;
    auto request = service.LoadTexture("badge", [&](TextureRequest&) { ++finished; });
    harness_.Engine().StepFrames(2, ::Testing::Harness::kFrameSeconds);  // the server holds the answer back
    EXPECT_TRUE(service.IsDownloadingResource("badge"));
    EXPECT_EQ(request->State(), AssetRequestState::Downloading);

    service.CancelDownload("badge");
    // No frame is stepped between the cancel and this check: the finished callback must have run
    // inside CancelDownload.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(request->StatusCode(), AssetsRequestStatusCode::ClientClosedRequest);
    EXPECT_EQ(request->Error(), "Client closed the request.");
    // The request has already ended for its caller, but the transfer beneath it may take more
    // frames to wind down. The extra frames that follow let its late failure show up if it were
    // passed on.
    ASSERT_TRUE(StepUntil([&] { return !service.IsDownloadingResource("badge"); }));
    harness_.Engine().StepFrames(5, ::Testing::Harness::kFrameSeconds);
    EXPECT_EQ(finished, 1);  // the cancelled download's failure does not end it again
    EXPECT_EQ(request->StatusCode(), AssetsRequestStatusCode::ClientClosedRequest);
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{});
}

TEST_F(AssetsOverCdn, AVariantBeingDownloadedRefusesASecondLoadOrDownloadWithAFailureCode) {
    IAssetsService& service = Start(
        json::array(
            {{{"identifier", "extras"},
              {"defaultVariant", {{"serverRelativePath", "extras.bundle"}, {"resourceName", "extras"}}}}}),
        5000);
    std::string bundle;
    {
        // The bundle is written to a scratch file and read back, because the served bytes must be
        // a real bundle for the first load to succeed at the end.
        const auto file = harness_.DataFolder() / "extras.bundle";
        ASSERT_TRUE(Tessel::AssetBundle::Write(file, "extras", {{"tips.txt", "press"}}));
        bundle = Testing::ReadFile(file);
    }
    Serve("extras.bundle", "application/octet-stream", bundle);
    // Small delayed chunks keep the first transfer going while the other calls are made.
    Backend().SetFault("/cdn/extras.bundle",
                       {.kind = Backend::Fault::Kind::Trickle, .seconds = 0.05, .chunkBytes = 8});

    auto first = service.LoadBundle("extras");
    // The second load must be refused at once, with no frame stepped, and as a finished request
    // with a status, not as an exception.
    auto second = service.LoadBundle("extras");
    EXPECT_TRUE(second->IsDone());
    EXPECT_EQ(second->StatusCode(), AssetsRequestStatusCode::AlreadyDownloading);
    EXPECT_EQ(second->Error(),
              "Another request is already downloading the resource variant. Check if any request is "
              "downloading the "
              "variant before starting the download. ");
    DownloadResult refused;
    // The refusal reaches the failure callback before DownloadResource returns, so it can be
    // checked without stepping. The two empty arguments are callbacks this test does not need.
    service.DownloadResource("extras", {}, {}, [&](const DownloadResult& r) { refused = r; });
    ASSERT_NE(refused, nullptr);
    EXPECT_FALSE(refused->IsSuccessful());
    EXPECT_EQ(refused->StatusCode(), AssetsRequestStatusCode::AlreadyDownloading);
    EXPECT_FALSE(refused->Error().empty());

    // The refusals must leave the first request undisturbed: it still completes and its bundle can
    // be read.
    ASSERT_TRUE(StepUntil([&] { return first->IsDone(); }));
    ASSERT_TRUE(first->IsSuccessful()) << first->Error();
    EXPECT_EQ(*first->Bundle()->LoadAsset("tips.txt"), "press");
    EXPECT_FALSE(service.IsDownloadingResource("extras"));
    EXPECT_EQ(Requests("extras.bundle"), 1u);
}

TEST_F(AssetsOverCdn, AFileDownloadEndsWithExactlyOneTerminalEventOnTheMainThread) {
    // The returned service is not used. The downloads below are created directly, one level
    // beneath it, with the framework running.
    Start(json::array(), 300);
    Serve("one.png", "image/png", "png");
    Backend().SetFault("/cdn/stalled.png", {.kind = Backend::Fault::Kind::Stall, .seconds = 3});
    Serve("stalled.png", "image/png", "png");
    struct Case {
        const char* path;
        bool cancel;
        std::vector<std::string> events;
        Web::FileDownloaderStatusCode status;
    };
    // The result event must come before "executed". Comparing whole lists checks the order and
    // catches a repeated or additional event. The path "missing.png" has no route, and the stalled
    // path is used twice, once left to time out and once cancelled.
    const Case cases[] = {
        {"one.png", false, {"succeeded", "executed"}, Web::FileDownloaderStatusCode::Success},
        {"stalled.png", false, {"failed", "executed"}, Web::FileDownloaderStatusCode::Timeout},
        {"stalled.png", true, {"failed", "executed"}, Web::FileDownloaderStatusCode::WebRequestCanceled},
        {"missing.png", false, {"failed", "executed"}, Web::FileDownloaderStatusCode::BadWebRequest},
    };
    for (const Case& c : cases) {
        auto download = std::make_shared<Web::FileDownloadRequest>(
            Url(c.path), "downloads/file", Utility::TargetDirectory::PersistentDataPath, 300);
        // All cases write to the same destination, and the first one leaves a file there. Without
        // overwriting, the later ones would be refused before they reached the fault under test.
        download->SetOverwriteIfExists(true);
        download->SetDispatchEventsInMainThread(true);
        std::vector<std::string> events;
        bool offMainThread = false;
        // Notes the event and the thread it arrived on. The flag is only ever set, so one event
        // off the main thread is enough to fail the case.
        auto note = [&](const char* event) {
            events.push_back(event);
            offMainThread |= !Utility::ThreadUtility::IsMainThread();
        };
        // The handlers are attached before the start, because an event raised early would
        // otherwise be missed.
        download->Succeded.Subscribe([&] { note("succeeded"); });
        download->Failed.Subscribe([&] { note("failed"); });
        download->Executed.Subscribe([&] { note("executed"); });
        download->StartDownload();
        if (c.cancel) download->CancelDownload();
        ASSERT_TRUE(StepUntil([&] { return download->Completed(); })) << c.path;
        // Further frames let queued or repeated events arrive before the list is compared.
        harness_.Engine().StepFrames(5, ::Testing::Harness::kFrameSeconds);
        EXPECT_EQ(events, c.events) << c.path;
        EXPECT_EQ(download->StatusCode(), c.status) << c.path;
        EXPECT_FALSE(offMainThread) << c.path;
    }

    // A file stream creates no folders, so this line relies on the successful download above
    // having made "downloads".
    std::ofstream(Persistent("downloads/file")) << "kept";
    // Overwriting is left unset here, so the existing file must stop the download. The failure is
    // raised within StartDownload, which is why it is checked without stepping.
    auto refused = std::make_shared<Web::FileDownloadRequest>(Url("one.png"), "downloads/file",
                                                              Utility::TargetDirectory::PersistentDataPath);
    bool failed = false;
    refused->Failed.Subscribe([&] { failed = true; });
    refused->StartDownload();
    EXPECT_TRUE(failed);
    EXPECT_EQ(refused->StatusCode(), Web::FileDownloaderStatusCode::FileAlreadyExist);
    EXPECT_EQ(refused->Error(),
              "Destination target file (" + Persistent("downloads/file").string() +
                  ") exists. Set OverwriteIfExists to true, if you want to enable file overwrites.");
}

}  // namespace
}  // namespace Holmvane::Assets
