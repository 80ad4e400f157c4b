/*
 * Loads the configured remote resources and reports how each load went. The constructor registers
 * the assets service and fills in its server before the core initialises; the core's success event
 * then starts the loads. Each load begins with a partly filled JSON record, which its callback
 * completes and passes to Record for printing and for the report. The callbacks capture this, so
 * the object has to outlive the core's start-up and the loads still running.
 */
#include "app/AssetsSetup.h"

#include <iostream>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Texture2D.h"
#include "framework/assets/AssetsConfigNode.h"
#include "framework/assets/AssetsService.h"

namespace App {
namespace {

using Holmvane::Assets::AssetRequest;

// The fields common to both kinds of request. update() merges them into the record, where a key of
// the same name would be overwritten.
nlohmann::json Outcome(const AssetRequest& request) {
    return {{"result", request.IsSuccessful() ? "loaded" : "failed"},
            {"status", static_cast<int>(request.StatusCode())},
            {"error", request.Error()}};
}

std::string Line(const nlohmann::json& result) {
    // value() supplies an empty text for a missing key instead of throwing. A cached texture
    // gives, for example, "asset hero  texture  from cache  loaded  256 x 128".
    std::string line = "asset " + result.value("identifier", "") + "  " + result.value("kind", "") +
                       "  from " + result.value("source", "") + "  " + result.value("result", "");
    // Width and height are set together, so testing one is enough.
    if (result.contains("width"))
        line += "  " + std::to_string(result["width"].get<int>()) + " x " +
                std::to_string(result["height"].get<int>());
    if (result.contains("assets")) line += "  " + std::to_string(result["assets"].size()) + " assets";
    if (result.value("result", "") == "failed") line += "  (" + result.value("error", "") + ")";
    return line;
}

}  // namespace

AssetsContent::AssetsContent(const RunContext& context, Holmvane::Core& core)
    : report_(context.reportSections) {
    core.Register<Holmvane::Assets::IAssetsService, Holmvane::Assets::AssetsService>();
    auto node = Holmvane::Core::Config().GetDeserializedPropertyTree<Holmvane::Assets::AssetsConfigNode>(
        Holmvane::Assets::AssetsConfigNode::Key);
    // Only an empty url is filled, so a server named in the node wins. Without a node nothing is
    // changed and the section's server stays empty.
    if (node && node->serverConfig.url.empty()) node->serverConfig.url = context.serverUrl + "/files";
    section_ = {{"server", node ? node->serverConfig.url : ""}, {"resources", nlohmann::json::array()}};
    core.InitializationSucceeded.Subscribe([this] { LoadConfiguredResources(); });
}

void AssetsContent::LoadConfiguredResources() {
    auto* service = Holmvane::Core::GetService<Holmvane::Assets::IAssetsService>();
    auto* assets = dynamic_cast<Holmvane::Assets::AssetsService*>(service);
    if (!assets || !assets->ConfigNode()) return;
    for (const Holmvane::Assets::AssetsResource& resource : assets->ConfigNode()->resources) {
        const std::string& identifier = resource.identifier;
        const bool isBundle = !resource.GetVariant(service->GetDefaultVariants()).resourceName.empty();
        // The source is asked for before the load starts; afterwards a fresh download could pass
        // for a cached resource.
        nlohmann::json result = {{"identifier", identifier},
                                 {"kind", isBundle ? "bundle" : "texture"},
                                 {"source", service->IsResourceUpToDate(identifier) ? "cache" : "download"}};
        if (isBundle) {
            // The record is captured by value because the loop's own copy may be gone when the
            // callback runs; mutable lets the callback complete its copy.
            service->LoadBundle(identifier, [this, result](Holmvane::Assets::BundleRequest& request) mutable {
                result.update(Outcome(request));
                if (const auto& bundle = request.Bundle()) result["assets"] = bundle->GetAllAssetNames();
                Record(std::move(result));
            });
        } else {
            service->LoadTexture(identifier,
                                 [this, result](Holmvane::Assets::TextureRequest& request) mutable {
                                     result.update(Outcome(request));
                                     if (const auto& texture = request.LoadedTexture()) {
                                         result["width"] = texture->width();
                                         result["height"] = texture->height();
                                     }
                                     Record(std::move(result));
                                 });
        }
    }
}

void AssetsContent::Record(nlohmann::json result) {
    std::cout << Line(result) << std::endl;
    // Results are listed in the order they finish, not in the order configured. The section is
    // handed over after each one, so a report written midway holds those finished so far.
    section_["resources"].push_back(std::move(result));
    report_->Set("assets", section_);
}

}  // namespace App
