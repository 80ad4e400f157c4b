#include <gtest/gtest.h>

#include "engine/graphics/RenderTexture.h"

using namespace Tessel;

namespace {

// Paints every pixel of `picture` with `red` and marks it updated.
void Paint(RenderTexture& picture, std::uint8_t red) {
    auto pixels = picture.MutablePixels();
    for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i] = red;
    picture.MarkUpdated();
}

int RedAt(const RenderTexture& picture) {
    return static_cast<int>(picture.GetPixelRGBA(1, 1) >> 24);
}

// A pending write runs once, at the first read of any kind, and only the newest one runs; a
// direct write after it wins over it.
TEST(RenderTexture, APendingWriteRunsOnceAtTheNextRead) {
    enum class Read { Pixels, UpdateCount, Pixel };
    for (Read read : {Read::Pixels, Read::UpdateCount, Read::Pixel}) {
        SCOPED_TRACE(static_cast<int>(read));
        RenderTexture picture(4, 4);
        int older = 0, newer = 0;
        picture.SetPendingWrite([&] { ++older; });
        picture.SetPendingWrite([&] {
            ++newer;
            Paint(picture, 200);
        });
        EXPECT_EQ(newer, 0) << "nothing runs before a read";
        switch (read) {
            case Read::Pixels:
                EXPECT_EQ(picture.Pixels()[0], 200);
                break;
            case Read::UpdateCount:
                EXPECT_EQ(picture.updateCount(), 1u);
                break;
            case Read::Pixel:
                EXPECT_EQ(RedAt(picture), 200);
                break;
        }
        EXPECT_EQ(RedAt(picture), 200);
        EXPECT_EQ(picture.updateCount(), 1u);
        EXPECT_EQ(older, 0);
        EXPECT_EQ(newer, 1);
    }

    RenderTexture picture(4, 4);
    picture.SetPendingWrite([&] { Paint(picture, 50); });
    Paint(picture, 120);
    EXPECT_EQ(RedAt(picture), 120);
    EXPECT_EQ(picture.updateCount(), 1u);
}

// A write may leave the next one (as a writer that is always a frame behind would).
TEST(RenderTexture, AWriteMayLeaveTheNextPendingWrite) {
    RenderTexture picture(4, 4);
    int runs = 0;
    picture.SetPendingWrite([&] {
        ++runs;
        Paint(picture, 10);
        picture.SetPendingWrite([&] {
            ++runs;
            Paint(picture, 20);
        });
    });
    EXPECT_EQ(RedAt(picture), 10);
    EXPECT_EQ(RedAt(picture), 20);
    EXPECT_EQ(RedAt(picture), 20);
    EXPECT_EQ(runs, 2);
}

}  // namespace
