#pragma once

#include <string_view>

namespace ZK {

// The formats of ads; ToString gives the "ad_type" value of the ad analytics events.
enum class AdType { interstitial = 0, rewarded = 1, banner = 2 };

constexpr std::string_view ToString(AdType type) {
    switch (type) {
        case AdType::interstitial:
            return "interstitial";
        case AdType::rewarded:
            return "rewarded";
        case AdType::banner:
            return "banner";
    }
    return "interstitial";
}

}  // namespace ZK
