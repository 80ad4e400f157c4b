/*
 * Carries an asset request to its end, either through Finish or by cancelling its download. Both
 * ways set the result first and then go through MarkDone, which runs the hooks, so a request ends
 * only once.
 */
#include "framework/assets/AssetRequest.h"

#include "framework/logger/Log.h"

namespace Holmvane::Assets {

void AssetRequest::SetProgress(float progress) {
    progress_ = progress;
    OnProgressUpdated();
}

void AssetRequest::Finish(bool success) {
    if (done_) return;
    successful_ = success;
    if (success) {
        Log::Info("Asset request has been completed.");
    } else if (error_.empty()) {
        // Without an error text any status set earlier is replaced too, so the two always agree.
        error_ = "Unknown texture request error.";
        statusCode_ = AssetsRequestStatusCode::UnknownError;
        Log::Error("Asset request finished with an unknown error.");
    } else {
        if (statusCode_ == AssetsRequestStatusCode::Success)
            statusCode_ = AssetsRequestStatusCode::UnknownError;
        Log::ErrorFormat("Asset request finished with an error: \"{0}\".", error_);
    }
    MarkDone();
}

void AssetRequest::CancelDownload() {
    if (state_ != AssetRequestState::Downloading || done_) {
        Log::Warning("Cannot cancel request which is currently not downloading file.");
        return;
    }
    if (fileDownloadRequest_) fileDownloadRequest_->CancelDownload();
    // Without this check the end would be handled twice and the result already reported would be
    // overwritten.
    if (done_) return;  // the download reported its end at once
    successful_ = false;
    error_ = std::string(GetMessage(AssetsRequestStatusCode::ClientClosedRequest));
    statusCode_ = AssetsRequestStatusCode::ClientClosedRequest;
    MarkDone();
}

void AssetRequest::MarkDone() {
    // Progress goes to 1 while done_ is still false, so OnProgressUpdated runs before the request
    // counts as finished, and OnFinished sees the final state.
    SetProgress(1);
    done_ = true;
    state_ = AssetRequestState::Idle;
    fileDownloadRequest_.reset();
    OnFinished();
}

}  // namespace Holmvane::Assets
