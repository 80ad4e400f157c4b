#pragma once
// The sample creatives of the cross-promotion file area (content/cdn/crosspromo/): for each
// promoted application two banners and a short looping video, drawn from its name and colours.
// The same input gives the same files, so regenerating them changes nothing unless the drawing
// did.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/graphics/RenderTexture.h"

namespace Creatives {

enum class Motif { HoppingBall, SlidingTiles, OrbitingMoon };

struct PromotedApp {
    std::string slug;  // the folder of its creatives
    std::string name;  // as the player sees it
    Tessel::Color background, ground, accent;
    Motif motif;
};

// skyhop, tilerush, orbitfarm.
const std::vector<PromotedApp>& PromotedApps();

inline constexpr int kVideoSize = 160;  // pixels, square
inline constexpr int kVideoFrameRate = 30;
inline constexpr int kVideoFrames = 60;  // two seconds; the motion comes round to where it began

// Renders text with a TrueType font. Throws std::runtime_error naming the file when it is not a
// readable font.
class Font {
public:
    explicit Font(const std::filesystem::path& file);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Width in pixels of `text` (ASCII) at `pixelHeight`.
    float Width(std::string_view text, float pixelHeight) const;
    // Blends `text` into `target` with its left end at `x` and its baseline at `baseline`.
    void Draw(Tessel::RenderTexture& target, std::string_view text, float x, float baseline,
              float pixelHeight, Tessel::Color color) const;

private:
    struct Face;
    std::vector<unsigned char> bytes_;
    std::unique_ptr<Face> face_;
};

Tessel::RenderTexture DrawBanner(const PromotedApp& app, int width, int height, const Font& font);
// Frame `frame` of the app's video.
Tessel::RenderTexture DrawVideoFrame(const PromotedApp& app, int frame, const Font& font);

// Writes <folder>/<slug>/banner_320x50.png, banner_728x90.png and video.mp4 for every promoted
// app, making the folders. Throws std::runtime_error naming the file that cannot be written.
void WriteSampleCreatives(const std::filesystem::path& folder, const Font& font);

}  // namespace Creatives
