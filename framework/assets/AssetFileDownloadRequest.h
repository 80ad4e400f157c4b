#pragma once
// A download into a cache entry: the file arrives under a temporary name beside the entry, and on
// success replaces the entry's data file (given the extension of its Content-Type) before the meta
// file with the version, the Content-Type and the extension is written. A failed download removes
// the entry and what it had written. Main thread only; its callbacks run on the main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "framework/assets/FileDownloadRequest.h"
#include "framework/assets/IAssetFileDownloadRequest.h"

namespace Holmvane::Assets {

class AssetFileDownloadRequest final : public IAssetFileDownloadRequest,
                                       public std::enable_shared_from_this<AssetFileDownloadRequest> {
public:
    // `relativeSavePath`: the entry's base path in the persistent data folder.
    AssetFileDownloadRequest(std::string url, std::string relativeSavePath, std::uint32_t version,
                             int timeoutMilliseconds);
    // A request that is already done and successful, for a file found in the cache.
    static std::shared_ptr<AssetFileDownloadRequest> Completed(std::string url, std::string relativePath);
    // A request that ended without starting (status 402, already downloading).
    static std::shared_ptr<AssetFileDownloadRequest> Refused(std::string url, std::string relativePath,
                                                             AssetsRequestStatusCode statusCode);

    bool IsDone() const override { return done_; }
    bool IsSuccessful() const override { return successful_; }
    AssetsRequestStatusCode StatusCode() const override { return statusCode_; }
    void SetStatusCode(AssetsRequestStatusCode code) override { statusCode_ = code; }
    const std::string& Error() const override { return error_; }
    std::string DestinationPath() const override;
    const std::string& FileUrl() const override { return url_; }
    // The entry's path: its base path, and after a successful download the data file's path.
    const std::string& RelativeSavePath() const { return relativeSavePath_; }

    void StartDownload(ProgressCallback downloadProgressChangedTo, ResultCallback downloadSucceeded,
                       ResultCallback downloadFailed) override;
    void StartDownload() override { StartDownload({}, {}, {}); }
    void CancelDownload() override;

private:
    void OnSucceeded();
    void OnFailed();
    void End(bool success);

    std::string url_;
    std::string relativeSavePath_;
    std::uint32_t version_ = 0;
    std::shared_ptr<Web::FileDownloadRequest> fileDownloadRequest_;
    bool downloadStarted_ = false;
    bool done_ = false;
    bool successful_ = false;
    AssetsRequestStatusCode statusCode_ = AssetsRequestStatusCode::Success;
    std::string error_;
    ResultCallback successCallback_;
    ResultCallback failureCallback_;
};

}  // namespace Holmvane::Assets
