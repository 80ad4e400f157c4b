#include "sdk/core/Configuration.h"

#include <plist/plist.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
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

// `seconds` and `microseconds` (of the same sign) from the property-list epoch.
std::string DateText(std::int64_t seconds, std::int32_t microseconds) {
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

std::string DateText(plist_t node) {
    std::int32_t seconds = 0, microseconds = 0;
    plist_get_date_val(node, &seconds, &microseconds);
    return DateText(seconds, microseconds);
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

void AppendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// UTF-8 of big-endian UTF-16 units; a surrogate without its partner is written as U+FFFD.
std::string Utf8OfUtf16(std::string_view units) {
    std::string out;
    out.reserve(units.size());
    const auto unitAt = [&](std::size_t i) {
        return static_cast<std::uint32_t>(ReadBigEndian(units, 2 * i, 2));
    };
    const std::size_t count = units.size() / 2;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count && unitAt(i + 1) >= 0xDC00 &&
            unitAt(i + 1) < 0xE000) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00);
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            unit = 0xFFFD;
        }
        AppendUtf8(out, unit);
    }
    return out;
}

// A binary property list read straight into the configuration. The bytes are "bplist00", the
// objects, a table of their offsets and a 32-byte trailer (the sizes of an offset and of an object
// reference, the object count, the top object, where the table starts). Every read is checked
// against the bytes, and an error names the object and its byte offset. An object is read once per
// reference to it: a budget (kValueCost a value plus the bytes of its text) keeps a small list
// whose containers refer to one another many times over from expanding without limit.
class BinaryPropertyList {
public:
    explicit BinaryPropertyList(std::string_view bytes) : bytes_(bytes) {
        constexpr std::size_t kHeader = 8, kTrailer = 32;
        if (bytes.size() < kHeader + kTrailer)
            throw ConfigurationError("the binary property list is " + std::to_string(bytes.size()) +
                                     " bytes long, too short for its header and trailer");
        const std::size_t trailer = bytes.size() - kTrailer;
        offsetSize_ = static_cast<unsigned char>(bytes[trailer + 6]);
        referenceSize_ = static_cast<unsigned char>(bytes[trailer + 7]);
        objectCount_ = ReadBigEndian(bytes, trailer + 8, 8);
        top_ = ReadBigEndian(bytes, trailer + 16, 8);
        const std::uint64_t table = ReadBigEndian(bytes, trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8 ||
            top_ >= objectCount_ || table < kHeader || table > trailer ||
            objectCount_ > (trailer - table) / offsetSize_)
            throw ConfigurationError("the binary property list's trailer does not fit its " +
                                     std::to_string(bytes.size()) + " bytes: offset size " +
                                     std::to_string(offsetSize_) + ", reference size " +
                                     std::to_string(referenceSize_) + ", " + std::to_string(objectCount_) +
                                     " objects, top object " + std::to_string(top_) +
                                     ", offset table at byte " + std::to_string(table));
        table_ = static_cast<std::size_t>(table);
    }

    Configuration Read() {
        const Object top = At(top_);
        Configuration configuration;
        if (top.marker >> 4 != kDictionary) {
            (void)Text(top, 1);  // checked all the same; the configuration stays empty
            return configuration;
        }
        configuration.reserve(static_cast<std::size_t>(top.count));
        for (std::uint64_t i = 0; i < top.count; ++i) {
            std::string key = KeyText(top, i);
            configuration.insert_or_assign(std::move(key), Text(At(Reference(top, top.count + i)), 2));
        }
        return configuration;
    }

private:
    // Object kinds: the high four bits of an object's first byte.
    static constexpr int kSimple = 0x0, kInteger = 0x1, kReal = 0x2, kDate = 0x3, kData = 0x4, kAscii = 0x5,
                         kUtf16 = 0x6, kUid = 0x8, kArray = 0xA, kSet = 0xC, kDictionary = 0xD;
    static constexpr std::size_t kExpansionBudget = std::size_t{64} << 20, kValueCost = 256;

    struct Object {
        std::uint64_t index;
        std::size_t offset;
        int marker;            // the object's first byte
        std::uint64_t count;   // elements, bytes or UTF-16 units; for numbers, their size in bytes
        std::size_t contents;  // where they start
    };

    [[noreturn]] void Fail(const Object& object, const std::string& problem) const {
        throw ConfigurationError("object " + std::to_string(object.index) + " at byte " +
                                 std::to_string(object.offset) + " of the binary property list: " + problem);
    }

    // The object `index` (below the object count), its size checked against the object area.
    Object At(std::uint64_t index) {
        const std::uint64_t offset =
            ReadBigEndian(bytes_, table_ + static_cast<std::size_t>(index) * offsetSize_, offsetSize_);
        Object object{index, static_cast<std::size_t>(offset), 0, 0, 0};
        if (offset < 8 || offset >= table_)
            Fail(object,
                 "its offset lies outside the object area (bytes 8 to " + std::to_string(table_ - 1) + ")");
        object.marker = static_cast<unsigned char>(bytes_[object.offset]);
        const int kind = object.marker >> 4, low = object.marker & 0x0F;
        std::uint64_t unit = 0;  // bytes per element, for the kinds that have a count
        switch (kind) {
            case kSimple:
                if (low != 0x8 && low != 0x9)
                    Fail(object, "the marker " + Hex(object.marker) + " is unknown");
                return Spend(object, kValueCost);
            case kInteger:
            case kReal:
            case kDate:
            case kUid: {
                // Integers of 1 to 16 bytes, reals of 4 or 8, dates of 8, identifiers of 1 to 4.
                const bool known = kind == kInteger ? low <= 4
                                   : kind == kReal  ? (low == 2 || low == 3)
                                   : kind == kDate  ? low == 3
                                                    : low <= 3;
                if (!known) Fail(object, "the marker " + Hex(object.marker) + " is unknown");
                object.count = kind == kUid ? std::uint64_t(low) + 1 : std::uint64_t{1} << low;
                object.contents = object.offset + 1;
                if (object.count > table_ - object.contents)
                    Fail(object, "the value runs into the offset table");
                return Spend(object, kValueCost);
            }
            case kData:
            case kAscii:
                unit = 1;
                break;
            case kUtf16:
                unit = 2;
                break;
            case kArray:
            case kSet:
                unit = referenceSize_;
                break;
            case kDictionary:
                unit = 2 * referenceSize_;
                break;
            default:
                Fail(object, "the marker " + Hex(object.marker) + " is unknown");
        }
        object.count = low;
        object.contents = object.offset + 1;
        if (low == 0x0F) {  // the count follows as an integer object of 1 to 8 bytes
            const std::size_t at = object.offset + 1;
            const int countMarker = at < table_ ? static_cast<unsigned char>(bytes_[at]) : 0;
            const std::size_t size = std::size_t{1} << (countMarker & 0x0F);
            if (countMarker >> 4 != kInteger || size > 8 || size > table_ - at - 1)
                Fail(object, "the element count after the marker " + Hex(object.marker) + " is unreadable");
            object.count = ReadBigEndian(bytes_, at + 1, size);
            object.contents = at + 1 + size;
        }
        if (object.count > (table_ - object.contents) / unit)
            Fail(object,
                 std::to_string(object.count) + " elements are more than fit before the offset table");
        return Spend(object, kind == kData || kind == kAscii || kind == kUtf16 ? kValueCost + object.count
                                                                               : kValueCost);
    }

    Object Spend(const Object& object, std::uint64_t bytes) {
        if (bytes > budget_)
            Fail(object, "the values expand past " + std::to_string(kExpansionBudget >> 20) +
                             " MiB: objects are referred to too many times over");
        budget_ -= static_cast<std::size_t>(bytes);
        return object;
    }

    static std::string Hex(int marker) {
        static constexpr char digits[] = "0123456789ABCDEF";
        return std::string("0x") + digits[marker >> 4] + digits[marker & 0x0F];
    }

    // The `i`th reference of a container, a checked object index.
    std::uint64_t Reference(const Object& container, std::uint64_t i) const {
        const std::uint64_t reference = ReadBigEndian(
            bytes_, container.contents + static_cast<std::size_t>(i) * referenceSize_, referenceSize_);
        if (reference >= objectCount_)
            Fail(container, "a reference to object " + std::to_string(reference) + ", but the list holds " +
                                std::to_string(objectCount_) + " objects");
        return reference;
    }

    std::string_view Contents(const Object& object, std::uint64_t unit = 1) const {
        return bytes_.substr(object.contents, static_cast<std::size_t>(object.count * unit));
    }

    std::string KeyText(const Object& dictionary, std::uint64_t i) {
        const Object key = At(Reference(dictionary, i));
        const int kind = key.marker >> 4;
        if (kind != kAscii && kind != kUtf16)
            Fail(dictionary,
                 "key " + std::to_string(i) + " is not a string (marker " + Hex(key.marker) + ")");
        std::string text = kind == kAscii ? std::string(Contents(key)) : Utf8OfUtf16(Contents(key, 2));
        if (text.find('\0') != std::string::npos) Fail(dictionary, "a dictionary key holds U+0000");
        return text;
    }

    std::int64_t IntegerOf(const Object& object) const {
        // 16-byte integers keep their low 8 bytes; 8-byte ones are signed (two's complement).
        const std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(object.count), 8);
        return static_cast<std::int64_t>(
            ReadBigEndian(bytes_, object.contents + static_cast<std::size_t>(object.count) - size, size));
    }

    double RealOf(const Object& object) const {
        const std::uint64_t bits =
            ReadBigEndian(bytes_, object.contents, static_cast<std::size_t>(object.count));
        if (object.count == 4) return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        return std::bit_cast<double>(bits);
    }

    std::string DateOf(const Object& object) const {
        const double seconds = std::bit_cast<double>(ReadBigEndian(bytes_, object.contents, 8));
        // Years 1 to 9999, the years that ISO 8601 writes with four digits.
        constexpr double kEarliest = -63113904000.0, kLatest = 252423993599.0;
        if (!(seconds >= kEarliest && seconds <= kLatest))
            Fail(object, "the date " + RealText(seconds) +
                             " (seconds from 2001-01-01) lies outside the years 1 to 9999");
        // Whole seconds and the microseconds after them, rounded to the nearest.
        const double whole = std::floor(seconds);
        std::int64_t count = static_cast<std::int64_t>(whole);
        auto microseconds = static_cast<std::int32_t>(std::lround((seconds - whole) * 1e6));
        if (microseconds == 1'000'000) ++count, microseconds = 0;
        return DateText(count, microseconds);
    }

    // The text form of a value; `depth` is the nesting it has as a container (the root is 1).
    std::string Text(const Object& object, int depth) {
        switch (object.marker >> 4) {
            case kAscii:
                return std::string(Contents(object));
            case kUtf16:
                return Utf8OfUtf16(Contents(object, 2));
            case kSimple:
                return BooleanText(object.marker == 0x09);
            case kInteger:
                return IntegerText(IntegerOf(object));
            case kReal:
                return RealText(RealOf(object));
            case kDate:
                return DateOf(object);
            case kData:
                return Base64(Contents(object));
            case kUid:
                return IntegerText(
                    ReadBigEndian(bytes_, object.contents, static_cast<std::size_t>(object.count)));
            default:
                return JsonOf(object, depth).dump(-1, ' ', false, Json::error_handler_t::replace);
        }
    }

    Json JsonOf(const Object& object, int depth) {
        const int kind = object.marker >> 4;
        switch (kind) {
            case kSimple:
                return object.marker == 0x09;
            case kInteger:
                return IntegerOf(object);
            case kReal:
                return RealOf(object);
            case kUid:
                return ReadBigEndian(bytes_, object.contents, static_cast<std::size_t>(object.count));
            case kArray:
            case kSet:
            case kDictionary:
                break;
            default:
                return Text(object, depth);
        }
        if (depth > Tessel::kMaxJsonDepth)
            Fail(object, "arrays and dictionaries are nested deeper than " +
                             std::to_string(Tessel::kMaxJsonDepth) + " levels");
        if (kind != kDictionary) {
            Json array = Json::array();
            for (std::uint64_t i = 0; i < object.count; ++i)
                array.push_back(JsonOf(At(Reference(object, i)), depth + 1));
            return array;
        }
        Json dictionary = Json::object();
        for (std::uint64_t i = 0; i < object.count; ++i) {
            std::string key = KeyText(object, i);
            dictionary[std::move(key)] = JsonOf(At(Reference(object, object.count + i)), depth + 1);
        }
        return dictionary;
    }

    std::string_view bytes_;
    std::size_t offsetSize_ = 0;
    std::size_t referenceSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t top_ = 0;
    std::size_t table_ = 0;
    std::size_t budget_ = kExpansionBudget;
};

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
    if (bytes.starts_with("bplist00")) return BinaryPropertyList(bytes).Read();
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
