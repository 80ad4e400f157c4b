/*
 * Holds the SDK's version as a string constant readable at compile time.
 */
#pragma once

#include <string_view>

namespace ZK {

struct ZKSDKVersion {
    static constexpr std::string_view Version = "1.27.0";
};

}  // namespace ZK
