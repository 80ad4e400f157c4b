#pragma once
// One download of a file into the cache, with the meta file written beside it. Main thread only;
// its callbacks run on the main thread.

#include <functional>
#include <memory>
#include <string>

#include "framework/assets/AssetsRequestStatusCode.h"

namespace Holmvane::Assets {

class IAssetFileDownloadRequest {
public:
    using ProgressCallback = std::function<void(float)>;
    // Receives the request; null for a download that was refused before a request existed.
    using ResultCallback = std::function<void(const std::shared_ptr<IAssetFileDownloadRequest>&)>;

    virtual ~IAssetFileDownloadRequest() = default;
    virtual bool IsDone() const = 0;
    virtual bool IsSuccessful() const = 0;
    virtual AssetsRequestStatusCode StatusCode() const = 0;
    virtual void SetStatusCode(AssetsRequestStatusCode code) = 0;
    virtual const std::string& Error() const = 0;
    virtual std::string DestinationPath() const = 0;  // full path of the data file
    virtual const std::string& FileUrl() const = 0;
    virtual void StartDownload(ProgressCallback downloadProgressChangedTo, ResultCallback downloadSucceeded,
                               ResultCallback downloadFailed) = 0;
    virtual void StartDownload() = 0;
    virtual void CancelDownload() = 0;
};

}  // namespace Holmvane::Assets
