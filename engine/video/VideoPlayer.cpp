#include "engine/video/VideoPlayer.h"

#include <sys/stat.h>

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/DebugLog.h"
#include "engine/Time.h"
#include "engine/video/VideoDecoder.h"

namespace Tessel {

namespace detail {

// What a file showed when it was decoded cleanly from its first frame to its end.
struct KnownVideo {
    int width = 0, height = 0;
    double frameRate = 0, length = 0;
    long frameCount = 0;
    std::vector<double> frameTimes;  // seconds from the first frame, in presentation order
};

// The decoder of an open video, shared by its player and the pending writes the player leaves in
// its targets, so that such a write still runs after the player has closed the video or gone.
struct VideoPictures {
    explicit VideoPictures(std::string file) : path(std::move(file)) {}

    // Decodes up to frame `index` (from the start again when the decoder is past it) and converts
    // it into `target`. A failure is kept for the player to report, or logged once it has left.
    void Write(long index, RenderTexture& target) {
        try {
            if (!decoder) {
                decoder = VideoDecoder::Open(path);
                accepted = -1;
            }
            if (accepted > index) {
                decoder->Rewind();
                accepted = -1;
            }
            for (; accepted < index; ++accepted) {
                if (!decoder->Decode())
                    throw std::runtime_error("Cannot play the video " + path + ": it ends before its frame " +
                                             std::to_string(index));
                decoder->Accept();
            }
            decoder->ConvertInto(target);
        } catch (const std::exception& failure) {
            if (playerLeft)
                Debug::LogError(failure.what());
            else if (error.empty())
                error = failure.what();
        }
    }

    std::string path;
    std::unique_ptr<VideoDecoder> decoder;  // open from the start on a first play, else at the first write
    long accepted = -1;                     // the index of the frame the decoder accepted last
    std::string error;                      // a write's failure, for the player's next Update
    bool playerLeft = false;
};

}  // namespace detail

namespace {

// Frame times and the clock are compared this loosely: well under a frame, well over the error
// that summing float frame times leaves.
constexpr double kTimeSlack = 1e-4;

std::string LocalPath(std::string_view url) {
    constexpr std::string_view kFileScheme = "file://";
    if (url.starts_with(kFileScheme)) url.remove_prefix(kFileScheme.size());
    return std::string(url);
}

// The file at `path` as it is on disk now (its path, device, inode, size and modification time);
// empty when it cannot be read.
std::string FileIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    return path + '\n' + std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino) + ':' +
           std::to_string(info.st_size) + ':' + std::to_string(info.st_mtim.tv_sec) + '.' +
           std::to_string(info.st_mtim.tv_nsec);
}

// The files played cleanly to their end in this process, by identity; one entry a file, main
// thread only, like the players.
std::unordered_map<std::string, std::shared_ptr<const detail::KnownVideo>>& KnownVideos() {
    static std::unordered_map<std::string, std::shared_ptr<const detail::KnownVideo>> known;
    return known;
}

}  // namespace

void VideoPlayer::LoadDecodersAhead() {
    detail::VideoDecoder::LoadLibraryAhead();
}

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() {
    Close();
}

template <class Step>
bool VideoPlayer::Guarded(Step step) {
    try {
        step();
        return true;
    } catch (const std::exception& error) {
        Fail(error.what());
        return false;
    }
}

void VideoPlayer::SetUrl(std::string url) {
    Close();
    url_ = std::move(url);
    if (url_.empty()) return;
    const std::string path = LocalPath(url_);
    identity_ = FileIdentity(path);
    if (const auto found = KnownVideos().find(identity_); found != KnownVideos().end()) {
        known_ = found->second;
        pictures_ = std::make_shared<detail::VideoPictures>(path);
        width_ = known_->width;
        height_ = known_->height;
        frameRate_ = known_->frameRate;
        frameCount_ = known_->frameCount;
        length_ = known_->length;
        MakeTargetIfNeeded();
    } else {
        const bool opened = Guarded([&] {
            auto pictures = std::make_shared<detail::VideoPictures>(path);
            pictures->decoder = detail::VideoDecoder::Open(path);
            const detail::VideoDecoder& decoder = *pictures->decoder;
            width_ = decoder.width();
            height_ = decoder.height();
            frameRate_ = decoder.frameRate();
            frameCount_ = decoder.frameCount();
            length_ = decoder.length();
            pictures_ = std::move(pictures);
            MakeTargetIfNeeded();
        });
        if (!opened) return;
    }
    ShowFramesDue();
    if (pictures_ && frame_ < 0) Fail("Cannot play the video " + url_ + ": no frame of it can be decoded");
    if (pictures_ && playOnSet_) Play();
}

void VideoPlayer::SetTargetTexture(std::shared_ptr<RenderTexture> texture) {
    // The picture the old target is owed, written while its pending write needs no decoding: on a
    // first play the decoder moves on from the frame it holds.
    if (target_ && pictures_ && !known_ && frame_ >= 0) (void)target_->Pixels();
    target_ = std::move(texture);
    madeTarget_ = false;
    if (!pictures_) return;
    MakeTargetIfNeeded();
    if (frame_ >= 0) OweThePicture();
}

void VideoPlayer::MakeTargetIfNeeded() {
    if (target_ && !(madeTarget_ && (target_->width() != width_ || target_->height() != height_))) return;
    target_ = std::make_shared<RenderTexture>(width_, height_);
    madeTarget_ = true;
}

void VideoPlayer::OweThePicture() {
    target_->SetPendingWrite(
        [pictures = pictures_, index = frame_, target = target_.get()] { pictures->Write(index, *target); });
}

void VideoPlayer::Play() {
    if (!pictures_) return;
    if (atEnd_) Restart();
    if (!pictures_) return;  // restarting failed
    playing_ = true;
    paused_ = false;
}

void VideoPlayer::Pause() {
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
}

void VideoPlayer::Stop() {
    if (!pictures_) return;
    Restart();
    playing_ = paused_ = false;
}

void VideoPlayer::Restart() {
    if (!known_) {
        if (!Guarded([&] { pictures_->decoder->Rewind(); })) return;
        pictures_->accepted = -1;
        decodedTimes_.clear();
    }
    time_ = 0;
    frame_ = -1;
    pending_ = false;
    atEnd_ = false;
    ShowFramesDue();
}

void VideoPlayer::Update() {
    if (pictures_ && !pictures_->error.empty()) {
        const std::string error = std::exchange(pictures_->error, {});
        Fail(error);
        return;
    }
    if (!playing_) return;
    time_ += Time::unscaledDeltaTime();
    if (ShowFramesDue()) EndReached.Raise(*this);
}

bool VideoPlayer::ShowFramesDue() {
    const long shownBefore = frame_;
    bool reachedEnd = false;
    if (known_) {
        const std::vector<double>& times = known_->frameTimes;
        const long last = static_cast<long>(times.size()) - 1;
        while (frame_ < last && times[frame_ + 1] <= time_ + kTimeSlack) ++frame_;
        if (frame_ >= 0) shownTime_ = times[frame_];
        reachedEnd = frame_ == last && time_ + kTimeSlack >= shownTime_ + 1 / frameRate_;
    } else if (!Guarded([&] { reachedEnd = DecodeFramesDue(); })) {
        return false;
    }
    if (frame_ != shownBefore) OweThePicture();
    if (!reachedEnd) return false;

    const double end = shownTime_ + 1 / frameRate_;
    if (looping_) {
        // A frame longer than the whole video still shows each frame of the next round in turn.
        double into = std::fmod(time_ - end, end);
        if (into < 0 || into + kTimeSlack >= end) into = 0;
        Restart();
        time_ = into;
        if (pictures_) ShowFramesDue();
    } else {
        time_ = end;
        playing_ = false;
        atEnd_ = true;
    }
    return true;
}

bool VideoPlayer::DecodeFramesDue() {
    detail::VideoDecoder& decoder = *pictures_->decoder;
    for (;;) {
        if (!pending_) {
            if (!decoder.Decode()) {  // every frame is out: the last shows for its duration
                if (frame_ >= 0) RememberCleanEnd();
                return frame_ >= 0 && time_ + kTimeSlack >= shownTime_ + 1 / frameRate_;
            }
            decodedTimes_.push_back(decoder.decodedTime());
            pending_ = true;
        }
        if (decoder.decodedTime() > time_ + kTimeSlack) return false;
        decoder.Accept();
        pending_ = false;
        pictures_->accepted = ++frame_;
        shownTime_ = decoder.decodedTime();
    }
}

void VideoPlayer::RememberCleanEnd() {
    // Only a file that is still the one opened: its bytes are the ones decoded.
    if (identity_.empty() || FileIdentity(pictures_->path) != identity_) return;
    auto known = std::make_shared<detail::KnownVideo>();
    known->width = width_;
    known->height = height_;
    known->frameRate = frameRate_;
    known->frameCount = frameCount_;
    known->length = length_;
    known->frameTimes = std::move(decodedTimes_);
    decodedTimes_.clear();
    known_ = known;
    KnownVideos()[identity_] = std::move(known);
}

void VideoPlayer::Fail(const std::string& message) {
    Debug::LogError(message, this);
    Close();
    ErrorReceived.Raise(*this, message);
}

void VideoPlayer::Close() {
    if (pictures_) pictures_->playerLeft = true;
    pictures_.reset();
    known_.reset();
    decodedTimes_.clear();
    identity_.clear();
    pending_ = false;
    playing_ = paused_ = atEnd_ = false;
    time_ = shownTime_ = 0;
    frame_ = -1;
    frameCount_ = 0;
    frameRate_ = length_ = 0;
    width_ = height_ = 0;
}

void VideoPlayer::OnDestroy() {
    Close();
}

}  // namespace Tessel
