/*
 * Turns the device's three-letter country code into a two-letter one. GetDeviceLocalization asks
 * the Java utility object for the code and passes it to ConvertISO3ToISO2, which uppercases it and
 * searches a table fixed at compile time. An empty string is the result on both failure paths, a
 * Java error and a code without a match; the logged warning tells them apart. Nothing is cached,
 * so each call goes to Java again.
 */
#include "sdk/core/DeviceRegionMechanism.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/DebugLog.h"
#include "platform/bridge/AndroidJava.h"
#include "sdk/core/AndroidUtils.h"

namespace ZK {

namespace {

struct Pair {
    std::string_view first;   // three-letter code
    std::string_view second;  // two-letter code
};

// Sorted by the three-letter code, for a binary search.
constexpr std::array<Pair, 126> kIso3ToIso2 = {{
    {"AFG", "AF"}, {"ALB", "AL"}, {"ARE", "AE"}, {"ARG", "AR"}, {"ARM", "AM"}, {"AUS", "AU"}, {"AUT", "AT"},
    {"AZE", "AZ"}, {"BEL", "BE"}, {"BGD", "BD"}, {"BGR", "BG"}, {"BHR", "BH"}, {"BIH", "BA"}, {"BLR", "BY"},
    {"BLZ", "BZ"}, {"BOL", "BO"}, {"BRA", "BR"}, {"BRN", "BN"}, {"CAN", "CA"}, {"CHE", "CH"}, {"CHL", "CL"},
    {"CHN", "CN"}, {"COL", "CO"}, {"CRI", "CR"}, {"CZE", "CZ"}, {"DEU", "DE"}, {"DNK", "DK"}, {"DOM", "DO"},
    {"DZA", "DZ"}, {"ECU", "EC"}, {"EGY", "EG"}, {"ESP", "ES"}, {"EST", "EE"}, {"ETH", "ET"}, {"FIN", "FI"},
    {"FRA", "FR"}, {"FRO", "FO"}, {"GBR", "GB"}, {"GEO", "GE"}, {"GRC", "GR"}, {"GRL", "GL"}, {"GTM", "GT"},
    {"HKG", "HK"}, {"HND", "HN"}, {"HRV", "HR"}, {"HUN", "HU"}, {"IDN", "ID"}, {"IND", "IN"}, {"IRL", "IE"},
    {"IRN", "IR"}, {"IRQ", "IQ"}, {"ISL", "IS"}, {"ISR", "IL"}, {"ITA", "IT"}, {"JAM", "JM"}, {"JOR", "JO"},
    {"JPN", "JP"}, {"KAZ", "KZ"}, {"KEN", "KE"}, {"KGZ", "KG"}, {"KHM", "KH"}, {"KOR", "KR"}, {"KWT", "KW"},
    {"LAO", "LA"}, {"LBN", "LB"}, {"LBY", "LY"}, {"LIE", "LI"}, {"LKA", "LK"}, {"LTU", "LT"}, {"LUX", "LU"},
    {"LVA", "LV"}, {"MAC", "MO"}, {"MAR", "MA"}, {"MCO", "MC"}, {"MDV", "MV"}, {"MEX", "MX"}, {"MKD", "MK"},
    {"MLT", "MT"}, {"MNE", "ME"}, {"MNG", "MN"}, {"MYS", "MY"}, {"NGA", "NG"}, {"NIC", "NI"}, {"NLD", "NL"},
    {"NOR", "NO"}, {"NPL", "NP"}, {"NZL", "NZ"}, {"OMN", "OM"}, {"PAK", "PK"}, {"PAN", "PA"}, {"PER", "PE"},
    {"PHL", "PH"}, {"POL", "PL"}, {"PRI", "PR"}, {"PRT", "PT"}, {"PRY", "PY"}, {"QAT", "QA"}, {"ROU", "RO"},
    {"RUS", "RU"}, {"RWA", "RW"}, {"SAU", "SA"}, {"SCG", "CS"}, {"SEN", "SN"}, {"SGP", "SG"}, {"SLV", "SV"},
    {"SRB", "RS"}, {"SVK", "SK"}, {"SVN", "SI"}, {"SWE", "SE"}, {"SYR", "SY"}, {"TAJ", "TJ"}, {"THA", "TH"},
    {"TKM", "TM"}, {"TTO", "TT"}, {"TUN", "TN"}, {"TUR", "TR"}, {"TWN", "TW"}, {"UKR", "UA"}, {"URY", "UY"},
    {"USA", "US"}, {"UZB", "UZ"}, {"VEN", "VE"}, {"VNM", "VN"}, {"YEM", "YE"}, {"ZAF", "ZA"}, {"ZWE", "ZW"},
}};

// Compares neighbours with a strict less-than, so a duplicate code fails as well as one out of
// order.
constexpr bool SortedByCode() {
    for (std::size_t i = 1; i < kIso3ToIso2.size(); ++i)
        if (!(kIso3ToIso2[i - 1].first < kIso3ToIso2[i].first)) return false;
    return true;
}
// Stops the build when a row is added in the wrong place. Too few rows for the declared size fail
// too: the missing ones hold empty codes, which sort before "ZWE".
static_assert(SortedByCode(), "the lookup is a binary search");

}  // namespace

std::size_t DeviceRegionMechanism::TableSize() {
    return kIso3ToIso2.size();
}

std::string DeviceRegionMechanism::ConvertISO3ToISO2(std::string_view iso3) {
    std::string upper(iso3);
    // The table holds capitals only, so the input is raised first. The unsigned char parameter
    // matters because std::toupper is undefined for negative values, which a plain char can hold.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    const auto found =
        std::lower_bound(kIso3ToIso2.begin(), kIso3ToIso2.end(), upper,
                         [](const Pair& pair, const std::string& code) { return pair.first < code; });
    // lower_bound gives the first row not less than the code, which need not be a match: "XXX"
    // lands on "YEM", "ZZZ" on the end, and both give an empty result.
    if (found == kIso3ToIso2.end() || found->first != upper) return {};
    return std::string(found->second);
}

std::string DeviceRegionMechanism::GetDeviceLocalization() {
    std::string iso3;
    try {
        const auto utils = Platform::AndroidJavaClass(AndroidUtils::UtilsClass)
                               .CallStatic<Platform::AndroidJavaObject>("instance");
        // Thrown here so that a null instance takes the same path as a failed call: the catch
        // below logs it and returns empty.
        if (utils.IsNull()) throw Platform::JavaException("instance() returned null");
        iso3 = utils.Call<std::string>("getISOCountry");
    } catch (const Platform::JavaException& error) {
        Tessel::Debug::LogWarning(std::string("DeviceRegionMechanism: getISOCountry failed, no region: ") +
                                  error.what());
        return {};
    }
    std::string iso2 = ConvertISO3ToISO2(iso3);
    // Also reached when Java answers with an empty code, which matches no row and shows as "" in
    // the warning.
    if (iso2.empty())
        Tessel::Debug::LogWarning("DeviceRegionMechanism: the device's country code \"" + iso3 +
                                  "\" is not in the table, no region");
    return iso2;
}

}  // namespace ZK
