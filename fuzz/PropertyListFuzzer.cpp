// The SDK's property-list configuration, XML or binary, from any bytes: a configuration or a
// ConfigurationError, nothing else (no crash, assertion, leak or sanitizer report).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sdk/core/Configuration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const ZK::Configuration configuration =
            ZK::ParseConfiguration(std::string_view(reinterpret_cast<const char*>(data), size));
        for (const auto& [key, value] : configuration) (void)(key.size() + value.size());
    } catch (const ZK::ConfigurationError&) {
    }
    return 0;
}
