#pragma once
// One URL downloaded into one file. The transfer runs on the HTTP client's transfer thread, which
// also watches it: a transfer that receives nothing for the time-out is ended as timed out, one
// that keeps receiving, however slowly, is not. The request ends exactly once, in success or in
// failure (a cancel or a time-out racing the transfer's own end included), and then raises
// Succeded or Failed followed by Executed. With DispatchEventsInMainThread its events run on the
// main thread (ThreadUtility::ExecuteOnMainThread), otherwise on the thread that raised them.
// Subscribe before StartDownload; the subscriptions are dropped once Executed has run. One request
// serves one transfer; create it with std::make_shared (its transfer holds it until it ends).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "framework/assets/FileDownloaderStatusCode.h"
#include "framework/core/FileUtility.h"

namespace Holmvane::Web {

class FileDownloadRequest : public std::enable_shared_from_this<FileDownloadRequest> {
public:
    static constexpr int kDefaultTimeoutMilliseconds = 60000;
    static inline std::atomic<bool> DispatchEventsToMainThreadByDefault = false;

    // `path` is resolved against `directory` now; a `timeoutMilliseconds` above 0 replaces the
    // default 60000 ms of inactivity (and of connecting).
    FileDownloadRequest(std::string fileUrl, const std::filesystem::path& path,
                        Utility::TargetDirectory directory, int timeoutMilliseconds = 0);
    ~FileDownloadRequest();
    FileDownloadRequest(const FileDownloadRequest&) = delete;
    FileDownloadRequest& operator=(const FileDownloadRequest&) = delete;

    Tessel::Event<float> DownloadProgressChangedTo;
    Tessel::Event<> DownloadProgressChanged;
    Tessel::Event<> Succeded;
    Tessel::Event<> Failed;
    Tessel::Event<> Executed;

    // Fails at once (code 102) when the file exists and OverwriteIfExists is off; otherwise creates
    // the file's folder and starts the transfer. Main thread.
    void StartDownload();
    // Asks the transfer to stop; it then ends as cancelled (401), unless it had already ended.
    void CancelDownload();
    // Called when the engine goes before the transfer ended: no event will run, and the request
    // lets go of its transfer and its subscribers.
    void Abandon();

    const std::string& FileUrl() const { return fileUrl_; }
    const std::filesystem::path& DestinationPath() const { return destinationPath_; }
    int TimeoutMilliseconds() const { return timeoutMilliseconds_; }
    bool OverwriteIfExists() const { return overwriteIfExists_; }
    void SetOverwriteIfExists(bool value) { overwriteIfExists_ = value; }
    bool DispatchEventsInMainThread() const { return dispatchEventsInMainThread_; }
    void SetDispatchEventsInMainThread(bool value) { dispatchEventsInMainThread_ = value; }

    // Read these from the event handlers or once Completed: they are set before the events run.
    float DownloadProgress() const { return progress_.load(); }
    bool Completed() const { return completed_.load(); }
    std::string Error() const;
    FileDownloaderStatusCode StatusCode() const { return statusCode_.load(); }
    // The response's Content-Type, when it had one.
    std::optional<std::string> ContentType() const;

private:
    void Succeed(std::optional<std::string> contentType);
    void FailRequest(std::string errorMessage, FileDownloaderStatusCode statusCode);
    // Runs an event as DispatchEventsInMainThread asks.
    void Raise(std::function<void()> raise);
    void ReportProgress(float progress);
    // Breaks the cycles of handlers that hold their request, once it has ended.
    void DropSubscriptions();

    std::string fileUrl_;
    std::filesystem::path destinationPath_;
    int timeoutMilliseconds_;
    bool overwriteIfExists_ = false;
    bool dispatchEventsInMainThread_ = DispatchEventsToMainThreadByDefault.load();
    bool started_ = false;

    std::atomic<float> progress_ = 0;
    std::atomic<bool> ended_ = false;  // claimed by the one terminal outcome
    std::atomic<bool> completed_ = false;
    std::atomic<FileDownloaderStatusCode> statusCode_ = FileDownloaderStatusCode::Success;
    mutable std::mutex mutex_;  // guards error_ and contentType_
    std::string error_;
    std::optional<std::string> contentType_;

    struct Transfer;
    std::shared_ptr<Transfer> transfer_;
};

}  // namespace Holmvane::Web
