// The device cache and the file download. A cache hit (the URL's entry found through its meta file,
// then its bytes read) beside reading the same file directly; a 10 MB download from the local
// backend through FileDownloadRequest (the engine's HTTP client, results on the main thread) beside
// a bare libcurl easy handle, reused, writing the same answer to a file.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "backend/Server.h"
#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "engine/web/WebClient.h"
#include "framework/assets/AssetsUtility.h"
#include "framework/assets/Cache.h"
#include "framework/assets/FileDownloadRequest.h"
#include "framework/core/Application.h"
#include "framework/core/FileUtility.h"
#include "framework/core/ThreadUtility.h"

namespace {

using Holmvane::Assets::AssetsUtility;
using Holmvane::Assets::Cache;
using Holmvane::Utility::FileUtility;
using Holmvane::Utility::TargetDirectory;

constexpr std::size_t kCachedBytes = 64 << 10;
constexpr std::size_t kDownloadBytes = 10 << 20;
const std::string kUrl = "http://cdn.example/creatives/banner.png";

// An engine over a temporary data folder, the framework's paths taken from it.
struct Setting {
    Tessel::Testing::TempFolder folder;
    Tessel::Engine engine{Tessel::Testing::OptionsIn(folder)};
    Setting() {
        Holmvane::Utility::ThreadUtility::SetMainThreadId();
        Holmvane::Utility::Application::CacheRuntimeValues();
        // What the framework's host does once a frame in the game: the main-thread queue is served.
        Holmvane::Utility::ThreadUtility::InvokeAwaitingCallbacks();
    }
};

void BM_Cache_Hit(benchmark::State& state) {
    Setting setting;
    const std::string base = AssetsUtility::GetTemporaryCachePathForUrl(kUrl).basePath;
    FileUtility::Write(base + ".png", std::string(kCachedBytes, 'c'), TargetDirectory::PersistentDataPath);
    Cache::CreateFileMeta(base, 1, "image/png", ".png");
    for (auto _ : state) {
        bool upToDate = false;
        const auto path = Cache::GetCachedFilePathForUrl(kUrl, 1, upToDate);
        auto bytes = FileUtility::Read(*path, TargetDirectory::PersistentDataPath);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCachedBytes));
}
BENCHMARK(BM_Cache_Hit);

void BM_Cache_ReferenceDirectRead(benchmark::State& state) {
    Setting setting;
    const auto file = setting.folder.path() / "direct.png";
    std::ofstream(file, std::ios::binary) << std::string(kCachedBytes, 'c');
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::string read = std::move(bytes).str();
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCachedBytes));
}
BENCHMARK(BM_Cache_ReferenceDirectRead);

// The backend answering "/cdn/big.bin" with 10 MB.
std::unique_ptr<Backend::Server> StartCdn() {
    auto server = std::make_unique<Backend::Server>();
    server->Route("GET", "/cdn/big.bin", [body = std::string(kDownloadBytes, 'b')](const Backend::Request&) {
        return Backend::Response{200, "application/octet-stream", body, {}};
    });
    server->Start();
    return server;
}

void BM_Download_FileDownloadRequest10MB(benchmark::State& state) {
    auto server = StartCdn();  // outlives the engine, whose client keeps a connection open to it
    Setting setting;
    for (auto _ : state) {
        auto download = std::make_shared<Holmvane::Web::FileDownloadRequest>(
            server->Url("/cdn/big.bin"), "big.bin", TargetDirectory::PersistentDataPath);
        download->SetOverwriteIfExists(true);
        download->StartDownload();
        auto& client = Tessel::WebClient::Get();
        while (!download->Completed()) {
            client.WaitForDelivery(1.0);
            setting.engine.Step(1.0 / 60);
        }
        if (download->StatusCode() != Holmvane::Web::FileDownloaderStatusCode::Success)
            state.SkipWithError(download->Error().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDownloadBytes));
}
BENCHMARK(BM_Download_FileDownloadRequest10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine's HTTP client alone, downloading into the same file: what FileDownloadRequest adds is the
// difference to the line above.
void BM_Download_WebClientOnly10MB(benchmark::State& state) {
    auto server = StartCdn();  // outlives the engine, whose client keeps a connection open to it
    Setting setting;
    auto& client = Tessel::WebClient::Get();
    for (auto _ : state) {
        Tessel::WebRequest request;
        request.url = server->Url("/cdn/big.bin");
        request.maxBodyBytes = 0;
        request.downloadPath = setting.folder.path() / "big.bin";
        auto response = client.Send(std::move(request));
        while (!response.IsCompleted()) {
            client.WaitForDelivery(1.0);
            setting.engine.Step(1.0 / 60);
        }
        if (!response.Result().Succeeded()) state.SkipWithError(response.Result().errorText.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDownloadBytes));
}
BENCHMARK(BM_Download_WebClientOnly10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Download_ReferenceBareLibcurl10MB(benchmark::State& state) {
    auto server = StartCdn();  // outlives the engine, whose client keeps a connection open to it
    Setting setting;
    const std::string url = server->Url("/cdn/big.bin");
    const std::string file = (setting.folder.path() / "big.bin").string();
    // One easy handle for every iteration: its connection stays open, as the client's does.
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    for (auto _ : state) {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);  // libcurl's default writer: fwrite
        const CURLcode result = curl_easy_perform(curl);
        std::fclose(out);
        if (result != CURLE_OK) state.SkipWithError(curl_easy_strerror(result));
    }
    curl_easy_cleanup(curl);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDownloadBytes));
}
BENCHMARK(BM_Download_ReferenceBareLibcurl10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
