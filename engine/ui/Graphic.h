#pragma once
// Something drawn in a UI rect: the base of images and labels, with a colour whose alpha fades it.

#include <algorithm>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/graphics/RenderTexture.h"

namespace Tessel {

class Graphic : public Component {
public:
    Color color() const { return color_; }
    void SetColor(Color color) { color_ = color; }
    float alpha() const { return color_.a; }
    void SetAlpha(float alpha) { color_.a = alpha; }

protected:
    Graphic() : Component(false) {}

private:
    Color color_ = Color::White();
};

enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

// A coloured rectangle, optionally showing a named sprite; a filled image shows only fillAmount of
// itself (meters and gauges).
class Image final : public Graphic {
public:
    const std::string& sprite() const { return sprite_; }
    void SetSprite(std::string name) { sprite_ = std::move(name); }
    bool filled() const { return filled_; }
    void SetFilled(bool filled) { filled_ = filled; }
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod method) { fillMethod_ = method; }
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount) { fillAmount_ = Mathf::Clamp01(amount); }  // kept in [0, 1]
    // The way a radial fill turns. Clockwise (the default): Radial90 from up towards the right,
    // Radial180 from the left over the top, Radial360 from the top. Counter-clockwise mirrors the
    // first two (from the right, from the right over the top) and turns the third the other way.
    bool fillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool clockwise) { fillClockwise_ = clockwise; }
    // Rounds the corners of an unfilled image, in UI units; at most half the shorter side is used.
    float cornerRadius() const { return cornerRadius_; }
    void SetCornerRadius(float radius) { cornerRadius_ = std::max(0.0f, radius); }

private:
    std::string sprite_;
    bool filled_ = false;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    float fillAmount_ = 1.0f;
    bool fillClockwise_ = true;
    float cornerRadius_ = 0.0f;
};

// A rect showing a picture made at run time (a video player's target), stretched over the rect
// and tinted by the colour. Nothing is drawn without a texture. A texture that did not change
// since the last frame is not uploaded again.
class RawImage final : public Graphic {
public:
    const std::shared_ptr<RenderTexture>& texture() const { return texture_; }
    void SetTexture(std::shared_ptr<RenderTexture> texture) { texture_ = std::move(texture); }

private:
    std::shared_ptr<RenderTexture> texture_;
};

enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// A copy of the glyphs behind a label that keeps it legible over a busy background: a drop shadow
// offset down and right, or an outline all round, `distance` UI units wide.
enum class TextEffect { None, Shadow, Outline };

// A label. Inline tags such as "<sprite=0>" stay in the text for the renderer to resolve.
class Text final : public Graphic {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    float fontSize() const { return fontSize_; }
    void SetFontSize(float size) { fontSize_ = size; }
    TextAlignment alignment() const { return alignment_; }
    void SetAlignment(TextAlignment alignment) { alignment_ = alignment; }
    TextEffect effect() const { return effect_; }
    Color effectColor() const { return effectColor_; }
    float effectDistance() const { return effectDistance_; }
    void SetEffect(TextEffect effect, Color color = {0, 0, 0, 0.75f}, float distance = 2.0f) {
        effect_ = effect;
        effectColor_ = color;
        effectDistance_ = distance;
    }

private:
    std::string text_;
    float fontSize_ = 36.0f;
    TextAlignment alignment_ = TextAlignment::Center;
    TextEffect effect_ = TextEffect::None;
    Color effectColor_{0, 0, 0, 0.75f};
    float effectDistance_ = 2.0f;
};

}  // namespace Tessel
