/*
 * Turns asset request codes into texts and file download codes into asset request codes. Both
 * functions are plain switches without state, and a value outside the named codes still gets an
 * answer.
 */
#include "framework/assets/AssetsRequestStatusCode.h"

namespace Holmvane::Assets {

std::string_view GetMessage(AssetsRequestStatusCode code) {
    using enum AssetsRequestStatusCode;
    // There is no default label, so compilers that check enum switches can point out a code added
    // without a text.
    switch (code) {
        case Success:
            return "Loading the resource has loaded successfully.";
        case UnknownError:
            return "Unknown assets request error.";
        case ResourceSaveFailed:
            return "Unknown error while saving the resource on disk.";
        case NoSpaceOnDisk:
            return "Not enough space on disk to save the resource.";
        case ResourceLoadFailed:
            return "Unknown error while loading the resource to memory.";
        case BadWebRequest:
            return "Invalid web request. Check settings of the resource variant in the config.";
        case WebRequestCanceled:
            return "Web request has been cancelled.";
        case AlreadyDownloading:
            return "Already downloading the assets resource by another request.";
        case ClientClosedRequest:
            return "Client closed the request.";
        case ServerError:
            return "Unknown server error.";
    }
    // Reached by a number cast to the enum without a name, such as 450; the view is then empty.
    return {};
}

AssetsRequestStatusCode AnalyzeFileDownloaderStatusCode(Web::FileDownloaderStatusCode code) {
    using Web::FileDownloaderStatusCode;
    switch (code) {
        case FileDownloaderStatusCode::Success:
            return AssetsRequestStatusCode::Success;
        // Both ways of failing to store the file become one code, 100, so the caller cannot tell
        // an existing file from a failed write.
        case FileDownloaderStatusCode::FileSaveFailed:
        case FileDownloaderStatusCode::FileAlreadyExist:
            return AssetsRequestStatusCode::ResourceSaveFailed;
        case FileDownloaderStatusCode::NoSpaceOnDisk:
            return AssetsRequestStatusCode::NoSpaceOnDisk;
        case FileDownloaderStatusCode::BadWebRequest:
            return AssetsRequestStatusCode::BadWebRequest;
        case FileDownloaderStatusCode::WebRequestCanceled:
            return AssetsRequestStatusCode::WebRequestCanceled;
        case FileDownloaderStatusCode::ServerError:
            return AssetsRequestStatusCode::ServerError;
        // A time-out has no code of its own here: it leaves the switch and is returned as
        // UnknownError, 1, like a value with no name.
        case FileDownloaderStatusCode::UnknownError:
        case FileDownloaderStatusCode::Timeout:
            break;
    }
    return AssetsRequestStatusCode::UnknownError;
}

}  // namespace Holmvane::Assets
