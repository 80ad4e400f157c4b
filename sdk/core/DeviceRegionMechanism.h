#pragma once
// The device's country, a component on the facade's child object "DeviceRegionMechanism": the
// native device utility's three-letter code, converted to the two-letter one. Main thread only.

#include <string>
#include <string_view>

#include "engine/Component.h"

namespace ZK {

class DeviceRegionMechanism : public Tessel::Component {
public:
    static constexpr std::string_view ObjectName = "DeviceRegionMechanism";

    // The two-letter code; empty (warning logged) when the utility fails, answers nothing, or
    // answers a code outside the table.
    static std::string GetDeviceLocalization();
    // The two-letter code of a three-letter one in any case ("usa" gives "US"); empty when the code
    // is not in the table. The table holds 126 pairs: the ISO 3166-1 codes of 124 countries, and
    // "SCG" -> "CS", "TAJ" -> "TJ".
    static std::string ConvertISO3ToISO2(std::string_view iso3);
    static std::size_t TableSize();
};

}  // namespace ZK
