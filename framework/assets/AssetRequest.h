#pragma once
// What a caller holds while a texture or an asset bundle is downloaded and loaded. A request goes
// Idle -> Downloading -> Loading -> Idle, or Idle -> Loading -> Idle for a local file, and is done
// exactly once: Finished is raised once, when it becomes done, whatever ends it (a result, a
// failure, a cancel, and a cancelled download's failure arriving afterwards). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Event.h"
#include "framework/assets/AssetsRequestStatusCode.h"
#include "framework/assets/IAssetFileDownloadRequest.h"

namespace Tessel {
class AssetBundle;
class Texture2D;
}  // namespace Tessel

namespace Holmvane::Assets {

enum class AssetRequestState : std::int32_t { Idle = 0, Downloading = 1, Loading = 2 };

class IAssetRequest {
public:
    virtual ~IAssetRequest() = default;
    virtual AssetRequestState State() const = 0;
    virtual bool IsDone() const = 0;
    virtual bool IsSuccessful() const = 0;
    virtual const std::string& Error() const = 0;
    virtual void SetError(std::string error) = 0;
    virtual AssetsRequestStatusCode StatusCode() const = 0;
    virtual void SetStatusCode(AssetsRequestStatusCode code) = 0;
    virtual float Progress() const = 0;
    virtual void CancelDownload() = 0;
};

class AssetRequest : public IAssetRequest {
public:
    AssetRequestState State() const override { return state_; }
    void SetState(AssetRequestState state) { state_ = state; }
    bool IsDone() const override { return done_; }
    bool IsSuccessful() const override { return successful_; }
    const std::string& Error() const override { return error_; }
    void SetError(std::string error) override { error_ = std::move(error); }
    AssetsRequestStatusCode StatusCode() const override { return statusCode_; }
    void SetStatusCode(AssetsRequestStatusCode code) override { statusCode_ = code; }
    float Progress() const override { return progress_; }
    void SetProgress(float progress);

    // The download this request is waiting for, while it downloads.
    const std::shared_ptr<IAssetFileDownloadRequest>& FileDownloadRequest() const {
        return fileDownloadRequest_;
    }
    void SetFileDownloadRequest(std::shared_ptr<IAssetFileDownloadRequest> request) {
        fileDownloadRequest_ = std::move(request);
    }

    // Ends the request with its current error and status (an unsuccessful one without an error
    // text gets the unknown error). Does nothing once the request is done.
    void Finish(bool success);
    // While downloading: cancels the download and ends the request as closed by the client (499).
    // Otherwise logs a warning and changes nothing.
    void CancelDownload() override;

protected:
    virtual void OnProgressUpdated() {}
    virtual void OnFinished() {}

private:
    void MarkDone();

    AssetRequestState state_ = AssetRequestState::Idle;
    bool done_ = false;
    bool successful_ = false;
    std::string error_;
    AssetsRequestStatusCode statusCode_ = AssetsRequestStatusCode::Success;
    float progress_ = 0;
    std::shared_ptr<IAssetFileDownloadRequest> fileDownloadRequest_;
};

// A request that tells its subscribers of progress and of its end.
template <class Self>
class NotifyingAssetRequest : public AssetRequest {
public:
    using Callback = std::function<void(Self&)>;
    // A new request with `finished` and `progressUpdated` subscribed (either may be empty).
    static std::shared_ptr<Self> Create(Callback finished = {}, Callback progressUpdated = {}) {
        auto request = std::make_shared<Self>();
        if (finished) request->Finished.Subscribe(std::move(finished));
        if (progressUpdated) request->ProgressUpdated.Subscribe(std::move(progressUpdated));
        return request;
    }

    Tessel::Event<Self&> ProgressUpdated;
    Tessel::Event<Self&> Finished;

private:
    void OnProgressUpdated() override { ProgressUpdated.Raise(static_cast<Self&>(*this)); }
    void OnFinished() override { Finished.Raise(static_cast<Self&>(*this)); }
};

class BundleRequest final : public NotifyingAssetRequest<BundleRequest> {
public:
    const std::shared_ptr<Tessel::AssetBundle>& Bundle() const { return bundle_; }
    void SetBundle(std::shared_ptr<Tessel::AssetBundle> bundle) { bundle_ = std::move(bundle); }

private:
    std::shared_ptr<Tessel::AssetBundle> bundle_;
};

class TextureRequest final : public NotifyingAssetRequest<TextureRequest> {
public:
    const std::shared_ptr<Tessel::Texture2D>& LoadedTexture() const { return texture_; }
    void SetLoadedTexture(std::shared_ptr<Tessel::Texture2D> texture) { texture_ = std::move(texture); }

private:
    std::shared_ptr<Tessel::Texture2D> texture_;
};

}  // namespace Holmvane::Assets
