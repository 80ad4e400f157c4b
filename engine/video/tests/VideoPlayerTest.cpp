#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "engine/Time.h"
#include "engine/video/VideoPlayer.h"
#include "engine/video/ffmpeg/VideoWriter.h"

namespace Tessel {
namespace {

constexpr int kFrames = 12, kFrameRate = 10, kSize = 32;

// Grey level of a frame: far enough apart that the encoder's loss cannot mistake one for another.
int GreyOf(int frame) {
    return 16 + frame * 18;
}

// The frame whose grey the centre of `texture` shows.
int FrameShown(const RenderTexture& texture) {
    const int red = static_cast<int>(texture.GetPixelRGBA(texture.width() / 2, texture.height() / 2) >> 24);
    return static_cast<int>(std::lround((red - 16) / 18.0));
}

// A video of kFrames flat grey pictures, each lighter than the one before.
void WriteGreyVideo(const std::filesystem::path& file) {
    VideoWriter writer(file, kSize, kSize, kFrameRate);
    RenderTexture picture(kSize, kSize);
    for (int frame = 0; frame < kFrames; ++frame) {
        auto pixels = picture.MutablePixels();
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            pixels[i] = pixels[i + 1] = pixels[i + 2] = static_cast<std::uint8_t>(GreyOf(frame));
        writer.Write(picture);
    }
    writer.Finish();
}

class VideoPlayerTest : public ::testing::Test {
protected:
    VideoPlayerTest() {
        WriteGreyVideo(video);
        player.EndReached.Subscribe([this](VideoPlayer&) { ++ends; });
        player.ErrorReceived.Subscribe(
            [this](VideoPlayer&, const std::string& message) { errors.push_back(message); });
    }
    // Steps `seconds` of 60 Hz frames.
    void Play(double seconds) { engine.StepSeconds(seconds, 1.0 / 60); }

    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
    std::filesystem::path video = folder.path() / "grey.mp4";
    VideoPlayer& player = GameObject::Create("screen").AddComponent<VideoPlayer>();
    int ends = 0;
    std::vector<std::string> errors;
};

TEST_F(VideoPlayerTest, OpeningShowsTheFirstFrameAndDescribesTheVideo) {
    player.SetUrl(video.string());
    ASSERT_TRUE(player.isPrepared()) << (errors.empty() ? "" : errors[0]);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.frameCount(), kFrames);
    EXPECT_DOUBLE_EQ(player.frameRate(), kFrameRate);
    EXPECT_NEAR(player.length(), 1.2, 1e-6);
    EXPECT_EQ(player.width(), kSize);
    EXPECT_EQ(player.height(), kSize);
    EXPECT_EQ(player.frame(), 0);
    ASSERT_TRUE(player.targetTexture());
    EXPECT_EQ(player.targetTexture()->width(), kSize);
    EXPECT_EQ(FrameShown(*player.targetTexture()), 0);
}

// Decoders loaded ahead, on their own thread, play the first video as those its opening loads; asking
// again, before or after, changes nothing.
TEST_F(VideoPlayerTest, DecodersLoadedAheadPlayTheFirstVideo) {
    VideoPlayer::LoadDecodersAhead();
    VideoPlayer::LoadDecodersAhead();
    player.SetUrl(video.string());
    ASSERT_TRUE(player.isPrepared()) << (errors.empty() ? "" : errors[0]);
    VideoPlayer::LoadDecodersAhead();
    Play(0.25);
    EXPECT_EQ(player.frame(), 2);
    EXPECT_EQ(FrameShown(*player.targetTexture()), 2);
}

TEST_F(VideoPlayerTest, FramesFollowTheEngineClockEvenAtTimeScaleZero) {
    Time::SetTimeScale(0);  // a paused game does not stop a video
    player.SetUrl("file://" + video.string());
    struct Due {
        double after;  // seconds played in all
        int frame;
    };
    double played = 0;
    for (Due due : {Due{0.05, 0}, Due{0.1, 1}, Due{0.25, 2}, Due{0.75, 7}, Due{1.1, 11}}) {
        Play(due.after - played);
        played = due.after;
        EXPECT_EQ(player.frame(), due.frame) << "after " << due.after << " s";
        EXPECT_EQ(FrameShown(*player.targetTexture()), due.frame) << "after " << due.after << " s";
        EXPECT_NEAR(player.time(), due.after, 1e-3);
    }
    EXPECT_EQ(ends, 0);
}

TEST_F(VideoPlayerTest, TheEndIsReportedOnceAndPlayStartsAgain) {
    player.SetUrl(video.string());
    Play(1.15);
    EXPECT_EQ(ends, 0) << "the last frame shows for a whole frame";
    Play(0.1);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.frame(), kFrames - 1);
    EXPECT_EQ(FrameShown(*player.targetTexture()), kFrames - 1);
    Play(1);
    EXPECT_EQ(ends, 1);

    player.Play();
    EXPECT_EQ(player.frame(), 0);
    EXPECT_EQ(FrameShown(*player.targetTexture()), 0);
    Play(0.3);
    EXPECT_EQ(player.frame(), 3);
}

TEST_F(VideoPlayerTest, ALoopingVideoStartsOverAndReportsEachEnd) {
    player.SetLooping(true);
    player.SetUrl(video.string());
    Play(1.2 + 1.2 + 0.35);
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.frame(), 3);
    EXPECT_EQ(FrameShown(*player.targetTexture()), 3);
    EXPECT_NEAR(player.time(), 0.35, 1e-3);
}

TEST_F(VideoPlayerTest, PauseHoldsThePictureAndStopRewinds) {
    player.SetUrl(video.string());
    Play(0.3);
    player.Pause();
    EXPECT_TRUE(player.isPaused());
    Play(2);
    EXPECT_EQ(player.frame(), 3);
    EXPECT_NEAR(player.time(), 0.3, 1e-3);
    EXPECT_EQ(ends, 0);

    player.Play();
    Play(0.2);
    EXPECT_EQ(player.frame(), 5);

    player.Stop();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(player.isPaused());
    EXPECT_EQ(player.frame(), 0);
    EXPECT_EQ(player.time(), 0);
    EXPECT_EQ(FrameShown(*player.targetTexture()), 0);
    Play(0.5);
    EXPECT_EQ(player.frame(), 0);
}

// What a playlist does: at the end of one video its handler opens the next on the same player.
TEST_F(VideoPlayerTest, TheEndHandlerCanOpenTheNextVideo) {
    const auto next = folder.path() / "next.mp4";
    std::filesystem::copy_file(video, next);
    player.EndReached.Subscribe([&](VideoPlayer& ended) {
        if (ended.url() == video.string()) ended.SetUrl(next.string());
    });
    player.SetUrl(video.string());
    Play(1.2 + 0.5);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player.url(), next.string());
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.frame(), 5);
    EXPECT_EQ(FrameShown(*player.targetTexture()), 5);
    Play(1);
    EXPECT_EQ(ends, 2);
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(VideoPlayerTest, AGivenTargetGetsThePicturesOnlyWhilePlaying) {
    auto target = std::make_shared<RenderTexture>(64, 48);
    player.SetTargetTexture(target);
    player.SetPlayOnSet(false);
    player.SetUrl(video.string());
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.targetTexture(), target);
    EXPECT_EQ(FrameShown(*target), 0);
    const auto updates = target->updateCount();
    Play(1);
    EXPECT_EQ(target->updateCount(), updates) << "nothing is converted while not playing";
}

// A file played cleanly to its end plays again on its known frame times: the same frames at the
// same moments, the same ends, looping included, and the pictures decoded when they are read.
TEST_F(VideoPlayerTest, AVideoPlayedBeforePlaysTheSameAgain) {
    player.SetUrl(video.string());
    Play(1.25);
    ASSERT_EQ(ends, 1);

    player.SetLooping(true);
    player.SetUrl(video.string());
    ASSERT_TRUE(player.isPrepared());
    EXPECT_EQ(player.frameCount(), kFrames);
    EXPECT_NEAR(player.length(), 1.2, 1e-6);
    EXPECT_EQ(player.frame(), 0);
    struct Due {
        double after;  // seconds played in all, across rounds
        int frame;
        int ends;
    };
    double played = 0;
    for (Due due : {Due{0.05, 0, 1}, Due{0.25, 2, 1}, Due{1.1, 11, 1}, Due{1.15, 11, 1}, Due{1.25, 0, 2},
                    Due{1.55, 3, 2}, Due{2.35, 11, 2}, Due{2.75, 3, 3}}) {
        Play(due.after - played);
        played = due.after;
        EXPECT_EQ(player.frame(), due.frame) << "after " << due.after << " s";
        // Read only now and then: a picture left unread in between is simply never made.
        if (due.frame % 2 == 1) {
            EXPECT_EQ(FrameShown(*player.targetTexture()), due.frame) << "after " << due.after << " s";
        }
        EXPECT_EQ(ends, due.ends) << "after " << due.after << " s";
    }
    EXPECT_TRUE(errors.empty());
}

// A picture owed when the player closes its video or goes is still the frame it was at.
TEST_F(VideoPlayerTest, APictureOwedOutlivesItsPlayer) {
    for (bool playedBefore : {false, true}) {
        SCOPED_TRACE(playedBefore ? "a video played before" : "a first play");
        VideoPlayer& owner = GameObject::Create("owner").AddComponent<VideoPlayer>();
        owner.SetUrl(video.string());
        if (playedBefore) {
            Play(1.25);
            owner.SetUrl(video.string());
        }
        Play(0.35);
        ASSERT_EQ(owner.frame(), 3);
        const std::shared_ptr<RenderTexture> picture = owner.targetTexture();
        Destroy(owner.gameObject());
        Play(0.1);
        EXPECT_EQ(FrameShown(*picture), 3);
    }
}

// Overwrites `count` bytes of `file`'s coded pictures, starting `from` (0 to 1) of the way through
// them; the header and index in front of and behind them stay intact.
void Damage(const std::filesystem::path& file, double from, std::size_t count) {
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(stream)), {});
    const auto data = bytes.find("mdat"), index = bytes.find("moov", data);
    ASSERT_NE(data, std::string::npos);
    ASSERT_NE(index, std::string::npos);
    const auto at = data + 4 + static_cast<std::size_t>(static_cast<double>(index - data - 4) * from);
    stream.seekp(static_cast<std::streamoff>(at));
    stream << std::string(std::min(count, index - at), '\x5a');
}

// Every way a file can fail names the file, leaves the player unprepared and logs the error; one
// damaged half-way plays its good frames first.
TEST_F(VideoPlayerTest, UnplayableFilesAreReportedWithTheirPath) {
    struct Case {
        std::filesystem::path file;
        bool opens;  // its first frames are good
    };
    const auto missing = folder.path() / "missing.mp4";
    const auto text = folder.path() / "notes.mp4";
    std::ofstream(text) << "not a video at all\n";
    const auto damagedAtStart = folder.path() / "damaged-at-start.mp4";
    std::filesystem::copy_file(video, damagedAtStart);
    Damage(damagedAtStart, 0, 2000);
    const auto damagedHalfWay = folder.path() / "damaged-half-way.mp4";
    std::filesystem::copy_file(
        std::filesystem::path(TOSSLINE_CONTENT_DIR) / "cdn/crosspromo/skyhop/video.mp4", damagedHalfWay);
    Damage(damagedHalfWay, 0.5, 3000);

    for (const Case& c :
         {Case{missing, false}, Case{text, false}, Case{damagedAtStart, false}, Case{damagedHalfWay, true}}) {
        SCOPED_TRACE(c.file);
        DebugLogCapture log;
        errors.clear();
        player.SetUrl(c.file.string());
        EXPECT_EQ(player.isPrepared(), c.opens);
        if (c.opens) {
            EXPECT_TRUE(errors.empty());
            Play(0.3);
            EXPECT_GT(player.frame(), 0);
        }
        Play(2);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.file.string()), std::string::npos) << errors[0];
        EXPECT_FALSE(player.isPrepared());
        EXPECT_FALSE(player.isPlaying());
        EXPECT_EQ(log.Count(LogType::Error, c.file.string()), 1);
        EXPECT_EQ(ends, 0);
    }
}

// A file that changes after it has played is no longer the one known: its damage is found as
// its frames fall due, whether its pictures are read or not.
TEST_F(VideoPlayerTest, AFileChangedSincePlayingIsDecodedAgain) {
    const auto changing = folder.path() / "changing.mp4";
    const auto skyhop = std::filesystem::path(TOSSLINE_CONTENT_DIR) / "cdn/crosspromo/skyhop/video.mp4";
    std::filesystem::copy_file(skyhop, changing);
    player.SetUrl(changing.string());
    Play(2.1);
    ASSERT_EQ(ends, 1);
    ASSERT_TRUE(errors.empty());

    Damage(changing, 0.5, 3000);
    player.SetUrl(changing.string());
    ASSERT_TRUE(player.isPrepared());
    Play(2);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(changing.string()), std::string::npos) << errors[0];
    EXPECT_FALSE(player.isPrepared());
    EXPECT_EQ(ends, 1);
}

}  // namespace
}  // namespace Tessel
