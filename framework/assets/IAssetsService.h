/*
 * Splits the service into pure virtual operations, which an implementation supplies, and small
 * non-virtual forms built on them. A form without a variant asks GetDefaultVariantIdentifier on
 * each call and passes the answer to the virtual form of the same name. The bundle checks, deletes
 * and downloads forward to their resource counterparts, so an implementation has one code path for
 * both. Temporary resources bypass variants: the caller gives the URL and, where it matters, the
 * version.
 */
#pragma once
// Versioned remote content: configured resources (the "CoreAssets" node, each with variants) and
// temporary resources addressed by URL, downloaded into the device cache and loaded as textures or
// asset bundles. Every operation and callback runs on the main thread. Operations that name a
// resource throw std::invalid_argument for an unknown resource or variant; the forms without a
// variant use the resource's variant among the default variants (GetVariant()).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/assets/AssetRequest.h"
#include "framework/assets/IAssetFileDownloadRequest.h"
#include "framework/core/Service.h"

namespace Holmvane::Assets {

// An override in a derived class hides the non-virtual forms of the same name. Call through
// IAssetsService, or add using-declarations in the derived class, to reach the short forms.
class IAssetsService : public IService {
public:
    using ProgressCallback = IAssetFileDownloadRequest::ProgressCallback;
    using ResultCallback = IAssetFileDownloadRequest::ResultCallback;
    using TextureCallback = std::function<void(TextureRequest&)>;
    using BundleCallback = std::function<void(BundleRequest&)>;

    // The short forms look up their variant anew on each call, so a variant added here can change
    // what later calls act on.
    virtual void AddDefaultVariant(std::string variantIdentifier) = 0;
    // Returns a reference, so take a copy if the list must stay the same across AddDefaultVariant.
    virtual const std::vector<std::string>& GetDefaultVariants() const = 0;
    // The identifier GetVariant() picks for the resource.
    virtual std::string GetDefaultVariantIdentifier(const std::string& resourceIdentifier) const = 0;

    virtual bool IsDownloadingResource(const std::string& resourceIdentifier,
                                       const std::string& variant) const = 0;
    virtual std::shared_ptr<IAssetRequest> GetCurrentDownloadRequest(const std::string& resourceIdentifier,
                                                                     const std::string& variant) const = 0;
    virtual void CancelDownload(const std::string& resourceIdentifier, const std::string& variant) = 0;
    virtual bool IsResourceUpToDate(const std::string& resourceIdentifier,
                                    const std::string& variant) const = 0;
    virtual void DeleteCachedResource(const std::string& resourceIdentifier, const std::string& variant) = 0;
    // `succeeded` and `failed` have the same type, so swapping them compiles. This form has no
    // default arguments; pass {} for a callback that is not wanted.
    virtual void DownloadResource(const std::string& resourceIdentifier, const std::string& variant,
                                  ProgressCallback progressChangedTo, ResultCallback succeeded,
                                  ResultCallback failed) = 0;
    // Full path of the variant's cache file, whether or not it exists.
    virtual std::string GetCachedResourcePath(const std::string& resourceIdentifier,
                                              const std::string& variant) const = 0;
    // Here the end callback comes before the progress callback, the reverse of the download
    // operations. Both have the same type, so the compiler does not catch a swap.
    virtual std::shared_ptr<TextureRequest> LoadTexture(const std::string& resourceIdentifier,
                                                        const std::string& variant, TextureCallback ended,
                                                        TextureCallback progressUpdated) = 0;
    virtual std::shared_ptr<BundleRequest> LoadBundle(const std::string& resourceIdentifier,
                                                      const std::string& variant, BundleCallback ended,
                                                      BundleCallback progressUpdated) = 0;

    // There is no configured entry to take a version from, so the caller states which one it
    // wants. All three callbacks must be passed, unlike in the temporary load operations below.
    virtual void DownloadTemporaryResource(const std::string& url, std::uint32_t resourceVersion,
                                           ProgressCallback progressChangedTo, ResultCallback succeeded,
                                           ResultCallback failed) = 0;
    virtual bool IsTemporaryResourceUpToDate(const std::string& url, std::uint32_t resourceVersion) const = 0;
    virtual void DeleteTemporaryResource(const std::string& url) = 0;
    // Full path of the URL's cached file; null when nothing is cached.
    virtual std::optional<std::string> GetCachedTemporaryResourcePath(const std::string& url) const = 0;
    // Default arguments of a virtual function come from the static type of the call, so an
    // override that declares different ones would behave differently depending on the pointer
    // used.
    virtual std::shared_ptr<TextureRequest> LoadTemporaryTexture(const std::string& url,
                                                                 std::uint32_t resourceVersion,
                                                                 TextureCallback ended = {},
                                                                 TextureCallback progressUpdated = {}) = 0;
    virtual std::shared_ptr<BundleRequest> LoadTemporaryBundle(const std::string& url,
                                                               std::uint32_t resourceVersion,
                                                               BundleCallback ended = {},
                                                               BundleCallback progressUpdated = {}) = 0;

    // The forms without a variant.
    bool IsDownloadingResource(const std::string& resourceIdentifier) const {
        return IsDownloadingResource(resourceIdentifier, GetDefaultVariantIdentifier(resourceIdentifier));
    }
    std::shared_ptr<IAssetRequest> GetCurrentDownloadRequest(const std::string& resourceIdentifier) const {
        return GetCurrentDownloadRequest(resourceIdentifier, GetDefaultVariantIdentifier(resourceIdentifier));
    }
    // Acts on the variant picked now, not on the one a download was started with. If a download
    // began while "sd" was picked and the pick has since become "hd", this asks to cancel "hd" and
    // leaves "sd" running. Keep the identifier and use the two-argument form when the pick may
    // change in between.
    void CancelDownload(const std::string& resourceIdentifier) {
        CancelDownload(resourceIdentifier, GetDefaultVariantIdentifier(resourceIdentifier));
    }
    bool IsResourceUpToDate(const std::string& resourceIdentifier) const {
        return IsResourceUpToDate(resourceIdentifier, GetDefaultVariantIdentifier(resourceIdentifier));
    }
    // Names a single variant; cached files of the resource's other variants need the two-argument
    // form.
    void DeleteCachedResource(const std::string& resourceIdentifier) {
        DeleteCachedResource(resourceIdentifier, GetDefaultVariantIdentifier(resourceIdentifier));
    }
    // The argument count and types separate this from the virtual form: a string does not convert
    // to a ProgressCallback, so a variant can only be given together with all three callbacks.
    void DownloadResource(const std::string& resourceIdentifier, ProgressCallback progressChangedTo = {},
                          ResultCallback succeeded = {}, ResultCallback failed = {}) {
        // An unknown resource throws while the variant is looked up, so the error reaches the
        // caller as an exception and none of the callbacks runs.
        DownloadResource(resourceIdentifier, GetDefaultVariantIdentifier(resourceIdentifier),
                         std::move(progressChangedTo), std::move(succeeded), std::move(failed));
    }
    // A returned path does not show that the file is there; ask IsResourceUpToDate for that. The
    // temporary counterpart differs, answering null when nothing is cached.
    std::string GetCachedResourcePath(const std::string& resourceIdentifier) const {
        return GetCachedResourcePath(resourceIdentifier, GetDefaultVariantIdentifier(resourceIdentifier));
    }
    // The variant form takes four arguments and has no defaults, so LoadTexture(id, "hd") does not
    // compile; it needs both callbacks, even if empty.
    std::shared_ptr<TextureRequest> LoadTexture(const std::string& resourceIdentifier,
                                                TextureCallback ended = {},
                                                TextureCallback progressUpdated = {}) {
        return LoadTexture(resourceIdentifier, GetDefaultVariantIdentifier(resourceIdentifier),
                           std::move(ended), std::move(progressUpdated));
    }
    std::shared_ptr<BundleRequest> LoadBundle(const std::string& resourceIdentifier,
                                              BundleCallback ended = {},
                                              BundleCallback progressUpdated = {}) {
        // The callbacks are taken by value and moved on, so their captured state is not copied
        // again on the way to the virtual form.
        return LoadBundle(resourceIdentifier, GetDefaultVariantIdentifier(resourceIdentifier),
                          std::move(ended), std::move(progressUpdated));
    }
    // Bundles are resources: the same checks, deletes and downloads.
    bool IsBundleUpToDate(const std::string& resourceIdentifier) const {
        // Takes two steps: the short resource form picks the variant, then calls the virtual
        // check. A change to the picking therefore reaches bundles as well.
        return IsResourceUpToDate(resourceIdentifier);
    }
    bool IsBundleUpToDate(const std::string& resourceIdentifier, const std::string& variant) const {
        return IsResourceUpToDate(resourceIdentifier, variant);
    }
    // Since bundles and resources share identifiers and cache files, deleting a bundle is the same
    // as deleting the resource of that name.
    void DeleteCachedBundle(const std::string& resourceIdentifier) {
        DeleteCachedResource(resourceIdentifier);
    }
    void DeleteCachedBundle(const std::string& resourceIdentifier, const std::string& variant) {
        DeleteCachedResource(resourceIdentifier, variant);
    }
    void DownloadBundle(const std::string& resourceIdentifier, ProgressCallback progressChangedTo = {},
                        ResultCallback succeeded = {}, ResultCallback failed = {}) {
        // Goes through the short resource form, so the variant is picked there and not here.
        DownloadResource(resourceIdentifier, std::move(progressChangedTo), std::move(succeeded),
                         std::move(failed));
    }
    // No default arguments here, as in the virtual form it forwards to: a call with a variant
    // spells out all three callbacks.
    void DownloadBundle(const std::string& resourceIdentifier, const std::string& variant,
                        ProgressCallback progressChangedTo, ResultCallback succeeded, ResultCallback failed) {
        DownloadResource(resourceIdentifier, variant, std::move(progressChangedTo), std::move(succeeded),
                         std::move(failed));
    }
};

}  // namespace Holmvane::Assets
