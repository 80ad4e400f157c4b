#pragma once
// Asset bundles: named packs of named assets (raw bytes), read from one file. The file is
//   "TSBUNDLE", format version (u32 = 1), bundle name (u32 length + UTF-8), asset count (u32),
//   then per asset: name (u32 length + UTF-8), size (u64), bytes
// with every number little-endian (tools/MakeBundle.cpp writes it). A bundle is loaded over
// several frames, one asset a frame, by the running engine's AssetBundleLoader; while it is loaded
// it is listed by GetAllLoadedAssetBundles and a second bundle with the same name does not load.
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"

namespace Tessel {

class AssetBundle {
public:
    explicit AssetBundle(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(std::string_view assetName) const { return assets_.contains(assetName); }
    // The asset's bytes; null when the bundle has no such asset.
    const std::string* LoadAsset(std::string_view assetName) const;

    // Takes the bundle off the loaded list (its name can load again). The assets already taken
    // from it stay valid either way; `unloadAllLoadedObjects` is kept for callers' intent.
    void Unload(bool unloadAllLoadedObjects);

    // Starts loading the bundle file at `path` (needs a running engine). The request is done after
    // one frame per asset, or at the next frame when the file is missing or malformed (error logged
    // naming the file and what is wrong); its assetBundle() is then null.
    static std::shared_ptr<class AssetBundleCreateRequest> LoadFromFileAsync(
        const std::filesystem::path& path);
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();

    // Writes a bundle file, creating its folder; false when the file cannot be written.
    static bool Write(const std::filesystem::path& path, std::string_view bundleName,
                      const std::vector<std::pair<std::string, std::string>>& assets);

private:
    friend class AssetBundleCreateRequest;
    std::string name_;
    std::map<std::string, std::string, std::less<>> assets_;
};

// A bundle being loaded.
class AssetBundleCreateRequest {
public:
    bool isDone() const { return done_; }
    float progress() const { return progress_; }  // 0 to 1; 1 once done
    // The loaded bundle once done; null when it did not load.
    const std::shared_ptr<AssetBundle>& assetBundle() const { return bundle_; }
    // Stops loading: the request is done at once without a bundle.
    void Cancel();

    explicit AssetBundleCreateRequest(std::filesystem::path path) : path_(std::move(path)) {}
    // One frame's work (AssetBundleLoader).
    void Advance();

private:
    void Fail(const std::string& problem);
    void Complete();

    std::filesystem::path path_;
    std::ifstream in_;
    std::uintmax_t fileSize_ = 0;
    bool headerRead_ = false;
    std::uint32_t assetCount_ = 0, assetsRead_ = 0;
    std::shared_ptr<AssetBundle> loading_;
    std::shared_ptr<AssetBundle> bundle_;
    float progress_ = 0;
    bool done_ = false;
};

// The running engine's bundle loading and list of loaded bundles; advances every pending load once
// a frame in Update.
class AssetBundleLoader final : public EngineSystem {
public:
    static AssetBundleLoader& Get();  // added on first use

    void Update() override;
    void Start(std::shared_ptr<AssetBundleCreateRequest> request) { pending_.push_back(std::move(request)); }
    // False when a bundle with this name is already loaded.
    bool Register(const std::shared_ptr<AssetBundle>& bundle);
    void Unregister(const AssetBundle& bundle);
    const std::vector<std::shared_ptr<AssetBundle>>& Loaded() const { return loaded_; }

private:
    std::vector<std::shared_ptr<AssetBundleCreateRequest>> pending_;
    std::vector<std::shared_ptr<AssetBundle>> loaded_;
};

}  // namespace Tessel
