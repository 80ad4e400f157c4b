/*
 * Drives one download into the cache and turns its outcome into a status, an error text and one
 * callback. StartDownload subscribes to the underlying download, whose events lead to OnSucceeded
 * or OnFailed; both settle path, status and error first and then call End, which marks the request
 * done and notifies the caller. A request runs at most once, and the Completed and Refused
 * factories create requests that are already over.
 */
#include "framework/assets/AssetFileDownloadRequest.h"

#include "framework/assets/AssetsUtility.h"
#include "framework/assets/Cache.h"
#include "framework/logger/Log.h"

namespace Holmvane::Assets {

AssetFileDownloadRequest::AssetFileDownloadRequest(std::string url, std::string relativeSavePath,
                                                   std::uint32_t version, int timeoutMilliseconds)
    : url_(std::move(url)), relativeSavePath_(std::move(relativeSavePath)), version_(version) {
    // Uses the members because the parameters have been moved from by now. The partial extension
    // keeps unfinished data apart from the entry's current file until the commit.
    fileDownloadRequest_ = std::make_shared<Web::FileDownloadRequest>(
        url_, relativeSavePath_ + std::string(Cache::PartialExtension), Cache::CacheTargetDirectory,
        timeoutMilliseconds);
    fileDownloadRequest_->SetDispatchEventsInMainThread(true);
    fileDownloadRequest_->SetOverwriteIfExists(true);
}

std::shared_ptr<AssetFileDownloadRequest> AssetFileDownloadRequest::Completed(std::string url,
                                                                              std::string relativePath) {
    // Version and timeout are 0 because the download created along with the request is never
    // started.
    auto request = std::make_shared<AssetFileDownloadRequest>(std::move(url), std::move(relativePath), 0, 0);
    request->downloadStarted_ = request->done_ = request->successful_ = true;
    return request;
}

std::shared_ptr<AssetFileDownloadRequest> AssetFileDownloadRequest::Refused(
    std::string url, std::string relativePath, AssetsRequestStatusCode statusCode) {
    auto request = std::make_shared<AssetFileDownloadRequest>(std::move(url), std::move(relativePath), 0, 0);
    // Successful stays false, so callers that check only the flags see a finished, failed request.
    request->downloadStarted_ = request->done_ = true;
    request->statusCode_ = statusCode;
    request->error_ = std::string(GetMessage(statusCode));
    return request;
}

std::string AssetFileDownloadRequest::DestinationPath() const {
    return Utility::FileUtility::GetPath(relativeSavePath_, Cache::CacheTargetDirectory).string();
}

void AssetFileDownloadRequest::StartDownload(ProgressCallback downloadProgressChangedTo,
                                             ResultCallback downloadSucceeded,
                                             ResultCallback downloadFailed) {
    // Tested before the started flag because finished requests have both set, and this message is
    // the more exact one.
    if (done_) {
        Log::Error("The download process has already been finalized.");
        return;
    }
    if (downloadStarted_) {
        Log::Error("The download process has already been started");
        return;
    }
    downloadStarted_ = true;
    successCallback_ = std::move(downloadSucceeded);
    failureCallback_ = std::move(downloadFailed);
    Web::FileDownloadRequest& download = *fileDownloadRequest_;
    if (downloadProgressChangedTo)
        download.DownloadProgressChangedTo.Subscribe(std::move(downloadProgressChangedTo));
    // The download holds this request until its events have run.
    download.Succeded.Subscribe([self = shared_from_this()] { self->OnSucceeded(); });
    download.Failed.Subscribe([self = shared_from_this()] { self->OnFailed(); });
    // Comes after the subscriptions so that an end reported at once is not missed.
    download.StartDownload();
}

// Changes no state here; the request is finished only when the download reports its end.
void AssetFileDownloadRequest::CancelDownload() {
    fileDownloadRequest_->CancelDownload();
}

void AssetFileDownloadRequest::OnSucceeded() {
    const std::string basePath = relativeSavePath_;
    const std::optional<std::string> contentType = fileDownloadRequest_->ContentType();
    // The extension is derived from the Content-Type the server sent, not from the URL.
    const AssetMetadata metadata{
        version_, contentType,
        std::string(AssetsUtility::GetExtensionForContentType(
            contentType ? std::optional<std::string_view>(*contentType) : std::nullopt))};
    // Moves the partial file into place and records the metadata. If that fails, the entry is
    // deleted, so that no data stays behind without a matching meta file, and the finished
    // transfer is reported as a failure.
    if (!Cache::CommitDownload(basePath + std::string(Cache::PartialExtension), basePath, metadata)) {
        Log::ErrorFormat(
            "Could not create meta file for asset '{0}' in version '{1}'. The file might be corrupted.",
            basePath, version_);
        Cache::DeleteFile(basePath, true);
        error_ = std::string(GetMessage(AssetsRequestStatusCode::ResourceSaveFailed));
        statusCode_ = AssetsRequestStatusCode::ResourceSaveFailed;
        End(false);
        return;
    }
    // From here on the path names the data file: a base path "a/b" with the extension ".png"
    // becomes "a/b.png", and DestinationPath() follows.
    relativeSavePath_ = basePath + metadata.fileExtension;
    statusCode_ = AnalyzeFileDownloaderStatusCode(fileDownloadRequest_->StatusCode());
    End(true);
}

void AssetFileDownloadRequest::OnFailed() {
    Cache::DeleteFile(relativeSavePath_, true);
    error_ = fileDownloadRequest_->Error();
    statusCode_ = AnalyzeFileDownloaderStatusCode(fileDownloadRequest_->StatusCode());
    // A transfer can fail after a good status has arrived, for instance when the body breaks off.
    // A failed request must not report Success, so that case becomes UnknownError.
    if (statusCode_ == AssetsRequestStatusCode::Success) statusCode_ = AssetsRequestStatusCode::UnknownError;
    End(false);
}

void AssetFileDownloadRequest::End(bool success) {
    done_ = true;
    successful_ = success;
    // The callback is moved out and both members are cleared before the call, which releases what
    // the callbacks captured and keeps either from running twice. The shared pointer passed along
    // keeps this request alive during the call.
    auto callback = std::move(success ? successCallback_ : failureCallback_);
    successCallback_ = failureCallback_ = nullptr;
    if (callback) callback(shared_from_this());
}

}  // namespace Holmvane::Assets
