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
#include "engine/video/VideoWriter.h"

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

// Every way a file can fail names the file, leaves the player unprepared and logs the error.
TEST_F(VideoPlayerTest, UnplayableFilesAreReportedWithTheirPath) {
    const auto missing = folder.path() / "missing.mp4";
    const auto text = folder.path() / "notes.mp4";
    std::ofstream(text) << "not a video at all\n";
    // A real video whose coded pictures were overwritten after its header and index.
    const auto damaged = folder.path() / "damaged.mp4";
    std::filesystem::copy_file(video, damaged);
    {
        std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), {});
        const auto data = bytes.find("mdat");
        ASSERT_NE(data, std::string::npos);
        file.seekp(static_cast<std::streamoff>(data + 4));
        file << std::string(bytes.size() - data - 4 > 2000 ? 2000 : bytes.size() - data - 4, '\x5a');
    }
    for (const auto& file : {missing, text, damaged}) {
        DebugLogCapture log;
        errors.clear();
        player.SetUrl(file.string());
        Play(2);
        ASSERT_EQ(errors.size(), 1u) << file;
        EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
        EXPECT_FALSE(player.isPrepared()) << file;
        EXPECT_FALSE(player.isPlaying()) << file;
        EXPECT_EQ(log.Count(LogType::Error, file.string()), 1) << file;
        EXPECT_EQ(ends, 0);
    }
}

}  // namespace
}  // namespace Tessel
