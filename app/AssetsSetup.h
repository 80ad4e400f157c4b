#pragma once
// The shipped content's remote resources. The assets service gets its content server from the
// "CoreAssets" node; when the node names none, it uses the file area ("/files") of the publisher's
// servers (RunContext::serverUrl), which the development backend fills from the content folder's
// "cdn" directory. Once the framework has started, every configured resource
// is loaded (a resource with a bundle name as an asset bundle, any other as a texture): downloaded
// on the first run, from the device cache on the next. Each result is printed as one line and kept
// in the level report's "assets" section. Main thread only; keep the object for the whole run.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/AppModules.h"
#include "framework/core/Core.h"

namespace App {

class AssetsContent {
public:
    // Before the core initialises: registers the assets service and points it at its server.
    AssetsContent(const RunContext& context, Holmvane::Core& core);
    AssetsContent(const AssetsContent&) = delete;
    AssetsContent& operator=(const AssetsContent&) = delete;

private:
    void LoadConfiguredResources();
    void Record(nlohmann::json result);

    std::shared_ptr<Game::ReportSections> report_;
    nlohmann::json section_ = nlohmann::json::object();
};

}  // namespace App
