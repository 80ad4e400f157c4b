#pragma once
// Plays a local video file (MP4 and whatever else the installed FFmpeg libraries demux and decode)
// into a RenderTexture that the scene shows, e.g. through a RawImage. Pictures only: a file's
// sound is never played.
//
// Time: while playing, the position moves on by the engine's unscaled (real) frame time in
// Update, so a video keeps playing while the game is paused by a time scale of 0, and a test that
// steps the engine by exact amounts sees exactly the frames it expects. Each Update shows the last
// frame whose presentation time has come; frames passed over within one update are never
// converted. The end is reached when the last frame has been shown for its frame duration.
//
// Cost: the pictures are made only when the target is read (by the renderer, or anything else
// reading its pixels): each Update leaves the frame due as the target's pending write, and a read
// converts it (one pass over its pixels). The first play of a file decodes each frame as it falls
// due (usually one an Update), which finds any damage at the moment it is reached, and opening
// reads the file's header and decodes the first frame. Decoding gives the same frames every time,
// so once a file has played cleanly to its end in this process, an unchanged file (same path,
// size and modification time) plays again on its known frame times alone: opening reads nothing
// and frames are decoded only for a read of the picture. A headless run, which draws nothing,
// thus decodes each file once. Everything runs on the main thread.
//
// Failure: a file that is missing, is no video, or cannot be decoded is reported through
// ErrorReceived and the debug log as a message naming the path and the cause; the player is then
// not prepared and shows nothing new. A decode error in mid-file is reported the same way and
// stops playback at the last good frame. A file changed on disk after it became known is no longer
// known and is decoded as on a first play; should a picture still fail to be made when read (the
// file removed meanwhile), the next Update reports it the same way. A picture owed when the player
// closes its video or goes is still made when read. Known files are remembered for the process
// (a few numbers a frame each).

#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/graphics/RenderTexture.h"

namespace Tessel {

namespace detail {
class VideoDecoder;
struct KnownVideo;
struct VideoPictures;
}  // namespace detail

class VideoPlayer final : public Component {
public:
    VideoPlayer();
    ~VideoPlayer() override;

    // Starts loading the video decoders on a thread of their own and returns at once, for a process
    // that will play video soon: its first video then opens without waiting the tens of milliseconds
    // the decoders take to load (without this call, the first video to open loads them). Any thread.
    static void LoadDecodersAhead();

    // The file to play: a local path, or a "file://" address of one. Setting it closes the current
    // video, opens the new one, shows its first frame and, with playOnSet() (the default), starts
    // playback at once. An empty path just closes the current video.
    const std::string& url() const { return url_; }
    void SetUrl(std::string url);
    bool playOnSet() const { return playOnSet_; }
    void SetPlayOnSet(bool play) { playOnSet_ = play; }

    // Where the pictures go. Without one set when a video opens, the player makes one of the
    // video's size. A target of another size gets the picture scaled to fill it.
    const std::shared_ptr<RenderTexture>& targetTexture() const { return target_; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> texture);

    // At the end, start again from the first frame (EndReached is raised each time round).
    bool isLooping() const { return looping_; }
    void SetLooping(bool looping) { looping_ = looping; }

    void Play();   // from the current position; from the start after the end of a video that does not loop
    void Pause();  // keeps the position and the picture
    void Stop();   // back to the first frame, not playing
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    // A video is open and its first frame decoded.
    bool isPrepared() const { return pictures_ != nullptr; }

    double time() const { return time_; }            // seconds into the video
    long frame() const { return frame_; }            // index of the frame shown, -1 with none
    long frameCount() const { return frameCount_; }  // frames in the file, 0 with none open
    double frameRate() const { return frameRate_; }  // frames per second
    double length() const { return length_; }        // seconds, from the first frame to the end
    int width() const { return width_; }             // of the video's pictures, in pixels
    int height() const { return height_; }

    // Raised when playback reaches the end of the video, looping or not.
    Event<VideoPlayer&> EndReached;
    // Raised with a message naming the path and what went wrong.
    Event<VideoPlayer&, const std::string&> ErrorReceived;

    void Update() override;
    void OnDestroy() override;

private:
    void Close();
    void Fail(const std::string& message);
    // Runs a step that may throw a decoding error; false (the failure reported) when it did.
    template <class Step>
    bool Guarded(Step step);
    void MakeTargetIfNeeded();
    // Shows the newest frame due at time_; true when that reached the end of the video.
    bool ShowFramesDue();
    // The first play's part of it: decodes the frames due, noting their times; at a clean end
    // the file becomes known.
    bool DecodeFramesDue();
    void RememberCleanEnd();
    // The frame shown becomes the target's pending write.
    void OweThePicture();
    void Restart();  // back to the first frame, shown

    std::string url_;
    std::string identity_;  // of the file on disk when it was opened; empty when it has none
    bool playOnSet_ = true;
    std::shared_ptr<RenderTexture> target_;
    bool madeTarget_ = false;                          // target_ is the player's own, of the video's size
    std::shared_ptr<detail::VideoPictures> pictures_;  // of the open video; shared with pending writes
    std::shared_ptr<const detail::KnownVideo> known_;  // its frame times, once it is known
    std::vector<double> decodedTimes_;                 // the first play's frame times so far
    bool pending_ = false;  // the first play's decoder holds a frame that is not due yet
    double shownTime_ = 0;  // of the frame shown
    bool looping_ = false;
    bool playing_ = false, paused_ = false, atEnd_ = false;
    double time_ = 0;
    long frame_ = -1;
    long frameCount_ = 0;
    double frameRate_ = 0, length_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace Tessel
