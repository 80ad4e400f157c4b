/*
 * Writes bundle files and loads them back a step per frame. LoadFromFileAsync queues a request
 * with the loader; on each frame the loader's Update calls Advance, which reads the header on the
 * first call and one asset on each later one. The last asset leads to Complete, which offers the
 * bundle to the loader's list, while bad data leads to Fail and a request that is done without a
 * bundle. Once done, a request leaves the queue at the end of Update.
 */
#include "engine/assets/AssetBundle.h"

#include <algorithm>
#include <system_error>

#include "engine/DebugLog.h"

namespace Tessel {
namespace {

constexpr std::string_view kMagic = "TSBUNDLE";
constexpr std::uint32_t kFormatVersion = 1;
// Longest name accepted when reading; a larger length is refused before memory is set aside for
// it.
constexpr std::uint32_t kMaxNameLength = 4096;

template <class T>
bool ReadNumber(std::istream& in, T& value) {
    unsigned char bytes[sizeof(T)];
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof(T))) return false;
    value = 0;
    // Starts at the last byte, the highest, so the result does not depend on the machine's byte
    // order: 2a 01 00 00 gives 0x12a = 298.
    for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<T>(value << 8 | bytes[i]);
    return true;
}

template <class T>
void WriteNumber(std::ostream& out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

void WriteText(std::ostream& out, std::string_view text) {
    WriteNumber(out, static_cast<std::uint32_t>(text.size()));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : assets_) names.push_back(name);
    return names;
}

const std::string* AssetBundle::LoadAsset(std::string_view assetName) const {
    auto found = assets_.find(assetName);
    return found == assets_.end() ? nullptr : &found->second;
}

void AssetBundle::Unload(bool /*unloadAllLoadedObjects*/) {
    // Unregister may drop the last reference and destroy this bundle, so nothing here may touch a
    // member after it.
    if (Engine::Current()) AssetBundleLoader::Get().Unregister(*this);
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::filesystem::path& path) {
    auto request = std::make_shared<AssetBundleCreateRequest>(path);
    // The queue shares ownership, so the load goes on even if the caller lets go of the request.
    AssetBundleLoader::Get().Start(request);
    return request;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    if (!Engine::Current()) return {};
    return AssetBundleLoader::Get().Loaded();
}

bool AssetBundle::Write(const std::filesystem::path& path, std::string_view bundleName,
                        const std::vector<std::pair<std::string, std::string>>& assets) {
    std::error_code error;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(kMagic.data(), kMagic.size());
    WriteNumber(out, kFormatVersion);
    WriteText(out, bundleName);
    WriteNumber(out, static_cast<std::uint32_t>(assets.size()));
    for (const auto& [name, bytes] : assets) {
        WriteText(out, name);
        WriteNumber(out, static_cast<std::uint64_t>(bytes.size()));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Closing flushes what is still buffered, so a failed last write also counts in the result.
    out.close();
    return static_cast<bool>(out);
}

void AssetBundleCreateRequest::Cancel() {
    if (done_) return;
    loading_.reset();
    in_.close();
    done_ = true;
    progress_ = 1;
}

void AssetBundleCreateRequest::Fail(const std::string& problem) {
    Debug::LogError("Asset bundle '" + path_.string() + "' cannot be loaded: " + problem);
    Cancel();
}

void AssetBundleCreateRequest::Advance() {
    if (done_) return;
    auto readText = [this](std::string& text) {
        std::uint32_t length = 0;
        if (!ReadNumber(in_, length) || length > kMaxNameLength) return false;
        text.resize(length);
        return static_cast<bool>(in_.read(text.data(), length));
    };
    if (!headerRead_) {
        std::error_code error;
        fileSize_ = std::filesystem::file_size(path_, error);
        in_.open(path_, std::ios::binary);
        if (error || !in_) return Fail("the file cannot be read");
        std::string magic(kMagic.size(), '\0'), name;
        std::uint32_t version = 0;
        if (!in_.read(magic.data(), static_cast<std::streamsize>(magic.size())) || magic != kMagic)
            return Fail("it is not an asset bundle (no \"TSBUNDLE\" header)");
        if (!ReadNumber(in_, version) || version != kFormatVersion)
            return Fail("format version " + std::to_string(version) + " is not 1");
        if (!readText(name) || !ReadNumber(in_, assetCount_)) return Fail("the header is truncated");
        loading_ = std::make_shared<AssetBundle>(std::move(name));
        headerRead_ = true;
        if (assetCount_ > 0) return;  // the assets follow, one a frame
    } else {
        std::string name;
        std::uint64_t size = 0;
        if (!readText(name) || !ReadNumber(in_, size))
            return Fail("asset " + std::to_string(assetsRead_) + " is truncated");
        const auto offset = static_cast<std::uint64_t>(in_.tellg());
        // Checked before the string is allocated. Subtracting the offset instead of adding it to
        // size keeps a huge size from wrapping round and passing.
        if (size > fileSize_ - offset)
            return Fail("asset '" + name + "' claims " + std::to_string(size) +
                        " bytes, more than the file holds");
        std::string bytes(size, '\0');
        if (!in_.read(bytes.data(), static_cast<std::streamsize>(size)))
            return Fail("asset '" + name + "' is truncated");
        // A name that occurs twice keeps its later bytes, and both count as read.
        loading_->assets_.insert_or_assign(std::move(name), std::move(bytes));
        // The extra 1 keeps progress below 1 until Complete: three assets give 0.25, 0.5 and 0.75.
        progress_ = static_cast<float>(++assetsRead_) / static_cast<float>(assetCount_ + 1);
        if (assetsRead_ < assetCount_) return;
    }
    Complete();
}

void AssetBundleCreateRequest::Complete() {
    in_.close();
    // Names are compared only here, so of two requests loading the same name the first to complete
    // wins. On refusal loading_ still holds the bundle, whose name the message needs.
    if (AssetBundleLoader::Get().Register(loading_))
        bundle_ = std::move(loading_);
    else
        Debug::LogError("Asset bundle '" + path_.string() + "' cannot be loaded: a bundle named '" +
                        loading_->name() + "' is already loaded");
    loading_.reset();
    progress_ = 1;
    done_ = true;
}

AssetBundleLoader& AssetBundleLoader::Get() {
    Engine& engine = *Engine::Current();
    if (auto* system = engine.GetSystem<AssetBundleLoader>()) return *system;
    return engine.AddSystem<AssetBundleLoader>();
}

void AssetBundleLoader::Update() {
    // Loads started during this walk begin next frame.
    const auto pending = pending_;
    // Walks the copy because Start appends to pending_, which could invalidate the iterators.
    for (const auto& request : pending) request->Advance();
    std::erase_if(pending_, [](const auto& request) { return request->isDone(); });
}

bool AssetBundleLoader::Register(const std::shared_ptr<AssetBundle>& bundle) {
    if (std::ranges::any_of(loaded_, [&](const auto& loaded) { return loaded->name() == bundle->name(); }))
        return false;
    loaded_.push_back(bundle);
    return true;
}

void AssetBundleLoader::Unregister(const AssetBundle& bundle) {
    // Compares addresses, not names, so a bundle that was never listed cannot take a namesake off
    // the list.
    std::erase_if(loaded_, [&](const auto& loaded) { return loaded.get() == &bundle; });
}

}  // namespace Tessel
