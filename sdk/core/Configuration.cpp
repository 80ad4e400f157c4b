#include "sdk/core/Configuration.h"

#include <plist/plist.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>

#include <nlohmann/json.hpp>

namespace ZK {

namespace {

using Json = nlohmann::ordered_json;

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistRoot = std::unique_ptr<void, PlistDeleter>;

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
constexpr std::int64_t kPlistEpochUnixSeconds = 978307200;

std::string Base64(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j)
            group = (group << 8) | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        for (std::size_t j = 0; j < 4; ++j) out += j <= n ? alphabet[(group >> (18 - 6 * j)) & 0x3F] : '=';
    }
    return out;
}

std::string DateText(plist_t node) {
    std::int32_t seconds = 0, microseconds = 0;
    plist_get_date_val(node, &seconds, &microseconds);
    const std::time_t unixSeconds = static_cast<std::time_t>(kPlistEpochUnixSeconds + seconds);
    std::tm utc{};
    gmtime_r(&unixSeconds, &utc);
    char buffer[40];
    std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
    std::string text(buffer, length);
    if (microseconds != 0) {
        char fraction[16];
        std::snprintf(fraction, sizeof fraction, ".%06d", static_cast<int>(std::abs(microseconds)));
        text += fraction;
    }
    return text + "Z";
}

std::string DataText(plist_t node) {
    std::uint64_t length = 0;
    const char* data = plist_get_data_ptr(node, &length);
    return Base64(std::string_view(data ? data : "", data ? length : 0));
}

// Integers are read as signed 64-bit values: the library keeps negative ones in two's complement.
std::int64_t IntegerValue(plist_t node) {
    std::uint64_t value = 0;
    plist_get_uint_val(node, &value);
    return static_cast<std::int64_t>(value);
}

std::string StringValue(plist_t node) {
    if (plist_get_node_type(node) == PLIST_KEY) {
        char* text = nullptr;
        plist_get_key_val(node, &text);
        std::string result = text ? text : "";
        std::free(text);
        return result;
    }
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return text ? std::string(text, length) : std::string();
}

template <class Visit>
void ForEachEntry(plist_t dictionary, Visit&& visit) {
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary, &iterator);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dictionary, iterator, &key, &value);
        if (!value) {
            std::free(key);
            break;
        }
        visit(std::string(key ? key : ""), value);
        std::free(key);
    }
    std::free(iterator);
}

Json JsonOf(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return value != 0;
        }
        case PLIST_UINT:
            return IntegerValue(node);
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return value;
        }
        case PLIST_ARRAY: {
            Json array = Json::array();
            for (std::uint32_t i = 0, n = plist_array_get_size(node); i < n; ++i)
                array.push_back(JsonOf(plist_array_get_item(node, i)));
            return array;
        }
        case PLIST_DICT: {
            Json object = Json::object();
            ForEachEntry(node,
                         [&](std::string key, plist_t value) { object[std::move(key)] = JsonOf(value); });
            return object;
        }
        case PLIST_DATE:
            return DateText(node);
        case PLIST_DATA:
            return DataText(node);
        case PLIST_UID: {
            std::uint64_t value = 0;
            plist_get_uid_val(node, &value);
            return value;
        }
        case PLIST_STRING:
        case PLIST_KEY:
            return StringValue(node);
        default:
            return nullptr;
    }
}

std::string TextOf(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_STRING:
        case PLIST_KEY:
            return StringValue(node);
        case PLIST_BOOLEAN: {
            std::uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return BooleanText(value != 0);
        }
        case PLIST_UINT:
            return IntegerText(IntegerValue(node));
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return RealText(value);
        }
        case PLIST_DATE:
            return DateText(node);
        case PLIST_DATA:
            return DataText(node);
        default:
            return JsonOf(node).dump();
    }
}

}  // namespace

std::string BooleanText(bool value) {
    return value ? "True" : "False";
}

std::string IntegerText(std::int64_t value) {
    return std::to_string(value);
}

std::string IntegerText(std::uint64_t value) {
    return std::to_string(value);
}

std::string RealText(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

Configuration ParseConfiguration(std::string_view bytes) {
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
        throw ConfigurationError("the property list is larger than 4 GiB");
    plist_t parsed = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &parsed);
    if (!parsed) throw ConfigurationError("the bytes are not a property list (XML or binary)");
    PlistRoot root(parsed);

    Configuration configuration;
    if (plist_get_node_type(parsed) != PLIST_DICT) return configuration;
    configuration.reserve(plist_dict_get_size(parsed));
    ForEachEntry(parsed, [&](std::string key, plist_t value) {
        configuration.insert_or_assign(std::move(key), TextOf(value));
    });
    return configuration;
}

}  // namespace ZK
