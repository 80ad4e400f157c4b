#pragma once
// Where the ad mechanisms get their house ads (the publisher's own titles, shown through the
// cross-promotion presenters), and the parsing of the parameters that steer them. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/crosspromo/CrossPromoTypes.h"
#include "framework/crosspromo/IAd.h"

namespace ZK {

// A new handle for the next house ad of `unit` (its default placement); null when there is none.
using HouseAdSource =
    std::function<std::shared_ptr<Holmvane::CrossPromo::IAd>(Holmvane::CrossPromo::AdUnit unit)>;

// The cross-promotion service's next ad of the unit, looked up in the framework core at each call;
// no house ad when the service is not registered (or not initialised).
HouseAdSource CrossPromoHouseAds();

// Who served a show request: the ads provider, a house ad, or nobody (the request failed).
enum class AdTurn { None, Provider, House };
const char* ToString(AdTurn turn);

// A decimal integer with optional surrounding blanks and sign ("3", " -1 "); nothing for any other
// text or a number outside int.
std::optional<int> ParseDecimalInteger(std::string_view text);

// A decimal number written in `culture` (empty: the device's current culture), its decimal point
// that culture's separator, with optional surrounding blanks and sign; nothing for any other text.
std::optional<float> ParseCultureNumber(std::string_view text, std::string_view culture = {});

}  // namespace ZK
