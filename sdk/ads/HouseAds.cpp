/*
 * Parses the numeric parameters that steer the ads and supplies the default source of house ads.
 * Both public parsers trim blanks and hand the text to one shared helper, which accepts it only
 * when the whole of it is a number. The culture-aware parser first rewrites the text with a "." as
 * decimal point, because the helper knows no other. Nothing here keeps state between calls.
 */
#include "sdk/ads/HouseAds.h"

#include <cctype>
#include <charconv>
#include <string>

#include "framework/core/Core.h"
#include "framework/core/TextUtility.h"
#include "framework/crosspromo/CrossPromoService.h"

namespace ZK {
namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

template <class Number>
std::optional<Number> ParseWhole(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // from_chars takes a minus but no plus; a second sign is refused with any other stray character.
    if (text.empty() || text.front() == '+') return std::nullopt;
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A leftover character counts as failure: "3x" parses as 3 but stops before the x, so the
    // result is nothing.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

HouseAdSource CrossPromoHouseAds() {
    // The lookup sits inside the lambda, so a source made before the service is registered still
    // finds it on a later call.
    return [](Holmvane::CrossPromo::AdUnit unit) -> std::shared_ptr<Holmvane::CrossPromo::IAd> {
        auto* service = Holmvane::Core::GetService<Holmvane::CrossPromo::CrossPromoService>();
        return service ? service->GetAd(unit) : nullptr;
    };
}

const char* ToString(AdTurn turn) {
    switch (turn) {
        case AdTurn::Provider:
            return "provider";
        case AdTurn::House:
            return "house";
        case AdTurn::None:
            break;
    }
    return "none";
}

std::optional<int> ParseDecimalInteger(std::string_view text) {
    return ParseWhole<int>(Trimmed(text));
}

std::optional<float> ParseCultureNumber(std::string_view text, std::string_view culture) {
    const std::string_view number = Trimmed(text);
    const std::string separator = Holmvane::Utility::TextUtility::DecimalSeparator(culture);
    if (separator == ".") return ParseWhole<float>(number);
    // A "." is no decimal point in this culture: refused rather than read as a different number.
    if (number.find('.') != std::string_view::npos) return std::nullopt;
    // With "," as separator, "1,5" becomes "1.5" and is read, while "1,5,2" becomes "1.5,2" and is
    // refused at the second comma.
    const auto at = number.find(separator);
    if (at == std::string_view::npos) return ParseWhole<float>(number);
    std::string invariant(number.substr(0, at));
    invariant += '.';
    invariant += number.substr(at + separator.size());
    return ParseWhole<float>(invariant);
}

}  // namespace ZK
