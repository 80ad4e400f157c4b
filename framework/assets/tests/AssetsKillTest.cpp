// A process killed in the middle of a download leaves no cache entry that reads as complete: no
// entry at all for a first download, the old version whole for a replacement.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "backend/Server.h"
#include "framework/assets/AssetsService.h"
#include "framework/assets/AssetsUtility.h"
#include "framework/assets/Cache.h"
#include "framework/assets/tests/AssetsTestSupport.h"
#include "framework/core/ScriptletHost.h"
#include "testing/Harness.h"

// Lets a child process download into this test's data folder, kills it while its part file is
// growing, and then starts the assets service here over what was left. SIGKILL cannot be caught,
// so the child gets no chance to tidy up. The two processes share the data folder and the URL,
// passed as arguments. The kill has to come before StartService, because start-up cleaning alters
// the evidence. POSIX leaves it to the program to declare environ, which gives the child this
// process's environment.
extern char** environ;

namespace Holmvane::Assets {
namespace {

class AssetsKilledDownload : public ::testing::Test {
protected:
    AssetsKilledDownload() {
        harness_.Backend().Route("GET", "/cdn/big.png", [](const Backend::Request&) {
            return Backend::Response{200, "image/png", std::string(200000, 'n'), {}};
        });
        // 200 kB in 1 kB steps 10 ms apart: two seconds, time enough to kill it half-way.
        harness_.Backend().SetFault(
            "/cdn/big.png", {.kind = Backend::Fault::Kind::Trickle, .seconds = 0.01, .chunkBytes = 1000});
    }
    std::string Url() { return harness_.Backend().Url("/cdn/big.png"); }
    std::filesystem::path Data() { return harness_.Engine().Options().persistentDataPath; }
    // The base path follows from the URL alone, so the child, given the same URL, works on the
    // same entry.
    std::string Base() { return AssetsUtility::GetTemporaryCachePathForUrl(Url()).basePath; }

    // Runs the download in a child process and kills it once part of the file has arrived.
    void DownloadAndKillHalfWay(std::uint32_t version) {
        // These strings must outlive the spawn call, since the argument array holds pointers into
        // them. The array ends with a null pointer, as posix_spawn requires.
        const std::string data = Data().string(), url = Url(), versionText = std::to_string(version);
        char* const arguments[] = {const_cast<char*>(ASSETS_DOWNLOAD_CHILD), const_cast<char*>(data.c_str()),
                                   const_cast<char*>(url.c_str()), const_cast<char*>(versionText.c_str()),
                                   nullptr};
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, ASSETS_DOWNLOAD_CHILD, nullptr, nullptr, arguments, environ), 0);
        const auto partial = Data() / (Base() + std::string(Cache::PartialExtension));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::error_code error;
        // Polls every 5 ms until more than 20,000 of the 200,000 bytes are on disk, which leaves
        // most of the transfer still to come. The deadline ends the wait if the child never gets
        // that far.
        while (
            std::chrono::steady_clock::now() < deadline &&
            !(std::filesystem::exists(partial, error) && std::filesystem::file_size(partial, error) > 20000))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(child, SIGKILL);
        // Waiting reaps the child and makes sure it has stopped writing before the folder is
        // examined. The status then shows whether the signal or a normal exit ended it.
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the download ended before it was killed";
        EXPECT_GT(std::filesystem::file_size(partial, error), 0u);
    }
    IAssetsService& StartService() {
        harness_.Core().Register<ScriptletHost>();
        harness_.Core().Register<IAssetsService, AssetsService>();
        auto started = harness_.Core().InitializeAsync();
        EXPECT_TRUE(harness_.StepUntil(started) && started.Result());
        return *Core::GetService<IAssetsService>();
    }

    ::Testing::Harness harness_;
};

TEST_F(AssetsKilledDownload, AFirstDownloadLeavesNoEntryAndItsPartIsCleanedAtTheNextStart) {
    DownloadAndKillHalfWay(1);
    // Checked before the service starts, so the absence of an entry is due to the download's own
    // order of writing and not to start-up cleaning.
    EXPECT_FALSE(std::filesystem::exists(Data() / (Base() + ".meta")));
    EXPECT_FALSE(std::filesystem::exists(Data() / (Base() + ".png")));

    IAssetsService& service = StartService();
    EXPECT_EQ(service.GetCachedTemporaryResourcePath(Url()), std::nullopt);
    EXPECT_FALSE(service.IsTemporaryResourceUpToDate(Url(), 1));
    EXPECT_TRUE(Cache::GetFilesInDirectory("Temp").empty());
    EXPECT_FALSE(std::filesystem::exists(Data() / (Base() + std::string(Cache::PartialExtension))));
}

TEST_F(AssetsKilledDownload, AReplacementLeavesTheOldVersionWhole) {
    const std::string old = Testing::PngBytes(3, 3);
    // The old entry is laid down by hand as version 1, data and meta file both, before the child
    // asks for version 2.
    std::filesystem::create_directories((Data() / Base()).parent_path());
    std::ofstream(Data() / (Base() + ".png"), std::ios::binary) << old;
    std::ofstream(Data() / (Base() + ".meta"))
        << R"({"fileVersion":1,"mimeType":"image/png","fileExtension":".png"})";

    DownloadAndKillHalfWay(2);

    IAssetsService& service = StartService();
    // Version 1 still counts as current and version 2 does not, so the interrupted download
    // changed neither the recorded version nor, as the next check shows, the bytes.
    EXPECT_TRUE(service.IsTemporaryResourceUpToDate(Url(), 1));
    EXPECT_FALSE(service.IsTemporaryResourceUpToDate(Url(), 2));
    EXPECT_EQ(Testing::ReadFile(Data() / (Base() + ".png")), old);
}

}  // namespace
}  // namespace Holmvane::Assets
