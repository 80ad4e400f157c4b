#include "sdk/core/Configuration.h"

#include <plist/plist.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/JsonText.h"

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

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

template <class Visit>
void ForEachEntry(plist_t dictionary, Visit&& visit) {
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary, &iterator);
    const std::unique_ptr<void, FreeDeleter> ownedIterator(iterator);  // also when `visit` throws
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dictionary, iterator, &key, &value);
        const std::unique_ptr<char, FreeDeleter> ownedKey(key);
        if (!value) break;
        visit(std::string(key ? key : ""), value);
    }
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
            // Strings of a binary list may hold bytes that are not UTF-8 (Latin-1 text): written
            // as U+FFFD rather than failing the whole configuration.
            return JsonOf(node).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

// Big-endian unsigned integer of `size` bytes (1 to 8) at `at`; the caller checked the bounds.
std::uint64_t ReadBigEndian(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Checks a binary property list for what the library's own parse and accessors do not survive: a
// dictionary key holding U+0000 (the key accessor asserts) and containers nested deeper than
// Tessel::kMaxJsonDepth (the parse, the conversion and the free recurse once per level). Malformed
// tables are left to the library, which refuses them; this only walks what lies within the bytes.
void CheckBinary(std::string_view bytes) {
    constexpr std::size_t kTrailer = 32;
    if (bytes.size() < 8 + kTrailer) return;
    const std::size_t trailer = bytes.size() - kTrailer;
    const std::size_t offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
    const std::size_t refSize = static_cast<unsigned char>(bytes[trailer + 7]);
    const std::uint64_t count = ReadBigEndian(bytes, trailer + 8, 8);
    const std::uint64_t top = ReadBigEndian(bytes, trailer + 16, 8);
    const std::uint64_t table = ReadBigEndian(bytes, trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || top >= count || table > trailer ||
        count > (trailer - table) / offsetSize)
        return;

    // The offset of object `index`, or npos when it lies outside the object area.
    const auto offsetOf = [&](std::uint64_t index) {
        const std::uint64_t offset =
            ReadBigEndian(bytes, static_cast<std::size_t>(table + index * offsetSize), offsetSize);
        return offset >= 8 && offset < table ? static_cast<std::size_t>(offset) : std::string_view::npos;
    };
    // The element count of the object at `offset` and where its contents start; nothing when the
    // count does not fit in the bytes.
    const auto countAt = [&](std::size_t offset) -> std::optional<std::pair<std::uint64_t, std::size_t>> {
        const std::uint64_t info = static_cast<unsigned char>(bytes[offset]) & 0x0F;
        if (info != 0x0F) return std::pair{info, offset + 1};
        if (offset + 2 > table || (static_cast<unsigned char>(bytes[offset + 1]) & 0xF0) != 0x10)
            return std::nullopt;
        const std::size_t size = std::size_t{1} << (static_cast<unsigned char>(bytes[offset + 1]) & 0x0F);
        if (size > 8 || offset + 2 + size > table) return std::nullopt;
        return std::pair{ReadBigEndian(bytes, offset + 2, size), offset + 2 + size};
    };
    const auto keyHoldsNul = [&](std::uint64_t index) {
        const std::size_t offset = index < count ? offsetOf(index) : std::string_view::npos;
        if (offset == std::string_view::npos) return false;
        const int type = static_cast<unsigned char>(bytes[offset]) >> 4;
        const auto length = countAt(offset);
        if ((type != 0x5 && type != 0x6) || !length) return false;
        const std::uint64_t unit = type == 0x5 ? 1 : 2;
        if (length->first > (table - length->second) / unit) return false;
        const std::string_view text =
            bytes.substr(length->second, static_cast<std::size_t>(length->first * unit));
        if (unit == 1) return text.find('\0') != std::string_view::npos;
        for (std::size_t i = 0; i + 1 < text.size(); i += 2)
            if (text[i] == 0 && text[i + 1] == 0) return true;
        return false;
    };

    // Depth-first from the top object with an explicit stack: the depth of each container path,
    // every dictionary's keys checked on the way. A container reached again on a longer path is
    // walked again, which bounds the work by the depth limit times the references.
    struct Pending {
        std::uint64_t index;
        int depth;
    };
    std::vector<Pending> stack{{top, 1}};
    std::vector<int> deepestSeen(static_cast<std::size_t>(count), 0);
    while (!stack.empty()) {
        const Pending item = stack.back();
        stack.pop_back();
        const std::size_t offset = offsetOf(item.index);
        if (offset == std::string_view::npos) continue;
        const int type = static_cast<unsigned char>(bytes[offset]) >> 4;
        if (type != 0xA && type != 0xC && type != 0xD) continue;  // not a container
        if (item.depth > Tessel::kMaxJsonDepth)
            throw ConfigurationError("arrays and dictionaries are nested deeper than " +
                                     std::to_string(Tessel::kMaxJsonDepth) + " levels");
        int& deepest = deepestSeen[static_cast<std::size_t>(item.index)];
        if (item.depth <= deepest) continue;  // its contents were already walked from this deep or deeper
        deepest = item.depth;
        const auto length = countAt(offset);
        if (!length || length->first > table) continue;
        const std::uint64_t references = type == 0xD ? length->first * 2 : length->first;
        if (references > (table - length->second) / refSize) continue;
        for (std::uint64_t i = 0; i < references; ++i) {
            const std::uint64_t child = ReadBigEndian(bytes, length->second + i * refSize, refSize);
            if (type == 0xD && i < length->first && keyHoldsNul(child))
                throw ConfigurationError("a dictionary key holds U+0000");
            if (child < count) stack.push_back({child, item.depth + 1});
        }
    }
}

// Checks an XML property list's nesting of <array> and <dict> elements against the same limit,
// skipping comments and character data, where such text does not count.
void CheckXml(std::string_view text) {
    int depth = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--")) {
            at = text.find("-->", at);
            if (at == std::string_view::npos) return;
        } else if (rest.starts_with("<![CDATA[")) {
            at = text.find("]]>", at);
            if (at == std::string_view::npos) return;
        } else if (rest.starts_with("</array") || rest.starts_with("</dict")) {
            --depth;
        } else if (rest.starts_with("<array") || rest.starts_with("<dict")) {
            const std::size_t close = text.find('>', at);
            if (close == std::string_view::npos) return;
            if (text[close - 1] != '/' && ++depth > Tessel::kMaxJsonDepth)
                throw ConfigurationError("arrays and dictionaries are nested deeper than " +
                                         std::to_string(Tessel::kMaxJsonDepth) + " levels");
        }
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

std::optional<double> ParseReal(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

Configuration ParseConfiguration(std::string_view bytes) {
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
        throw ConfigurationError("the property list is larger than 4 GiB");
    if (bytes.starts_with("bplist00"))
        CheckBinary(bytes);
    else
        CheckXml(bytes);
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
