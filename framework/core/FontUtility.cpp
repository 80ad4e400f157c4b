/*
 * Opens fonts through SDL2_ttf and checks whether they cover a text. A Font owns its TTF_Font and
 * one TTF_Init call, and its destructor gives both back. ValidateText asks FontHasCharacter about
 * the text's units in turn and at the first gap switches to the cached default font.
 */
#include "framework/core/FontUtility.h"

#include <SDL_ttf.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include "engine/Engine.h"
#include "framework/logger/Log.h"

namespace Holmvane::Utility {
namespace {
constexpr int kPointSize = 16;  // coverage does not depend on the size
constexpr const char* kSystemFallback = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}  // namespace

std::shared_ptr<Font> Font::Load(const std::filesystem::path& file) {
    // SDL2_ttf counts its initialisations, so each successful call needs one TTF_Quit: here when
    // opening fails, otherwise in the destructor.
    if (TTF_Init() != 0) return nullptr;
    TTF_Font* font = TTF_OpenFont(file.c_str(), kPointSize);
    if (!font) {
        TTF_Quit();
        return nullptr;
    }
    return std::shared_ptr<Font>(new Font(file, font));
}

std::shared_ptr<Font> Font::LoadBuiltin(std::string_view resourceName) {
    std::filesystem::path content = Tessel::Engine::Current()
                                        ? Tessel::Engine::Current()->Options().contentPath
                                        : std::filesystem::path(TOSSLINE_CONTENT_DIR);
    std::error_code error;
    std::filesystem::path shipped = content / "Fonts" / std::string(resourceName);
    // A shipped file that exists but cannot be opened as a font also falls through to the system
    // font.
    if (std::filesystem::is_regular_file(shipped, error))
        if (auto font = Load(shipped)) return font;
    return Load(kSystemFallback);
}

Font::~Font() {
    // The font must be closed while the library is still initialised.
    TTF_CloseFont(font_);
    TTF_Quit();
}

bool Font::HasCharacter(char32_t c) const {
    return TTF_GlyphIsProvided32(font_, c) != 0;
}

std::shared_ptr<Font> FontUtility::DefaultFont() {
    // A failed load leaves the cache empty, so the next call tries again; setting a null default
    // has the same effect.
    if (!defaultFont_) defaultFont_ = Font::LoadBuiltin("Arial.ttf");
    return defaultFont_;
}

void FontUtility::SetDefaultFont(std::shared_ptr<Font> font) {
    defaultFont_ = std::move(font);
}

bool FontUtility::FontHasCharacter(const Font* font, char32_t c) {
    switch (c) {
        case 9:
        case 10:
        case 13:
        case 127:
        case 160:
        case 8217:
            return true;
        default:
            return font && font->HasCharacter(c);
    }
}

std::shared_ptr<Font> FontUtility::ValidateText(std::shared_ptr<Font> sourceFont, std::string_view text) {
    icu::UnicodeString units =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    for (std::int32_t i = 0; i < units.length(); ++i) {
        char16_t unit = units.charAt(i);
        // A character above U+FFFF is stored as two surrogates, neither a character by itself:
        // U+1F600 arrives as D83D DE00, and both are passed over.
        if (U16_IS_SURROGATE(unit)) continue;
        if (!FontHasCharacter(sourceFont.get(), unit)) {
            std::string character;
            icu::UnicodeString(unit).toUTF8String(character);
            Log::WarningFormat("Unsupported character {0} ({1}) in text \"{2}\"", character,
                               static_cast<int>(unit), text);
            return DefaultFont();
        }
    }
    return sourceFont;
}

}  // namespace Holmvane::Utility
