#include "engine/video/VideoDecoder.h"

#include <dlfcn.h>

#include <future>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace Tessel::detail {

namespace {

struct DecodingLibrary {
    decltype(&TesselOpenVideoDecoder) open = nullptr;
    std::string error;  // why it could not be loaded
};

DecodingLibrary Load() {
    void* library = ::dlopen(TESSEL_VIDEO_DECODING_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) return {nullptr, ::dlerror()};
    auto* open =
        reinterpret_cast<decltype(&TesselOpenVideoDecoder)>(::dlsym(library, "TesselOpenVideoDecoder"));
    if (!open) return {nullptr, ::dlerror()};
    return {open, {}};
}

// Loaded once and kept to the end of the process: by the first caller that waits for it (`how` is
// std::launch::deferred) or on a thread of its own (std::launch::async), whichever comes first. The
// static future joins that thread at exit.
std::shared_future<DecodingLibrary> TheLibrary(std::launch how) {
    static std::mutex starting;
    static std::shared_future<DecodingLibrary> library;
    std::lock_guard lock(starting);
    if (!library.valid()) library = std::async(how, Load).share();
    return library;
}

}  // namespace

void VideoDecoder::LoadLibraryAhead() {
    try {
        TheLibrary(std::launch::async);
    } catch (const std::system_error&) {
        // No thread to spare: the first Open loads the library itself.
    }
}

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const std::string& path) {
    const auto loaded = TheLibrary(std::launch::deferred);
    const DecodingLibrary& library = loaded.get();
    if (!library.open)
        throw std::runtime_error("Cannot play the video " + path + ": the video decoding library " +
                                 TESSEL_VIDEO_DECODING_LIBRARY + " cannot be loaded (" + library.error + ")");
    return std::unique_ptr<VideoDecoder>(library.open(path.c_str()));
}

}  // namespace Tessel::detail
