/*
 * Maps download codes to fixed English texts and HTTP statuses to download codes, without any
 * state.
 */
#include "framework/assets/FileDownloaderStatusCode.h"

namespace Holmvane::Web {

std::string_view GetMessage(FileDownloaderStatusCode code) {
    using enum FileDownloaderStatusCode;
    // The texts are literals, so the returned views stay valid. Without a default case, a value
    // outside the enumeration falls through to the empty view below.
    switch (code) {
        case Success:
            return "File has been successfully downloaded.";
        case UnknownError:
            return "Unknown file downloading error.";
        case Timeout:
            return "Request timed out.";
        case FileSaveFailed:
            return "Unknown error while saving file on disk.";
        case NoSpaceOnDisk:
            return "Not enough space on disk to save file.";
        case FileAlreadyExist:
            return "Destination target file exists. Set OverwriteIfExists to true, if you want to enable "
                   "file "
                   "overwrites";
        case BadWebRequest:
            return "Invalid web request.";
        case WebRequestCanceled:
            return "Web request has been cancelled.";
        case ServerError:
            return "Unknown server error.";
    }
    return {};
}

// For example 204 gives Success and 503 gives ServerError, while 302, 404 and 0 (no answer) all
// give BadWebRequest. It judges the status alone, so a transfer that failed after a 200 still
// gives Success here.
FileDownloaderStatusCode AnalyzeHttpStatusCode(long httpStatus) {
    if (httpStatus >= 200 && httpStatus <= 299) return FileDownloaderStatusCode::Success;
    if (httpStatus >= 500 && httpStatus <= 599) return FileDownloaderStatusCode::ServerError;
    return FileDownloaderStatusCode::BadWebRequest;
}

}  // namespace Holmvane::Web
