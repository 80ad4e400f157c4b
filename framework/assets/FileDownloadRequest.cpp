/*
 * Runs one HTTP transfer into a file and turns its outcome into a status, an error text and
 * events. StartDownload checks the destination, starts the transfer and attaches a continuation
 * that ends in Succeed or FailRequest. Those two compete for `ended_`, so whichever comes first
 * decides the outcome and later attempts return without effect. Results are stored before the
 * events go through Raise, which runs them in place or queues them for the main thread. A registry
 * tied to the engine abandons requests that are still alive when the engine goes.
 */
#include "framework/assets/FileDownloadRequest.h"

#include <system_error>
#include <vector>

#include "engine/Engine.h"

#include "engine/web/WebClient.h"
#include "framework/core/ThreadUtility.h"
#include "framework/logger/Log.h"

namespace Holmvane::Web {

struct FileDownloadRequest::Transfer {
    Tessel::WebTransfer handle;
};

namespace {

// The running engine's downloads in flight. A download whose engine goes before its answer came
// never ends (the HTTP client drops what is pending); when the engine goes, such downloads let go of
// their transfer and their subscribers, which would otherwise keep one another alive.
class RunningDownloads final : public Tessel::EngineSystem {
public:
    // Created on first use and owned by the engine from then on, so it needs a current engine and
    // its destructor runs with that engine's systems.
    static RunningDownloads& Get() {
        Tessel::Engine& engine = *Tessel::Engine::Current();
        if (auto* system = engine.GetSystem<RunningDownloads>()) return *system;
        return engine.AddSystem<RunningDownloads>();
    }
    ~RunningDownloads() override {
        // The locked pointer keeps the request alive through Abandon, which drops the transfer and
        // handlers that may hold the other references to it.
        for (const auto& weak : downloads_)
            if (auto download = weak.lock()) download->Abandon();
    }
    void Add(std::weak_ptr<FileDownloadRequest> download) {
        // Finished requests are not removed when they end. Dropping expired entries here keeps the
        // list to requests that still exist, plus the new one.
        std::erase_if(downloads_, [](const auto& weak) { return weak.expired(); });
        downloads_.push_back(std::move(download));
    }

private:
    std::vector<std::weak_ptr<FileDownloadRequest>> downloads_;
};

}  // namespace

// A time-out of 0 or below selects the default: 1500 stays 1500, while -1 becomes 60000.
FileDownloadRequest::FileDownloadRequest(std::string fileUrl, const std::filesystem::path& path,
                                         Utility::TargetDirectory directory, int timeoutMilliseconds)
    : fileUrl_(std::move(fileUrl)),
      destinationPath_(Utility::FileUtility::GetPath(path, directory)),
      timeoutMilliseconds_(timeoutMilliseconds > 0 ? timeoutMilliseconds : kDefaultTimeoutMilliseconds) {}

FileDownloadRequest::~FileDownloadRequest() = default;

std::string FileDownloadRequest::Error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

std::optional<std::string> FileDownloadRequest::ContentType() const {
    std::lock_guard lock(mutex_);
    return contentType_;
}

void FileDownloadRequest::StartDownload() {
    if (started_) return;
    // Set before the checks, so a refused start also uses up the request: a second call returns
    // without raising anything.
    started_ = true;
    std::error_code error;
    // The overload taking an error code does not throw; a path that cannot be examined counts as
    // not existing and the start goes on.
    if (!overwriteIfExists_ && std::filesystem::exists(destinationPath_, error))
        return FailRequest("Destination target file (" + destinationPath_.string() +
                               ") exists. Set OverwriteIfExists to true, if you "
                               "want to enable file overwrites.",
                           FileDownloaderStatusCode::FileAlreadyExist);
    // An empty path is how GetPath's refusal shows here. It must be caught before the parent
    // folder is created and the path handed to the transfer.
    if (destinationPath_.empty())
        return FailRequest("The destination of '" + fileUrl_ + "' leaves its folder.",
                           FileDownloaderStatusCode::FileSaveFailed);
    std::filesystem::create_directories(destinationPath_.parent_path(), error);

    // Dividing by 1000.0 keeps fractions: 1500 ms gives 1.5 s. The same limit applies to
    // connecting and to silence during the transfer, not to the total duration.
    const double timeoutSeconds = timeoutMilliseconds_ / 1000.0;
    Tessel::WebRequest request;
    request.url = fileUrl_;
    request.connectTimeoutSeconds = timeoutSeconds;
    request.inactivityTimeoutSeconds = timeoutSeconds;
    request.maxBodyBytes = 0;  // a download is as large as the file
    request.downloadPath = destinationPath_;
    // A weak reference, because the request owns the transfer that carries this callback. Without
    // an expected size no progress is reported, which also avoids dividing by zero.
    request.onProgress = [weak = weak_from_this()](const Tessel::WebProgress& progress) {
        auto self = weak.lock();
        if (self && progress.bytesExpected > 0)
            self->ReportProgress(static_cast<float>(progress.bytesReceived) /
                                 static_cast<float>(progress.bytesExpected));
    };
    // Assigned before the continuation is attached, since the continuation resets it; assigning
    // afterwards could leave an ended transfer held.
    transfer_ = std::make_shared<Transfer>(Transfer{Tessel::WebClient::Get().Start(std::move(request))});
    RunningDownloads::Get().Add(weak_from_this());
    // The transfer holds this request until it has ended.
    transfer_->handle.Response().Then(
        [self = shared_from_this()](const Tessel::Task<Tessel::WebResponse>& done) {
            const Tessel::WebResponse& response = done.Result();
            // Releases the request's side of the mutual ownership; `self` keeps the request alive
            // for the rest of the continuation.
            self->transfer_.reset();
            if (response.Succeeded()) return self->Succeed(response.Header("Content-Type"));
            switch (response.error) {
                case Tessel::WebError::TimedOut:
                    return self->FailRequest("Request timed out.", FileDownloaderStatusCode::Timeout);
                case Tessel::WebError::Cancelled:
                    return self->FailRequest("Request has been cancelled.",
                                             FileDownloaderStatusCode::WebRequestCanceled);
                // The exchange itself worked but the status is not a success: 404 becomes
                // BadWebRequest (400), 503 becomes ServerError (500).
                case Tessel::WebError::None:
                    return self->FailRequest(
                        "HTTP status " + std::to_string(response.status) + " from " + self->fileUrl_,
                        AnalyzeHttpStatusCode(response.status));
                default:
                    // No answer counts as a bad request; an error after a success status
                    // as unknown (code 1).
                    return self->FailRequest(response.errorText,
                                             response.status == 0 ? FileDownloaderStatusCode::BadWebRequest
                                                                  : AnalyzeHttpStatusCode(response.status));
            }
        });
}

// Only asks: the outcome still arrives through the continuation, which reports WebRequestCanceled.
// Before the start and after the end there is no transfer, and the call does nothing.
void FileDownloadRequest::CancelDownload() {
    if (transfer_) transfer_->handle.Cancel();
}

void FileDownloadRequest::ReportProgress(float progress) {
    if (ended_) return;
    progress_ = progress;
    // The value is captured, so a queued DownloadProgressChangedTo reports this step even if
    // `progress_` has moved on by then.
    Raise([this, progress] {
        DownloadProgressChanged.Raise();
        DownloadProgressChangedTo.Raise(progress);
    });
}

void FileDownloadRequest::Succeed(std::optional<std::string> contentType) {
    if (ended_.exchange(true)) return;
    {
        std::lock_guard lock(mutex_);
        contentType_ = std::move(contentType);
    }
    statusCode_ = FileDownloaderStatusCode::Success;
    // Set after the content type and the status, so a thread that sees Completed() as true also
    // sees those results.
    completed_ = true;
    // One Raise for all three steps keeps their order when queued, and drops the handlers only
    // after both events have run.
    Raise([this] {
        Succeded.Raise();
        Executed.Raise();
        DropSubscriptions();
    });
}

void FileDownloadRequest::FailRequest(std::string errorMessage, FileDownloaderStatusCode statusCode) {
    if (ended_.exchange(true)) return;
    {
        std::lock_guard lock(mutex_);
        error_ = std::move(errorMessage);
    }
    // A transfer that broke after a 200 arrives here with Success from AnalyzeHttpStatusCode; a
    // failure must not carry that code, so it becomes UnknownError.
    statusCode_ =
        statusCode == FileDownloaderStatusCode::Success ? FileDownloaderStatusCode::UnknownError : statusCode;
    completed_ = true;
    Raise([this] {
        Failed.Raise();
        Executed.Raise();
        DropSubscriptions();
    });
}

// Claiming `ended_` makes a late result or progress report return early. `completed_` stays false,
// so an abandoned request never reads as finished.
void FileDownloadRequest::Abandon() {
    ended_ = true;
    transfer_.reset();
    DropSubscriptions();
}

void FileDownloadRequest::DropSubscriptions() {
    DownloadProgressChangedTo.Clear();
    DownloadProgressChanged.Clear();
    Succeded.Clear();
    Failed.Clear();
    Executed.Clear();
}

void FileDownloadRequest::Raise(std::function<void()> raise) {
    if (!dispatchEventsInMainThread_) return raise();
    // The raised functions capture a bare `this`; holding `self` beside them keeps the request
    // alive until the main thread has run them.
    Utility::ThreadUtility::ExecuteOnMainThread(
        [self = shared_from_this(), raise = std::move(raise)] { raise(); });
}

}  // namespace Holmvane::Web
