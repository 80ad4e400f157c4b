#pragma once
// Downloads and loads the files behind asset requests. Main thread only; needs a running engine and,
// for bundles, an initialised ScriptletHost (bundles load over several frames on its routines).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "framework/assets/AssetRequest.h"
#include "framework/core/FileUtility.h"

namespace Tessel {
class Texture2D;
}

namespace Holmvane::Assets {

class AssetsResourcesLoader {
public:
    using TargetDirectory = Utility::TargetDirectory;

    static void DownloadFromRemote(const std::shared_ptr<IAssetFileDownloadRequest>& request,
                                   IAssetFileDownloadRequest::ProgressCallback downloadProgressChangedTo = {},
                                   IAssetFileDownloadRequest::ResultCallback downloadSucceeded = {},
                                   IAssetFileDownloadRequest::ResultCallback downloadFailed = {});

    // Downloads `url` into the cache entry `relativeSavePath`, then loads the request from it.
    // `downloadEnded` runs when the download has ended either way, before the load (the assets
    // service clears the variant's running download with it).
    static void DownloadResourceFromRemoteAndLoad(const std::shared_ptr<AssetRequest>& request,
                                                  const std::string& relativeSavePath, const std::string& url,
                                                  std::uint32_t version, int timeoutMilliseconds,
                                                  std::function<void()> downloadEnded = {});

    // Loads a bundle or texture request from the file `relativePath` in `targetDirectory`; for a
    // cache entry the path may be its base path. Any other request type is reported through the
    // exception policy.
    static void LoadResourceFromFile(const std::shared_ptr<AssetRequest>& request,
                                     const std::string& relativePath, TargetDirectory targetDirectory);
    static void LoadBundleFromFile(const std::shared_ptr<BundleRequest>& request,
                                   const std::string& relativePath, TargetDirectory targetDirectory);
    static void LoadTexture(const std::shared_ptr<TextureRequest>& request, const std::string& relativePath,
                            TargetDirectory targetDirectory);
    // Decodes a PNG or JPEG file; null when it cannot be read or decoded.
    static std::shared_ptr<Tessel::Texture2D> LoadTexture(const std::filesystem::path& texturePath);
};

}  // namespace Holmvane::Assets
