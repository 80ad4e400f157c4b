#include "engine/video/VideoDecoder.h"

#include <dlfcn.h>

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

}  // namespace

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const std::string& path) {
    static const DecodingLibrary library = Load();
    if (!library.open)
        throw std::runtime_error("Cannot play the video " + path + ": the video decoding library " +
                                 TESSEL_VIDEO_DECODING_LIBRARY + " cannot be loaded (" + library.error + ")");
    return std::unique_ptr<VideoDecoder>(library.open(path.c_str()));
}

}  // namespace Tessel::detail
