#pragma once
// The framework's assets service (registered under IAssetsService). Initialising it reads the
// "CoreAssets" node and cleans the cache once: files under "AssetBundles" that belong to no
// configured variant, files under "Temp" unused for longer than the retention, and downloads a
// previous run left half-written. A variant downloads through one request at a time; a second
// load or download of it meanwhile is refused. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Lifetime.h"
#include "framework/assets/AssetsConfigNode.h"
#include "framework/assets/IAssetsService.h"

namespace Holmvane::Assets {

class AssetsService final : public IAssetsService {
public:
    static ServiceDependencies Dependencies();

    Tessel::Task<bool> Initialize() override;
    void Deinitialize() override;

    using IAssetsService::CancelDownload;
    using IAssetsService::DeleteCachedResource;
    using IAssetsService::DownloadResource;
    using IAssetsService::GetCachedResourcePath;
    using IAssetsService::GetCurrentDownloadRequest;
    using IAssetsService::IsDownloadingResource;
    using IAssetsService::IsResourceUpToDate;
    using IAssetsService::LoadBundle;
    using IAssetsService::LoadTexture;

    void AddDefaultVariant(std::string variantIdentifier) override;
    const std::vector<std::string>& GetDefaultVariants() const override { return defaultVariants_; }
    std::string GetDefaultVariantIdentifier(const std::string& resourceIdentifier) const override;

    bool IsDownloadingResource(const std::string& resourceIdentifier,
                               const std::string& variant) const override;
    std::shared_ptr<IAssetRequest> GetCurrentDownloadRequest(const std::string& resourceIdentifier,
                                                             const std::string& variant) const override;
    void CancelDownload(const std::string& resourceIdentifier, const std::string& variant) override;
    bool IsResourceUpToDate(const std::string& resourceIdentifier, const std::string& variant) const override;
    void DeleteCachedResource(const std::string& resourceIdentifier, const std::string& variant) override;
    void DownloadResource(const std::string& resourceIdentifier, const std::string& variant,
                          ProgressCallback progressChangedTo, ResultCallback succeeded,
                          ResultCallback failed) override;
    std::string GetCachedResourcePath(const std::string& resourceIdentifier,
                                      const std::string& variant) const override;
    std::shared_ptr<TextureRequest> LoadTexture(const std::string& resourceIdentifier,
                                                const std::string& variant, TextureCallback ended,
                                                TextureCallback progressUpdated) override;
    std::shared_ptr<BundleRequest> LoadBundle(const std::string& resourceIdentifier,
                                              const std::string& variant, BundleCallback ended,
                                              BundleCallback progressUpdated) override;

    void DownloadTemporaryResource(const std::string& url, std::uint32_t resourceVersion,
                                   ProgressCallback progressChangedTo, ResultCallback succeeded,
                                   ResultCallback failed) override;
    bool IsTemporaryResourceUpToDate(const std::string& url, std::uint32_t resourceVersion) const override;
    void DeleteTemporaryResource(const std::string& url) override;
    std::optional<std::string> GetCachedTemporaryResourcePath(const std::string& url) const override;
    std::shared_ptr<TextureRequest> LoadTemporaryTexture(const std::string& url,
                                                         std::uint32_t resourceVersion, TextureCallback ended,
                                                         TextureCallback progressUpdated) override;
    std::shared_ptr<BundleRequest> LoadTemporaryBundle(const std::string& url, std::uint32_t resourceVersion,
                                                       BundleCallback ended,
                                                       BundleCallback progressUpdated) override;

    // The node in use; null before Initialize and after Deinitialize.
    const AssetsConfigNode* ConfigNode() const { return configNode_.get(); }

private:
    struct Located {
        const AssetsResource& resource;
        const AssetsResourceVariant& variant;
        std::string key;        // resource + "/" + variant, the running downloads' key
        std::string cachePath;  // the variant's cache base path
    };
    Located Locate(const std::string& resourceIdentifier, const std::string& variant) const;
    std::string DownloadUrl(const AssetsResourceVariant& variant) const;
    bool IsStreamingAssetsCopyUpToDate(const AssetsResourceVariant& variant) const;
    // Moves an up-to-date file from the variant's old cache path; true when one was moved.
    bool MoveFromLegacyPath(const Located& located) const;
    void LoadResource(const std::shared_ptr<AssetRequest>& request, const Located& located);
    void LoadTemporaryResource(const std::shared_ptr<AssetRequest>& request, const std::string& url,
                               std::uint32_t resourceVersion);
    void CleanCache() const;

    std::shared_ptr<AssetsConfigNode> configNode_;
    std::vector<std::string> defaultVariants_;
    // Takes the request off the running downloads, if it is still the variant's.
    std::function<void()> ForgetWhenEnded(std::string key, std::shared_ptr<AssetRequest> request);

    std::map<std::string, std::shared_ptr<AssetRequest>> downloading_;  // by Located::key
    Tessel::Lifetime lifetime_;
};

}  // namespace Holmvane::Assets
