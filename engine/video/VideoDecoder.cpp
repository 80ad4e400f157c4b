#include "engine/video/VideoDecoder.h"

#include <dlfcn.h>

#include <future>
#include <stdexcept>

namespace Tessel::detail {

namespace {

struct DecodingLibrary {
    decltype(&TesselOpenVideoDecoder) open = nullptr;
    std::string error;  // why it could not be loaded
};

// Loaded once and kept to the end of the process.
DecodingLibrary Load() {
    void* library = ::dlopen(TESSEL_VIDEO_DECODING_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) return {nullptr, ::dlerror()};
    auto* open =
        reinterpret_cast<decltype(&TesselOpenVideoDecoder)>(::dlsym(library, "TesselOpenVideoDecoder"));
    if (!open) return {nullptr, ::dlerror()};
    return {open, {}};
}

// Started by the first caller; a waiting thread at exit is joined by the future's end.
const std::shared_future<DecodingLibrary>& Library() {
    static const std::shared_future<DecodingLibrary> library = std::async(std::launch::async, Load).share();
    return library;
}

}  // namespace

void VideoDecoder::PreloadLibrary() {
    Library();
}

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const std::string& path) {
    const DecodingLibrary& library = Library().get();
    if (!library.open)
        throw std::runtime_error("Cannot play the video " + path + ": the video decoding library " +
                                 TESSEL_VIDEO_DECODING_LIBRARY + " cannot be loaded (" + library.error + ")");
    return std::unique_ptr<VideoDecoder>(library.open(path.c_str()));
}

}  // namespace Tessel::detail
