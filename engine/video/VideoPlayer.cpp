#include "engine/video/VideoPlayer.h"

#include <cmath>
#include <exception>
#include <string_view>
#include <utility>

#include "engine/DebugLog.h"
#include "engine/Time.h"
#include "engine/video/VideoDecoder.h"

namespace Tessel {

namespace {

// Frame times and the clock are compared this loosely: well under a frame, well over the error
// that summing float frame times leaves.
constexpr double kTimeSlack = 1e-4;

std::string LocalPath(std::string_view url) {
    constexpr std::string_view kFileScheme = "file://";
    if (url.starts_with(kFileScheme)) url.remove_prefix(kFileScheme.size());
    return std::string(url);
}

}  // namespace

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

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
    const bool opened = Guarded([&] {
        decoder_ = std::make_unique<detail::VideoDecoder>(LocalPath(url_));
        width_ = decoder_->width();
        height_ = decoder_->height();
        frameRate_ = decoder_->frameRate();
        frameCount_ = decoder_->frameCount();
        length_ = decoder_->length();
        MakeTargetIfNeeded();
    });
    if (!opened) return;
    ShowFramesDue();
    if (decoder_ && frame_ < 0) Fail("Cannot play the video " + url_ + ": no frame of it can be decoded");
    if (decoder_ && playOnSet_) Play();
}

void VideoPlayer::SetTargetTexture(std::shared_ptr<RenderTexture> texture) {
    target_ = std::move(texture);
    madeTarget_ = false;
    if (!decoder_) return;
    MakeTargetIfNeeded();
    if (frame_ >= 0) Guarded([&] { decoder_->ConvertInto(*target_); });
}

void VideoPlayer::MakeTargetIfNeeded() {
    if (target_ && !(madeTarget_ && (target_->width() != width_ || target_->height() != height_))) return;
    target_ = std::make_shared<RenderTexture>(width_, height_);
    madeTarget_ = true;
}

void VideoPlayer::Play() {
    if (!decoder_) return;
    if (atEnd_) Restart();
    if (!decoder_) return;  // restarting failed
    playing_ = true;
    paused_ = false;
}

void VideoPlayer::Pause() {
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
}

void VideoPlayer::Stop() {
    if (!decoder_) return;
    Restart();
    playing_ = paused_ = false;
}

void VideoPlayer::Restart() {
    if (!Guarded([&] { decoder_->Rewind(); })) return;
    time_ = 0;
    frame_ = -1;
    pending_ = false;
    atEnd_ = false;
    ShowFramesDue();
}

void VideoPlayer::Update() {
    if (!playing_) return;
    time_ += Time::unscaledDeltaTime();
    if (ShowFramesDue()) EndReached.Raise(*this);
}

bool VideoPlayer::ShowFramesDue() {
    bool reachedEnd = false;
    Guarded([&] {
        bool shown = false;
        for (;;) {
            if (!pending_) {
                if (!decoder_->Decode()) {  // every frame is out: the last shows for its duration
                    const double end = shownTime_ + 1 / frameRate_;
                    reachedEnd = frame_ >= 0 && time_ + kTimeSlack >= end;
                    break;
                }
                pending_ = true;
            }
            if (decoder_->decodedTime() > time_ + kTimeSlack) break;
            decoder_->Accept();
            pending_ = false;
            ++frame_;
            shownTime_ = decoder_->decodedTime();
            shown = true;
        }
        if (shown) decoder_->ConvertInto(*target_);
    });
    if (!reachedEnd) return false;

    const double end = shownTime_ + 1 / frameRate_;
    if (looping_) {
        // A frame longer than the whole video still shows each frame of the next round in turn.
        double into = std::fmod(time_ - end, end);
        if (into < 0 || into + kTimeSlack >= end) into = 0;
        Restart();
        time_ = into;
        if (decoder_) ShowFramesDue();
    } else {
        time_ = end;
        playing_ = false;
        atEnd_ = true;
    }
    return true;
}

void VideoPlayer::Fail(const std::string& message) {
    Debug::LogError(message, this);
    Close();
    ErrorReceived.Raise(*this, message);
}

void VideoPlayer::Close() {
    decoder_.reset();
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
