#pragma once
// Outcome codes of asset requests, their texts, and how a file download's code becomes one.

#include <cstdint>
#include <string_view>

#include "framework/assets/FileDownloaderStatusCode.h"

namespace Holmvane::Assets {

enum class AssetsRequestStatusCode : std::int32_t {
    Success = 0,
    UnknownError = 1,
    ResourceSaveFailed = 100,
    NoSpaceOnDisk = 101,
    ResourceLoadFailed = 200,
    BadWebRequest = 400,
    WebRequestCanceled = 401,
    AlreadyDownloading = 402,
    ClientClosedRequest = 499,
    ServerError = 500,
};

// The code's text; empty for a value that is not a named code.
std::string_view GetMessage(AssetsRequestStatusCode code);
AssetsRequestStatusCode AnalyzeFileDownloaderStatusCode(Web::FileDownloaderStatusCode code);

}  // namespace Holmvane::Assets
