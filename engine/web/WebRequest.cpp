/*
 * Gives the error categories short lowercase or abbreviated names for display and looks up
 * response headers by name without regard to letter case.
 */
#include "engine/web/WebRequest.h"

#include <algorithm>
#include <cctype>

namespace Tessel {

std::string_view ToString(WebError error) {
    switch (error) {
        case WebError::None:
            return "none";
        case WebError::Refused:
            return "refused";
        case WebError::TimedOut:
            return "timed out";
        case WebError::Cancelled:
            return "cancelled";
        case WebError::TooLarge:
            return "too large";
        case WebError::Tls:
            return "TLS";
        case WebError::HttpStatus:
            return "HTTP status";
        case WebError::Other:
            return "other";
    }
    // Reached only by a value outside the enumeration, for instance one made by a cast.
    return "other";
}

std::optional<std::string> WebResponse::Header(std::string_view name) const {
    auto sameLetters = [](std::string_view a, std::string_view b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            // The cast is needed because tolower is undefined for negative values, which a plain
            // char can hold for bytes above 127.
            return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
        });
    };
    for (const auto& [key, value] : headers)
        if (sameLetters(key, name)) return value;
    return std::nullopt;
}

}  // namespace Tessel
