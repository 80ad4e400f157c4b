// Textures decode PNG and JPEG and nothing else, even what the decoder could read.

#include <gtest/gtest.h>

#include <string>

#include <stb_image_write.h>

#include "engine/assets/Texture2D.h"

namespace Tessel {
namespace {

void Append(void* context, void* data, int size) {
    // The writer may hand over its output in several pieces, so each is added to the end.
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

// A 2 x 2 image: red, green / blue, white.
const unsigned char kPixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

TEST(Texture2DDecoding, PngKeepsEveryPixelAndJpegItsSize) {
    std::string png, jpeg;
    // 8 is the bytes in a row: 2 pixels of 4 bytes.
    ASSERT_TRUE(stbi_write_png_to_func(Append, &png, 2, 2, 4, kPixels, 8));
    ASSERT_TRUE(stbi_write_jpg_to_func(Append, &jpeg, 2, 2, 4, kPixels, 95));

    auto fromPng = Texture2D::LoadImage(png);
    ASSERT_NE(fromPng, nullptr);
    EXPECT_EQ(fromPng->width(), 2);
    EXPECT_EQ(fromPng->height(), 2);
    // Red is the highest byte and alpha the lowest, so opaque red is ff 00 00 ff.
    EXPECT_EQ(fromPng->GetPixelRGBA(0, 0), 0xff0000ffu);
    EXPECT_EQ(fromPng->GetPixelRGBA(1, 0), 0x00ff00ffu);
    EXPECT_EQ(fromPng->GetPixelRGBA(0, 1), 0x0000ffffu);

    auto fromJpeg = Texture2D::LoadImage(jpeg);
    ASSERT_NE(fromJpeg, nullptr);
    EXPECT_EQ(fromJpeg->width(), 2);
    // 2 × 2 × 4 = 16: decoding adds an alpha the JPEG lacks. Its colours are not compared, since
    // JPEG is lossy.
    EXPECT_EQ(fromJpeg->Pixels().size(), 16u);
}

TEST(Texture2DDecoding, OtherFormatsAndDamagedImagesAreRefused) {
    std::string bmp, tga, png;
    ASSERT_TRUE(stbi_write_bmp_to_func(Append, &bmp, 2, 2, 4, kPixels));
    ASSERT_TRUE(stbi_write_tga_to_func(Append, &tga, 2, 2, 4, kPixels));
    ASSERT_TRUE(stbi_write_png_to_func(Append, &png, 2, 2, 4, kPixels, 8));
    // 20 bytes of PNG keep the whole 8-byte signature, so this case passes the format check and
    // has to fail in the decoder.
    const std::string cases[] = {bmp, tga, "GIF89a\x02\x00\x02\x00", "plain text", "", png.substr(0, 20)};
    for (const std::string& bytes : cases)
        EXPECT_EQ(Texture2D::LoadImage(bytes), nullptr) << bytes.substr(0, 6);
}

}  // namespace
}  // namespace Tessel
