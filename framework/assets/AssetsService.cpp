/*
 * Serves configured resources, and temporary files given by url, from the first source that is
 * recent enough. For a configured resource the sources are the copy in streaming assets, the
 * cache, including a file still at its legacy path, and last a download; LoadBundle looks among
 * the loaded bundles before these. Temporary files come from the cache or a download. Running
 * downloads of configured resources are kept in downloading_ under a resource and variant key,
 * which allows one at a time for each variant. Initialize must run first, since the lookups read
 * the configuration it loads.
 */
#include "framework/assets/AssetsService.h"

#include <chrono>
#include <set>

#include "engine/assets/AssetBundle.h"
#include "framework/assets/AssetFileDownloadRequest.h"
#include "framework/assets/AssetsResourcesLoader.h"
#include "framework/assets/AssetsUtility.h"
#include "framework/assets/Cache.h"
#include "framework/core/Core.h"
#include "framework/core/ScriptletHost.h"
#include "framework/logger/Log.h"

namespace Holmvane::Assets {
namespace {

using Utility::FileUtility;
using Utility::TargetDirectory;

// For variant hd the result starts with a space, so it can follow the resource name directly; a
// variant without an identifier adds nothing to the message.
std::string Label(const AssetsResourceVariant& variant) {
    return variant.identifier.empty() ? std::string() : " variant \"" + variant.identifier + "\"";
}

std::string FullPersistentPath(const std::string& relativePath) {
    return FileUtility::GetPath(relativePath, Cache::CacheTargetDirectory).string();
}

}  // namespace

// The host is required because LoadBundleFromFile runs its routine there and fails the request
// when no host is running.
ServiceDependencies AssetsService::Dependencies() {
    return {.required = {ServiceKey::Of<ScriptletHost>()}, .follows = {}};
}

Tessel::Task<bool> AssetsService::Initialize() {
    configNode_ = Core::Config().GetDeserializedPropertyTree<AssetsConfigNode>(AssetsConfigNode::Key);
    if (!configNode_) {
        Log::WarningFormat("{0} {1}: no readable \"{2}\" configuration node; no resources are configured.",
                           "AssetsService", "Initialize", AssetsConfigNode::Key);
        // An empty node is used instead, so the methods that dereference configNode_ still work:
        // FindResource throws for every name, while temporary files keep the 60000 ms time-out and
        // the 7 days of retention.
        configNode_ = std::make_shared<AssetsConfigNode>();
    }
    // Default variants must be added after initialisation, as what was added before is dropped
    // here.
    defaultVariants_.clear();
    CleanCache();
    co_return true;
}

void AssetsService::Deinitialize() {
    defaultVariants_.clear();
    // Cancelling ends each request, which takes it off the list: walk a copy.
    const auto running = downloading_;
    // CancelDownload on a request that is not downloading logs a warning and does nothing else, so
    // those are passed over.
    for (const auto& [key, request] : running)
        if (request->State() == AssetRequestState::Downloading) request->CancelDownload();
    downloading_.clear();
    configNode_.reset();
}

void AssetsService::CleanCache() const {
    // The paths that may stay: one for each variant, or the default variant's alone for a resource
    // without variants. A variant taken out of the configuration thus loses its cached file at the
    // next initialisation.
    std::set<std::string> configured;
    for (const AssetsResource& resource : configNode_->resources)
        for (const AssetsResourceVariant* variant : resource.GetVariants())
            configured.insert(AssetsUtility::GetVariantCachePath(resource.identifier, variant->identifier));
    for (const std::string& file : Cache::GetFilesInDirectory(AssetsUtility::ResourcesRelativePath)) {
        const auto entry = Cache::FindEntry(file);
        // Entries are compared by base path, the form GetVariantCachePath gives; a file without an
        // entry is compared under its own path and goes unless it matches.
        if (configured.contains(entry ? entry->basePath : file)) continue;
        Log::InfoFormat("Removed undefined assets resource from the cache: {0}", file);
        Cache::DeleteFile(file, true);
    }
    const auto now = std::chrono::system_clock::now();
    for (const std::string& file : Cache::GetFilesInDirectory(AssetsUtility::TemporaryFilesRelativePath)) {
        const auto accessed = Cache::GetLastAccessTimeToFile(file);
        // With 7 days the limit is 168 hours: a file last used exactly that long ago is kept, an
        // older one is deleted, and so is one whose access time is unknown.
        if (accessed && now - *accessed <= configNode_->TemporaryResourcesRetentionTimeSpan()) continue;
        Log::InfoFormat("Removed unused assets temporary file from the cache: {0}", file);
        Cache::DeleteFile(file, false);
    }
    Cache::DeletePartialDownloads(AssetsUtility::ResourcesRelativePath);
    Cache::DeletePartialDownloads(AssetsUtility::TemporaryFilesRelativePath);
}

// Builds the callback that takes a download off the running list. It owns the request, so the
// pointer comparison inside cannot meet a new request at a reused address.
std::function<void()> AssetsService::ForgetWhenEnded(std::string key, std::shared_ptr<AssetRequest> request) {
    // A download may report after the service is gone.
    return lifetime_.Token().Guard([this, key = std::move(key), request = std::move(request)] {
        // Both key and request must match: if the variant has meanwhile been requested again, the
        // newer entry under the same key is left alone. A key already gone is no error.
        const auto found = downloading_.find(key);
        if (found != downloading_.end() && found->second == request) downloading_.erase(found);
    });
}

void AssetsService::AddDefaultVariant(std::string variantIdentifier) {
    defaultVariants_.push_back(std::move(variantIdentifier));
}

// Throws std::invalid_argument for an unknown resource, and for one with variants of which none is
// a default.
std::string AssetsService::GetDefaultVariantIdentifier(const std::string& resourceIdentifier) const {
    return configNode_->FindResource(resourceIdentifier).GetVariant(defaultVariants_).identifier;
}

// Resolves the two names in one place, so the methods for configured resources agree on a
// variant's key and cache path. Resource badge with variant hd gets the key badge/hd, and badge/
// when the variant's identifier is empty. An unknown resource or variant throws
// std::invalid_argument.
AssetsService::Located AssetsService::Locate(const std::string& resourceIdentifier,
                                             const std::string& variant) const {
    const AssetsResource& resource = configNode_->FindResource(resourceIdentifier);
    const AssetsResourceVariant& found = resource.GetVariant(variant);
    return Located{resource, found, resource.identifier + "/" + found.identifier,
                   AssetsUtility::GetVariantCachePath(resource.identifier, found.identifier)};
}

std::string AssetsService::DownloadUrl(const AssetsResourceVariant& variant) const {
    const AssetsServerConfig& server =
        variant.customServerConfig.url.empty() ? configNode_->serverConfig : variant.customServerConfig;
    return AssetsUtility::CombineUri(server.url, variant.serverRelativePath);
}

// A newer packaged copy counts too: packaged version 3 satisfies a requirement of 2, version 1
// does not. The disk is asked last, after the checks that need no file access.
bool AssetsService::IsStreamingAssetsCopyUpToDate(const AssetsResourceVariant& variant) const {
    return !variant.streamingAssetsPath.empty() &&
           variant.versionInStreamingAssets >= variant.requiredVersion &&
           FileUtility::Exists(variant.streamingAssetsPath, TargetDirectory::StreamingAssets);
}

// Returns true when an up-to-date file was moved to the variant's cache path, which lets callers
// skip the download. The legacy path is derived from serverRelativePath rather than from the
// identifiers.
bool AssetsService::MoveFromLegacyPath(const Located& located) const {
    const std::string legacyPath = AssetsUtility::GetFilePathInCache(located.variant.serverRelativePath);
    // "AssetBundles/badge.png" may name the entry "AssetBundles/badge" itself, with its extension.
    const auto legacy = Cache::FindEntry(legacyPath);
    // The base path comparison guards the deletion below: if both paths name the same entry,
    // deleting the target would destroy the file to be moved.
    if (!legacy || legacy->basePath == located.cachePath ||
        !Cache::IsCachedVersionUpToDate(legacyPath, located.variant.requiredVersion))
        return false;
    Log::InfoFormat("Moving resource \"{0}\"{1} to the new path...", located.resource.identifier,
                    Label(located.variant));
    // What lies at the new path is outdated (it was checked first): the up-to-date file replaces it.
    Cache::DeleteFile(located.cachePath, false);
    return Cache::MoveFile(legacyPath, located.cachePath);
}

bool AssetsService::IsDownloadingResource(const std::string& resourceIdentifier,
                                          const std::string& variant) const {
    // A request leaves the list when its download ends, so this is already false while the
    // resource is loading from the file.
    return downloading_.contains(Locate(resourceIdentifier, variant).key);
}

std::shared_ptr<IAssetRequest> AssetsService::GetCurrentDownloadRequest(const std::string& resourceIdentifier,
                                                                        const std::string& variant) const {
    const auto found = downloading_.find(Locate(resourceIdentifier, variant).key);
    return found == downloading_.end() ? nullptr : found->second;
}

void AssetsService::CancelDownload(const std::string& resourceIdentifier, const std::string& variant) {
    const Located located = Locate(resourceIdentifier, variant);
    const auto found = downloading_.find(located.key);
    if (found == downloading_.end()) {
        if (located.variant.identifier.empty())
            Log::WarningFormat("There is no asset download request being active for the resource: {0}.",
                               resourceIdentifier);
        else
            Log::WarningFormat(
                "There is no asset download request being active for the resource: {0} with variant {1}.",
                resourceIdentifier, variant);
        return;
    }
    // A copy of the pointer is kept because the cancel can make the download's end callback erase
    // the map entry, after which the iterator is no longer valid.
    const std::shared_ptr<AssetRequest> request = found->second;
    if (request->State() == AssetRequestState::Downloading) request->CancelDownload();
}

bool AssetsService::IsResourceUpToDate(const std::string& resourceIdentifier,
                                       const std::string& variant) const {
    const Located located = Locate(resourceIdentifier, variant);
    return IsStreamingAssetsCopyUpToDate(located.variant) ||
           Cache::IsCachedVersionUpToDate(located.cachePath, located.variant.requiredVersion);
}

void AssetsService::DeleteCachedResource(const std::string& resourceIdentifier, const std::string& variant) {
    Cache::DeleteFile(Locate(resourceIdentifier, variant).cachePath, true);
}

std::string AssetsService::GetCachedResourcePath(const std::string& resourceIdentifier,
                                                 const std::string& variant) const {
    const std::string cachePath = Locate(resourceIdentifier, variant).cachePath;
    const auto entry = Cache::FindEntry(cachePath);
    // Gives a path even when nothing is cached: it is then the variant's base path in the cache,
    // and no file need exist there.
    return FullPersistentPath(entry ? entry->dataPath : cachePath);
}

void AssetsService::DownloadResource(const std::string& resourceIdentifier, const std::string& variant,
                                     ProgressCallback progressChangedTo, ResultCallback succeeded,
                                     ResultCallback failed) {
    const Located located = Locate(resourceIdentifier, variant);
    const std::string url = DownloadUrl(located.variant);
    // Captures by reference, which works because it runs before this function returns; the
    // download callbacks further down can outlive the call and hold copies.
    auto reportSuccess = [&] {
        if (progressChangedTo) progressChangedTo(1);
        const auto entry = Cache::FindEntry(located.cachePath);
        auto request = AssetFileDownloadRequest::Completed(url, entry ? entry->dataPath : located.cachePath);
        if (progressChangedTo) progressChangedTo(1);
        if (succeeded) succeeded(request);
    };
    if (IsStreamingAssetsCopyUpToDate(located.variant) ||
        Cache::IsCachedVersionUpToDate(located.cachePath, located.variant.requiredVersion))
        return reportSuccess();
    if (MoveFromLegacyPath(located)) return reportSuccess();
    // A second download of the same variant is refused with code 402 rather than joined; the
    // caller hears of it through failed, within this call.
    if (downloading_.contains(located.key)) {
        auto refused = AssetFileDownloadRequest::Refused(url, located.cachePath,
                                                         AssetsRequestStatusCode::AlreadyDownloading);
        if (progressChangedTo) progressChangedTo(1);
        if (failed) failed(refused);
        return;
    }

    // The asset request follows the download and leaves the running list before the caller hears.
    auto request = std::make_shared<AssetRequest>();
    request->SetState(AssetRequestState::Downloading);
    auto download = std::make_shared<AssetFileDownloadRequest>(
        url, located.cachePath, located.variant.requiredVersion, configNode_->timeout);
    request->SetFileDownloadRequest(download);
    // Listed before the start, so the entry exists to be erased even if the download reports its
    // end within StartDownload.
    downloading_[located.key] = request;
    Log::InfoFormat("Downloading resource \"{0}\"{1} from remote server...", located.resource.identifier,
                    Label(located.variant));
    auto ended = ForgetWhenEnded(located.key, request);
    download->StartDownload(
        [request, progressChangedTo](float progress) {
            request->SetProgress(progress);
            if (progressChangedTo) progressChangedTo(progress);
        },
        [request, ended, succeeded](const std::shared_ptr<IAssetFileDownloadRequest>& done) {
            request->SetStatusCode(AssetsRequestStatusCode::Success);
            request->Finish(true);
            ended();
            if (succeeded) succeeded(done);
        },
        [request, ended, failed](const std::shared_ptr<IAssetFileDownloadRequest>& done) {
            request->SetError(done->Error());
            request->SetStatusCode(done->StatusCode());
            request->Finish(false);
            ended();
            if (failed) failed(done);
        });
}

// With a texture already on disk the whole load happens inside this call, so ended may run before
// the caller has the returned pointer; it should use the request passed to it.
std::shared_ptr<TextureRequest> AssetsService::LoadTexture(const std::string& resourceIdentifier,
                                                           const std::string& variant, TextureCallback ended,
                                                           TextureCallback progressUpdated) {
    const Located located = Locate(resourceIdentifier, variant);
    auto request = TextureRequest::Create(std::move(ended), std::move(progressUpdated));
    LoadResource(request, located);
    return request;
}

std::shared_ptr<BundleRequest> AssetsService::LoadBundle(const std::string& resourceIdentifier,
                                                         const std::string& variant, BundleCallback ended,
                                                         BundleCallback progressUpdated) {
    const Located located = Locate(resourceIdentifier, variant);
    auto request = BundleRequest::Create(std::move(ended), std::move(progressUpdated));
    // Reuses a bundle already in memory, because loading its file a second time may fail, as the
    // loader's error text says. The engine's name decides, and a variant without a resourceName
    // skips the search.
    if (!located.variant.resourceName.empty()) {
        for (const auto& bundle : Tessel::AssetBundle::GetAllLoadedAssetBundles()) {
            if (bundle->name() != located.variant.resourceName) continue;
            Log::InfoFormat("Loading asset bundle \"{0}\" from memory...", located.variant.resourceName);
            request->SetBundle(bundle);
            request->SetStatusCode(AssetsRequestStatusCode::Success);
            request->Finish(true);
            return request;
        }
    }
    LoadResource(request, located);
    return request;
}

// Common path of LoadTexture and LoadBundle. On return the request may be done already, be loading
// on a routine, or be waiting for its download.
void AssetsService::LoadResource(const std::shared_ptr<AssetRequest>& request, const Located& located) {
    const AssetsResourceVariant& variant = located.variant;
    if (IsStreamingAssetsCopyUpToDate(variant)) {
        if (variant.requiredVersion < variant.versionInStreamingAssets)
            Log::WarningFormat(
                "Resource \"{0}\"{1} version in streaming assets is higher than required. It can cause "
                "unexpected "
                "error in future updates.",
                located.resource.identifier, Label(variant));
        Log::InfoFormat("Loading resource \"{0}\"{1} from streaming assets...", located.resource.identifier,
                        Label(variant));
        AssetsResourcesLoader::LoadResourceFromFile(request, variant.streamingAssetsPath,
                                                    TargetDirectory::StreamingAssets);
        return;
    }
    // The move is tried first, and after a successful one the version is not checked again. The
    // download branch is entered when nothing was moved and the cache holds no version that is
    // recent enough.
    if (!MoveFromLegacyPath(located) &&
        !Cache::IsCachedVersionUpToDate(located.cachePath, variant.requiredVersion)) {
        // The request that comes second is ended with code 402 instead of waiting for the first;
        // its caller can look the running one up with GetCurrentDownloadRequest.
        if (downloading_.contains(located.key)) {
            request->SetError(
                "Another request is already downloading the resource variant. Check if any request is "
                "downloading "
                "the variant before starting the download. ");
            request->SetStatusCode(AssetsRequestStatusCode::AlreadyDownloading);
            request->SetState(AssetRequestState::Idle);
            request->Finish(false);
            return;
        }
        Log::InfoFormat("Downloading resource \"{0}\"{1} from remote server...", located.resource.identifier,
                        Label(variant));
        const std::string url = DownloadUrl(variant);
        // From here on a second request for the variant is refused; the callback passed below
        // takes the entry off again, ahead of the load.
        downloading_[located.key] = request;
        AssetsResourcesLoader::DownloadResourceFromRemoteAndLoad(
            request, located.cachePath, url, variant.requiredVersion, configNode_->timeout,
            ForgetWhenEnded(located.key, request));
        return;
    }
    Log::InfoFormat("Loading resource \"{0}\"{1} from local cache...", located.resource.identifier,
                    Label(variant));
    AssetsResourcesLoader::LoadResourceFromFile(request, located.cachePath, Cache::CacheTargetDirectory);
}

// Temporary files are found by url and are not entered in downloading_, so CancelDownload and
// IsDownloadingResource do not cover them.
void AssetsService::DownloadTemporaryResource(const std::string& url, std::uint32_t resourceVersion,
                                              ProgressCallback progressChangedTo, ResultCallback succeeded,
                                              ResultCallback failed) {
    if (url.empty()) {
        Log::ErrorFormat("Invalid url `{0}`.", url);
        if (progressChangedTo) progressChangedTo(1);
        // There is no download to report, so failed gets a null request and must check for it
        // before use.
        if (failed) failed(nullptr);
        return;
    }
    bool upToDate = false;
    const auto cached = Cache::GetCachedFilePathForUrl(url, resourceVersion, upToDate);
    if (cached && upToDate) {
        // CleanCache judges temporary files by their last access, so a hit is marked as one before
        // it is reported.
        Cache::MarkAccessed(*cached);
        if (progressChangedTo) progressChangedTo(1);
        if (succeeded) succeeded(AssetFileDownloadRequest::Completed(url, *cached));
        return;
    }
    Log::InfoFormat("Downloading resource \"{0}\" from remote server...", url);
    auto download = std::make_shared<AssetFileDownloadRequest>(
        url, AssetsUtility::GetTemporaryCachePathForUrl(url).basePath, resourceVersion, configNode_->timeout);
    download->StartDownload(std::move(progressChangedTo), std::move(succeeded), std::move(failed));
}

bool AssetsService::IsTemporaryResourceUpToDate(const std::string& url, std::uint32_t resourceVersion) const {
    bool upToDate = false;
    // The returned path is not needed here; upToDate starts as false and stays so unless the cache
    // sets it.
    Cache::GetCachedFilePathForUrl(url, resourceVersion, upToDate);
    return upToDate;
}

void AssetsService::DeleteTemporaryResource(const std::string& url) {
    Cache::DeleteFile(AssetsUtility::GetTemporaryCachePathForUrl(url).basePath, true);
}

// Unlike GetCachedResourcePath this tells a missing file apart, with an empty optional. The
// version is not considered, so an outdated file still gives its path.
std::optional<std::string> AssetsService::GetCachedTemporaryResourcePath(const std::string& url) const {
    const auto entry = Cache::FindEntry(AssetsUtility::GetTemporaryCachePathForUrl(url).basePath);
    if (!entry) return std::nullopt;
    return FullPersistentPath(entry->dataPath);
}

std::shared_ptr<TextureRequest> AssetsService::LoadTemporaryTexture(const std::string& url,
                                                                    std::uint32_t resourceVersion,
                                                                    TextureCallback ended,
                                                                    TextureCallback progressUpdated) {
    // The callbacks are subscribed at creation, before the load starts, because a cached texture
    // is finished inside LoadTemporaryResource.
    auto request = TextureRequest::Create(std::move(ended), std::move(progressUpdated));
    LoadTemporaryResource(request, url, resourceVersion);
    return request;
}

std::shared_ptr<BundleRequest> AssetsService::LoadTemporaryBundle(const std::string& url,
                                                                  std::uint32_t resourceVersion,
                                                                  BundleCallback ended,
                                                                  BundleCallback progressUpdated) {
    // Loaded bundles are not searched as in LoadBundle, since a url gives no engine name to
    // compare.
    auto request = BundleRequest::Create(std::move(ended), std::move(progressUpdated));
    LoadTemporaryResource(request, url, resourceVersion);
    return request;
}

void AssetsService::LoadTemporaryResource(const std::shared_ptr<AssetRequest>& request,
                                          const std::string& url, std::uint32_t resourceVersion) {
    bool upToDate = false;
    const auto cached = Cache::GetCachedFilePathForUrl(url, resourceVersion, upToDate);
    if (cached && upToDate) {
        Log::InfoFormat("Will load resource '{0}' from local cache under path '{1}'.", url, *cached);
        Cache::MarkAccessed(*cached);
        AssetsResourcesLoader::LoadResourceFromFile(request, *cached, Cache::CacheTargetDirectory);
        return;
    }
    Log::InfoFormat("Will download resource '{0}' from remote server.", url);
    // No end callback is passed, as a temporary download has no entry in downloading_ to remove.
    AssetsResourcesLoader::DownloadResourceFromRemoteAndLoad(
        request, AssetsUtility::GetTemporaryCachePathForUrl(url).basePath, url, resourceVersion,
        configNode_->timeout);
}

}  // namespace Holmvane::Assets
