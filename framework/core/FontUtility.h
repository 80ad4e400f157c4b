#pragma once
// Checks that a font can draw a text, falling back to the built-in font. Main thread only.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

typedef struct _TTF_Font TTF_Font;

namespace Holmvane::Utility {

// A TrueType font whose character coverage is the font file's own (SDL2_ttf).
class Font {
public:
    // Opens `file`; null when it is not a readable font.
    static std::shared_ptr<Font> Load(const std::filesystem::path& file);
    // The engine's built-in font resource "Arial.ttf": the project's "Fonts/Arial.ttf" in the
    // content folder when it ships one, else the system's DejaVu Sans. Null when neither exists.
    static std::shared_ptr<Font> LoadBuiltin(std::string_view resourceName);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::filesystem::path& File() const { return file_; }
    bool HasCharacter(char32_t c) const;

private:
    Font(std::filesystem::path file, TTF_Font* font) : file_(std::move(file)), font_(font) {}
    std::filesystem::path file_;
    TTF_Font* font_;
};

class FontUtility {
public:
    // The fallback font; read while empty, it is loaded from the built-in "Arial.ttf" and cached.
    static std::shared_ptr<Font> DefaultFont();
    static void SetDefaultFont(std::shared_ptr<Font> font);

    // True for tab, line feed, carriage return, delete, no-break space and U+2019 whatever the
    // font; otherwise the font's own answer (false without a font).
    static bool FontHasCharacter(const Font* font, char32_t c);

    // `sourceFont` when it has every UTF-16 unit of `text` (surrogates skipped); otherwise logs the
    // first unsupported character as a warning and answers DefaultFont().
    static std::shared_ptr<Font> ValidateText(std::shared_ptr<Font> sourceFont, std::string_view text);

private:
    static inline std::shared_ptr<Font> defaultFont_;
};

}  // namespace Holmvane::Utility
