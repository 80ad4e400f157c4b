#pragma once
// Outcome codes of a file download and their texts.

#include <cstdint>
#include <string_view>

namespace Holmvane::Web {

enum class FileDownloaderStatusCode : std::int32_t {
    Success = 0,
    UnknownError = 1,
    Timeout = 2,
    FileSaveFailed = 100,
    NoSpaceOnDisk = 101,
    FileAlreadyExist = 102,
    BadWebRequest = 400,
    WebRequestCanceled = 401,
    ServerError = 500,
};

// The code's text; empty for a value that is not a named code.
std::string_view GetMessage(FileDownloaderStatusCode code);
// An HTTP status as a download code: 2xx success, 5xx server error, anything else a bad request.
FileDownloaderStatusCode AnalyzeHttpStatusCode(long httpStatus);

}  // namespace Holmvane::Web
