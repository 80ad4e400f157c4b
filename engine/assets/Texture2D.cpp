/*
 * Turns PNG or JPEG bytes into RGBA pixels: LoadImage checks the signature, lets stb_image decode,
 * and copies the result into the texture's own vector, which GetPixelRGBA reads.
 */
#include "engine/assets/Texture2D.h"

#include <cstring>

#include <stb_image.h>

namespace Tessel {
namespace {

bool StartsWith(std::string_view bytes, std::string_view signature) {
    return bytes.size() >= signature.size() && bytes.substr(0, signature.size()) == signature;
}

// stb_image reads many formats; textures accept only these two.
bool IsPngOrJpeg(std::string_view bytes) {
    return StartsWith(bytes, "\x89PNG\r\n\x1a\n") || StartsWith(bytes, "\xff\xd8\xff");
}

}  // namespace

std::shared_ptr<Texture2D> Texture2D::LoadImage(std::string_view encoded) {
    if (!IsPngOrJpeg(encoded)) return nullptr;
    int width = 0, height = 0, channels = 0;
    // The last argument asks for four channels whatever the file has, so the copy below can count
    // on 4 bytes a pixel.
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(encoded.data()),
                                            static_cast<int>(encoded.size()), &width, &height, &channels, 4);
    if (!pixels) return nullptr;
    auto texture = std::make_shared<Texture2D>();
    texture->width_ = width;
    texture->height_ = height;
    texture->pixels_.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(pixels);
    return texture;
}

std::uint32_t Texture2D::GetPixelRGBA(int x, int y) const {
    // In an image 2 wide, (0, 1) starts at byte (1 × 2 + 0) × 4 = 8.
    const std::uint8_t* p = &pixels_.at((static_cast<std::size_t>(y) * width_ + x) * 4);
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace Tessel
