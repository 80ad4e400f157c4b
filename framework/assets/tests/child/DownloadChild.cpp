// Downloads one temporary resource through the assets service and steps frames until it ends; the
// kill test ends this process in the middle of the transfer.
//   holmvane_assets_download_child <persistent data folder> <url> <version>

#include <cstdlib>
#include <iostream>
#include <string>

#include "engine/Engine.h"
#include "framework/assets/AssetsService.h"
#include "framework/core/Core.h"
#include "framework/core/ScriptletHost.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " <data folder> <url> <version>\n";
        return 2;
    }
    Tessel::EngineOptions options;
    options.persistentDataPath = argv[1];
    Tessel::Engine engine(options);
    Holmvane::Core core;
    core.Register<Holmvane::ScriptletHost>();
    core.Register<Holmvane::Assets::IAssetsService, Holmvane::Assets::AssetsService>();
    auto started = core.InitializeAsync();
    while (!started.IsCompleted()) engine.Step(1.0 / 60);
    bool ended = false, succeeded = false;
    Holmvane::Core::GetService<Holmvane::Assets::IAssetsService>()->DownloadTemporaryResource(
        argv[2], static_cast<std::uint32_t>(std::stoul(argv[3])), {},
        [&](const auto&) { ended = succeeded = true; }, [&](const auto&) { ended = true; });
    while (!ended) engine.Step(1.0 / 60);
    return succeeded ? 0 : 1;
}
