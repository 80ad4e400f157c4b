/*
 * Brings the file behind an asset request into memory, downloading it into the cache first when
 * asked to. A download's success callback passes the request to LoadResourceFromFile, which picks
 * the bundle or the texture path by the request's dynamic type. Textures are read and decoded
 * within the call, while bundles load over several frames in a routine of the ScriptletHost.
 * Result, error and status are put on the request before Finish, because subscribers read them
 * when Finished is raised.
 */
#include "framework/assets/AssetsResourcesLoader.h"

#include <stdexcept>
#include <typeinfo>

#include "engine/Routine.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Texture2D.h"
#include "framework/assets/AssetFileDownloadRequest.h"
#include "framework/assets/Cache.h"
#include "framework/core/Core.h"
#include "framework/core/Exceptions.h"
#include "framework/core/ScriptletHost.h"
#include "framework/core/Service.h"
#include "framework/logger/Log.h"

namespace Holmvane::Assets {
namespace {

constexpr const char* kBundleError =
    "Requested asset bundle cannot be loaded. Make sure it has not been loaded already.";
constexpr const char* kTextureError =
    "Requested texture cannot be loaded. Make sure it is encoded as jpg or png.";

// The file to read: a cache entry's data file, else the path as given.
std::filesystem::path ResolveFile(const std::string& relativePath, Utility::TargetDirectory directory) {
    std::string path = relativePath;
    // Cached paths are looked up because a base path may differ from the name of the data file.
    // Without an entry the path stays as given, and it is left to the load to succeed or fail.
    if (directory == Cache::CacheTargetDirectory)
        if (auto entry = Cache::FindEntry(relativePath)) path = entry->dataPath;
    return Utility::FileUtility::GetPath(path, directory);
}

// Ends a bundle load that is still running when its routine is stopped (the framework shutting
// down): the half-loaded bundle is dropped and the request ends as closed, not as a success.
struct UnfinishedBundleLoad {
    std::shared_ptr<BundleRequest> request;
    std::shared_ptr<Tessel::AssetBundleCreateRequest> load;
    bool finished = false;
    ~UnfinishedBundleLoad() {
        // Set by the routine once the engine's load is done; everything below is for a routine
        // destroyed while it still waits.
        if (finished) return;
        load->Cancel();
        request->SetProgress(0);
        request->SetBundle(nullptr);
        request->SetError(std::string(GetMessage(AssetsRequestStatusCode::ClientClosedRequest)));
        request->SetStatusCode(AssetsRequestStatusCode::ClientClosedRequest);
        request->Finish(false);
    }
};

// The parameters are taken by value, as the coroutine's frame outlives the call that created it
// and references to the caller's objects would dangle.
Tessel::Routine LoadBundleRoutine(std::shared_ptr<BundleRequest> request, std::filesystem::path file) {
    // The guard is a local of the coroutine, so destroying the frame at the co_await below runs
    // its destructor and ends the request.
    UnfinishedBundleLoad guard{request, Tessel::AssetBundle::LoadFromFileAsync(file)};
    while (!guard.load->isDone()) {
        request->SetProgress(guard.load->progress());
        co_await Tessel::NextFrame{};
    }
    // Must be set before the routine ends, or the guard's destructor would cancel the load and
    // clear the bundle just delivered.
    guard.finished = true;
    request->SetBundle(guard.load->assetBundle());
    if (!request->Bundle()) {
        request->SetError(kBundleError);
        request->SetStatusCode(AssetsRequestStatusCode::ResourceLoadFailed);
    } else {
        request->SetStatusCode(AssetsRequestStatusCode::Success);
    }
    request->Finish(request->StatusCode() == AssetsRequestStatusCode::Success);
}

}  // namespace

void AssetsResourcesLoader::DownloadFromRemote(
    const std::shared_ptr<IAssetFileDownloadRequest>& request,
    IAssetFileDownloadRequest::ProgressCallback downloadProgressChangedTo,
    IAssetFileDownloadRequest::ResultCallback downloadSucceeded,
    IAssetFileDownloadRequest::ResultCallback downloadFailed) {
    request->StartDownload(std::move(downloadProgressChangedTo), std::move(downloadSucceeded),
                           std::move(downloadFailed));
}

void AssetsResourcesLoader::DownloadResourceFromRemoteAndLoad(const std::shared_ptr<AssetRequest>& request,
                                                              const std::string& relativeSavePath,
                                                              const std::string& url, std::uint32_t version,
                                                              int timeoutMilliseconds,
                                                              std::function<void()> downloadEnded) {
    request->SetState(AssetRequestState::Downloading);
    auto download =
        std::make_shared<AssetFileDownloadRequest>(url, relativeSavePath, version, timeoutMilliseconds);
    request->SetFileDownloadRequest(download);
    auto ended = std::make_shared<std::function<void()>>(std::move(downloadEnded));
    DownloadFromRemote(
        download, [request](float progress) { request->SetProgress(progress); },
        [request, relativeSavePath, ended](const std::shared_ptr<IAssetFileDownloadRequest>&) {
            // Runs before the load and before the request finishes, so a subscriber of Finished
            // already finds the variant off the service's list of downloads.
            if (*ended) (*ended)();
            // A request cancelled while its download was finishing stays cancelled.
            if (!request->IsDone())
                LoadResourceFromFile(request, relativeSavePath, Cache::CacheTargetDirectory);
        },
        [request, ended](const std::shared_ptr<IAssetFileDownloadRequest>& failed) {
            if (*ended) (*ended)();
            // A cancel has already ended the request, with code 499; the late failure of its
            // download must not overwrite that.
            if (request->IsDone()) return;
            request->SetError(failed->Error());
            request->SetStatusCode(failed->StatusCode());
            request->SetState(AssetRequestState::Idle);
            request->Finish(false);
        });
}

void AssetsResourcesLoader::LoadResourceFromFile(const std::shared_ptr<AssetRequest>& request,
                                                 const std::string& relativePath,
                                                 TargetDirectory targetDirectory) {
    request->SetState(AssetRequestState::Loading);
    if (auto bundle = std::dynamic_pointer_cast<BundleRequest>(request))
        return LoadBundleFromFile(bundle, relativePath, targetDirectory);
    if (auto texture = std::dynamic_pointer_cast<TextureRequest>(request))
        return LoadTexture(texture, relativePath, targetDirectory);
    // Undoes the Loading state set above, so a request of an unsupported type is not left looking
    // busy.
    request->SetState(AssetRequestState::Idle);
    // typeid on a reference to a polymorphic object gives its dynamic type, so the message names
    // the derived class.
    const AssetRequest& held = *request;
    Exceptions::Throw(std::invalid_argument(
        "Unsupported AssetRequest type: " + ServiceKey::ReadableName(typeid(held)) + "."));
}

void AssetsResourcesLoader::LoadBundleFromFile(const std::shared_ptr<BundleRequest>& request,
                                               const std::string& relativePath,
                                               TargetDirectory targetDirectory) {
    request->SetState(AssetRequestState::Loading);
    auto* host = Core::GetService<ScriptletHost>();
    // Without a running host no routine could advance the load, so the request fails at once,
    // before this call returns.
    if (!host || !host->Behaviour()) {
        request->SetError("Asset bundles load on the framework's ScriptletHost, which is not running.");
        request->SetStatusCode(AssetsRequestStatusCode::ResourceLoadFailed);
        request->Finish(false);
        return;
    }
    host->StartRoutine(LoadBundleRoutine(request, ResolveFile(relativePath, targetDirectory)));
}

void AssetsResourcesLoader::LoadTexture(const std::shared_ptr<TextureRequest>& request,
                                        const std::string& relativePath, TargetDirectory targetDirectory) {
    request->SetState(AssetRequestState::Loading);
    // Nothing here waits for a later frame: the request is done, and its subscribers have been
    // told, when this call returns.
    request->SetLoadedTexture(LoadTexture(ResolveFile(relativePath, targetDirectory)));
    if (!request->LoadedTexture()) {
        request->SetError(kTextureError);
        request->SetStatusCode(AssetsRequestStatusCode::ResourceLoadFailed);
    } else {
        request->SetStatusCode(AssetsRequestStatusCode::Success);
    }
    request->Finish(request->StatusCode() == AssetsRequestStatusCode::Success);
}

std::shared_ptr<Tessel::Texture2D> AssetsResourcesLoader::LoadTexture(
    const std::filesystem::path& texturePath) {
    if (texturePath.empty()) return nullptr;
    // ResolveFile has already added the directory, so the path is read with Global and not with
    // the directory it came from.
    const auto bytes = Utility::FileUtility::Read(texturePath, Utility::TargetDirectory::Global);
    return bytes ? Tessel::Texture2D::LoadImage(*bytes) : nullptr;
}

}  // namespace Holmvane::Assets
