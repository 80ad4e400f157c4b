// The game executable: loads the device profile, builds the engine, sets up each subsystem, loads
// the first scene of the build and runs frames.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/AdsSetup.h"
#include "app/AppModules.h"
#include "app/FrameworkSetup.h"
#include "app/GameSetup.h"
#include "app/PlatformSetup.h"
#include "app/RenderSetup.h"
#include "app/SdkSetup.h"
#include "app/ServerSetup.h"
#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/KeyValueStore.h"
#include "engine/QuitOnSignal.h"
#include "engine/video/VideoPlayer.h"
#include "platform/DeviceProfile.h"
#include "sdk/analytics/AnalyticsServer.h"

namespace {

std::filesystem::path DefaultDataDir() {
    if (const char* dir = std::getenv("XDG_DATA_HOME"); dir && *dir)
        return std::filesystem::path(dir) / "tossline";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "tossline";
    return std::filesystem::temp_directory_path() / "tossline";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Tossline: the gauge swings, you press, the throw flies."};
    bool headless = false;
    std::optional<double> seconds;
    std::optional<std::int64_t> frames;
    std::filesystem::path dataDir = DefaultDataDir();
    std::filesystem::path contentDir = TOSSLINE_CONTENT_DIR;
    std::filesystem::path profilePath;
    cli.add_flag("--headless", headless,
                 "Run without a window, on a simulated 60 Hz clock, as fast as possible");
    cli.add_option("--seconds", seconds,
                   "Stop after this many seconds of game-clock time (default: no bound; 10 in a headless run "
                   "without --frames or --levels)")
        ->check(App::AboveZero);
    cli.add_option("--frames", frames, "Stop after this many frames (default: no bound)")
        ->check(App::AboveZero);
    cli.add_option("--data-dir", dataDir, "Folder for persistent data (settings, event logs)")
        ->capture_default_str();
    cli.add_option("--content-dir", contentDir, "Folder of the shipped content")
        ->check(CLI::ExistingDirectory)
        ->capture_default_str();
    cli.add_option("--device-profile", profilePath,
                   "Device profile JSON (default: <content-dir>/device-profile.json)");
    App::RenderOptions renderOptions;
    App::AddRenderOptions(cli, renderOptions);
    App::GameOptions gameOptions;
    App::AddGameOptions(cli, gameOptions);
    App::ServerOptions serverOptions;
    App::AddServerOptions(cli, serverOptions);
    CLI11_PARSE(cli, argc, argv);

    try {
        if (profilePath.empty()) profilePath = contentDir / "device-profile.json";
        Platform::DeviceProfile profile = Platform::DeviceProfile::Load(profilePath);
        Platform::DeviceProfile::SetCurrent(profile);
        auto embeddedBackend = App::StartEmbeddedBackend(serverOptions, dataDir, contentDir);

        Tessel::EngineOptions options;
        options.persistentDataPath = dataDir;
        options.contentPath = contentDir;
        options.batchMode = headless;
        options.identifier = profile.packageName;
        options.locale = profile.locale;
        options.screenWidth = profile.screen.width;
        options.screenHeight = profile.screen.height;
        options.dpi = static_cast<float>(profile.screen.dpi);
        Tessel::Engine engine(options);
        // Ctrl-C or a supervisor's SIGTERM ends a headless run as Quit does; a window sees them itself.
        if (headless) engine.AddSystem<Tessel::QuitOnSignal>();
        App::RunContext context{engine, profile, headless, serverOptions.url};
        ZK::AnalyticsServer::SetBaseUrl(context.serverUrl);
        const App::AdStandIns adStandIns = App::RegisterPlatformStandIns(context);
        auto framework = App::SetUpFramework(context);
        // The level's billboard opens its first video within the first frames: the decoders load
        // meanwhile, beside the rest of the set-up, the scene's building and those frames. While the
        // loader maps them no thread can start and no thread-local object be made, so they load once
        // the start-up's threads run (the backend's, and the HTTP client's, which the framework's
        // first download started) and the framework has logged.
        Tessel::VideoPlayer::LoadDecodersAhead();
        App::SetUpSdk(context);
        const auto ads = App::SetUpAds(context);
        const auto finishRendering = App::SetUpRendering(context, renderOptions);
        if (!headless) App::DrawAdsInWindow(context, adStandIns);
        App::SetUpGame(context, gameOptions);

        if (engine.SceneCount() == 0) engine.AddScene("Empty", [](Tessel::Scene&) {});
        engine.LoadScene(0);

        Tessel::Engine::RunLimits limits;
        limits.frames = frames;
        limits.seconds = seconds;
        limits.simulated = headless;
        if (headless && !frames && !seconds && gameOptions.levels == 0) limits.seconds = 10;
        engine.Run(limits);
        std::cout << "Ran " << engine.frameCount() << " frames (" << engine.unscaledTime() << " s)\n";
        if (!finishRendering()) return 1;
        if (engine.Store().HasUnsavedChanges()) {
            std::cerr << "tossline: the settings of this run could not be saved to '"
                      << engine.Store().FilePath().string() << "' (see the error above)\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "tossline: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
