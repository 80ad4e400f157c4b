#include "sdk/core/Configuration.h"

#include <locale.h>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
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

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
constexpr std::int64_t kPlistEpochUnixSeconds = 978307200;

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
                return DataText(Contents(object));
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

struct UnsignedText {
    std::uint64_t value;
    std::size_t length;  // of the number's text, 0 when there is no number
    bool overflow;
};

// The forms of C's strtoull, without its locale: leading whitespace, a sign, then digits in `base`
// (0: "0x" hexadecimal, "0" octal, otherwise decimal; 16 also takes "0x"); what follows the digits is
// not read. A negative number wraps around; one past 64 bits gives the largest value.
UnsignedText ParseUnsigned(std::string_view text, int base) {
    constexpr auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    constexpr auto digit = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'z' ? c - 'a' + 10
               : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                                      : 36;
    };
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if ((base == 0 || base == 16) && i + 2 < text.size() && text[i] == '0' && (text[i + 1] | 0x20) == 'x' &&
        digit(text[i + 2]) < 16) {
        base = 16;
        i += 2;
    } else if (base == 0) {
        base = i < text.size() && text[i] == '0' ? 8 : 10;
    }
    const std::size_t digits = i;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size() && digit(text[i]) < base; ++i) {
        const auto d = static_cast<std::uint64_t>(digit(text[i]));
        if (value > (std::numeric_limits<std::uint64_t>::max() - d) / static_cast<std::uint64_t>(base))
            overflow = true;
        value = value * static_cast<std::uint64_t>(base) + d;
    }
    if (i == digits) return {0, 0, false};
    if (overflow) return {std::numeric_limits<std::uint64_t>::max(), i, true};
    return {negative ? 0 - value : value, i, false};
}

// An XML property list read straight into the configuration: the root element (inside any number of
// <plist> elements, after the XML declaration, a DOCTYPE, comments and processing instructions), a
// dictionary of <key> and value elements, each key and value text written once. What follows the
// root element is not read. It accepts what the library that wrote and read these files before
// accepts, with the same values (including its lenient number and base64 forms), except that dates
// must be YYYY-MM-DDTHH:MM:SSZ and U+0000 is refused anywhere. An error names the line and column
// and what was expected there.
class XmlPropertyList {
public:
    explicit XmlPropertyList(std::string_view text) : text_(text) {}

    Configuration Read() {
        if (text_.size() < 8)
            throw ConfigurationError("the property list is " + std::to_string(text_.size()) +
                                     " bytes long; even an empty one takes 8");
        if (const std::size_t nul = text_.find('\0'); nul != std::string_view::npos)
            Fail(nul, "U+0000 is not allowed in an XML property list");
        const Tag root = RootTag();
        Configuration configuration;
        const auto add = [&](std::string key, const Tag& value) {
            configuration.insert_or_assign(std::move(key), TextOf(value, 2));
        };
        if (root.empty && (root.element == Element::kDict || root.element == Element::kArray))
            ForEachOpenRootChild(root, add);
        else if (root.element == Element::kDict)
            ForEachEntry(root, add);
        else
            (void)TextOf(root, 1);  // checked all the same; the configuration stays empty
        return configuration;
    }

private:
    enum class Element {
        kDict,
        kArray,
        kKey,
        kString,
        kInteger,
        kReal,
        kTrue,
        kFalse,
        kDate,
        kData,
        kPlist,
        kOther
    };

    struct Tag {
        std::size_t at;  // the '<'
        std::string_view name;
        Element element;
        bool empty;  // <name/>
    };

    static constexpr std::size_t npos = std::string_view::npos;

    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    [[noreturn]] void Fail(std::size_t at, const std::string& problem) const {
        const std::size_t lineStart = at == 0 ? 0 : text_.rfind('\n', at - 1) + 1;  // npos + 1 is 0
        const auto line =
            1 + std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(lineStart), '\n');
        throw ConfigurationError("line " + std::to_string(line) + ", column " +
                                 std::to_string(at - lineStart + 1) +
                                 " of the XML property list: " + problem);
    }

    // What stands at `at`, for an error: the end of the bytes, a tag, or the first characters of text.
    std::string Found(std::size_t at) const {
        if (at >= text_.size()) return "the end of the bytes";
        if (text_[at] == '<') {  // the tag's name, with its '>' when nothing stands between
            std::size_t end = std::min(text_.find_first_of(" \t\r\n>", at), at + 40);
            if (CharAt(end) == '>') ++end;
            return std::string(text_.substr(at, end - at));
        }
        std::string_view rest = text_.substr(at, 20);
        rest = rest.substr(0, rest.find_first_of("\r\n<"));
        return "'" + std::string(rest) + (rest.size() == 20 ? "...'" : "'");
    }

    // The byte at `at`, U+0000 past the end (which the bytes cannot hold).
    char CharAt(std::size_t at) const { return at < text_.size() ? text_[at] : '\0'; }

    bool Next(std::string_view what) const { return text_.substr(pos_, what.size()) == what; }

    // The end of a construct that runs to `close`: pos_ moves past it.
    void SkipPast(std::string_view close, std::size_t from, const char* what) {
        const std::size_t end = text_.find(close, from);
        if (end == npos)
            Fail(pos_, std::string("the ") + what + " is not closed (no '" + std::string(close) + "')");
        pos_ = end + close.size();
    }

    // Whitespace, comments, processing instructions and DOCTYPE declarations between elements.
    void SkipMisc() {
        for (;;) {
            while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
            if (Next("<!--")) {
                SkipPast("-->", pos_ + 4, "comment");
            } else if (Next("<?")) {
                SkipInstruction();
            } else if (Next("<!DOCTYPE")) {
                SkipDoctype();
            } else {
                return;
            }
        }
    }

    // "<?" up to the next "?>" (the '?' of "<?" counts), which a quoted text ("...") may hold.
    void SkipInstruction() {
        for (std::size_t at = pos_ + 2; at < text_.size(); ++at) {
            if (text_[at] == '"') {
                at = text_.find('"', at + 1);
                if (at == npos) break;
            } else if (text_[at] == '>' && text_[at - 1] == '?') {
                pos_ = at + 1;
                return;
            }
        }
        Fail(pos_, "the processing instruction is not closed (no '?>')");
    }

    // "<!DOCTYPE" up to its '>'; quoted texts ("...") may hold '>', and an internal subset ('[' up to
    // "]>", quoted texts inside) ends the declaration.
    void SkipDoctype() {
        const std::size_t start = pos_;
        bool subset = false;
        for (std::size_t at = pos_ + 9; at < text_.size(); ++at) {
            if (text_[at] == '"') {
                at = text_.find('"', at + 1);
                if (at == npos) Fail(start, "the DOCTYPE declaration is not closed (a '\"' is not)");
            } else if (subset ? text_.substr(at, 2) == "]>" : text_[at] == '>') {
                pos_ = at + (subset ? 2 : 1);
                return;
            } else if (text_[at] == '[') {
                subset = true;
            }
        }
        if (!subset && IsSpace(text_.back())) {  // the bytes may end in whitespace inside it
            pos_ = text_.size();
            return;
        }
        Fail(start,
             std::string("the DOCTYPE declaration is not closed (no '") + (subset ? "]>" : ">") + "')");
    }

    static Element ElementNamed(std::string_view name) {
        static constexpr std::pair<std::string_view, Element> kElements[] = {
            {"key", Element::kKey},   {"string", Element::kString}, {"integer", Element::kInteger},
            {"real", Element::kReal}, {"true", Element::kTrue},     {"false", Element::kFalse},
            {"dict", Element::kDict}, {"array", Element::kArray},   {"date", Element::kDate},
            {"data", Element::kData}, {"plist", Element::kPlist}};
        for (const auto& [known, element] : kElements)
            if (name == known) return element;
        return Element::kOther;
    }

    std::string_view NameAt(std::size_t at) const {
        std::size_t end = at;
        while (end < text_.size() && !IsSpace(text_[end]) && text_[end] != '/' && text_[end] != '>') ++end;
        return text_.substr(at, end - at);
    }

    // The start tag at pos_: its name and whether it is empty (<name/>); attributes are skipped.
    Tag StartTag(const char* expected) {
        const std::size_t at = pos_;
        if (at >= text_.size() || text_[at] != '<' || Next("</"))
            Fail(at, std::string("expected ") + expected + ", found " + Found(at));
        const std::string_view name = NameAt(at + 1);
        if (name.empty()) Fail(at, std::string("expected ") + expected + ", found " + Found(at));
        const bool empty = SkipTagRest(at, at + 1 + name.size());
        return Tag{at, name, ElementNamed(name), empty};
    }

    // From `afterName` past the '>' of the tag at `at`: attributes (quoted texts may hold '>'),
    // then ">" or "/>". Answers whether it ends in "/>".
    bool SkipTagRest(std::size_t at, std::size_t afterName) {
        if (CharAt(afterName) == '/') {
            if (CharAt(afterName + 1) != '>')
                Fail(afterName, "expected '>' after '/' in " + Found(at) + ", found " + Found(afterName + 1));
            pos_ = afterName + 2;
            return true;
        }
        for (std::size_t i = afterName; i < text_.size(); ++i) {
            if (text_[i] == '<') {
                Fail(i, "expected '>' closing the tag " + Found(at) + ", found '<'");
            } else if (text_[i] == '"') {
                i = text_.find('"', i + 1);
                if (i == npos) break;
            } else if (text_[i] == '>') {
                pos_ = i + 1;
                return text_[i - 1] == '/';
            }
        }
        Fail(at, "the tag " + Found(at) + " is not closed (no '>')");
    }

    // The end tag of `tag` at pos_: "</name>" with whitespace before the '>'; that of a container
    // (and of <plist>) may also hold attributes or end in "/>".
    void EndTag(const Tag& tag) {
        const std::size_t at = pos_;
        const std::string_view name = Next("</") ? NameAt(at + 2) : std::string_view();
        if (name != tag.name)
            Fail(at, "expected </" + std::string(tag.name) + "> closing the <" + std::string(tag.name) +
                         "> of line " + LineOf(tag.at) + ", found " + Found(at));
        std::size_t end = at + 2 + name.size();
        if (tag.element == Element::kDict || tag.element == Element::kArray ||
            tag.element == Element::kPlist) {
            (void)SkipTagRest(at, end);
            return;
        }
        while (end < text_.size() && IsSpace(text_[end])) ++end;
        if (CharAt(end) != '>')
            Fail(end, "expected '>' closing </" + std::string(tag.name) + ">, found " + Found(end));
        pos_ = end + 1;
    }

    std::string LineOf(std::size_t at) const {
        return std::to_string(
            1 + std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    }

    // After the prolog and any <plist> tags, the root element's start tag.
    Tag RootTag() {
        for (;;) {
            SkipMisc();
            const Tag tag = StartTag("<plist> or a value element");
            if (tag.element == Element::kPlist && tag.empty)
                Fail(tag.at, "expected <plist> holding a value, found <plist/>");
            if (tag.element != Element::kPlist) return CheckedValue(tag, "<plist> or a value element");
            ++plists_;
        }
    }

    // A value element inside a dictionary or an array.
    Tag ValueTag() { return CheckedValue(StartTag("a value element"), "a value element"); }

    Tag CheckedValue(const Tag& tag, const char* expected) const {
        if (tag.element == Element::kPlist || tag.element == Element::kOther)
            Fail(tag.at, std::string("expected ") + expected +
                             " (dict, array, key, string, integer, real, true, false, date, data), found <" +
                             std::string(tag.name) + ">");
        return tag;
    }

    // The character data of `tag` up to its end tag, comments left out and CDATA sections as they
    // stand, with entities and character references replaced when `decode`. Where the text holds
    // neither comments nor CDATA nor (when decoding) '&', it is a view of the bytes; otherwise it is
    // assembled in `out`.
    std::string_view Content(const Tag& tag, bool decode, std::string& out) {
        if (tag.empty) return {};
        out.clear();
        bool assembled = false;
        for (;;) {
            const std::size_t lt = text_.find('<', pos_);
            if (lt == npos)
                Fail(tag.at, "<" + std::string(tag.name) + "> is not closed: the bytes end first");
            const std::string_view run = text_.substr(pos_, lt - pos_);
            const bool entities = decode && run.find('&') != npos;
            pos_ = lt;
            if (!assembled && !entities && Next("</")) {
                EndTag(tag);
                return run;
            }
            assembled = true;
            if (entities)
                AppendDecoded(run, lt - run.size(), out);
            else
                out += run;
            if (Next("</")) {
                EndTag(tag);
                return out;
            }
            if (Next("<!--")) {
                SkipPast("-->", pos_ + 4, "comment");
            } else if (Next("<![CDATA[")) {
                const std::size_t start = pos_ + 9;
                SkipPast("]]>", start, "CDATA section");
                out += text_.substr(start, pos_ - 3 - start);
            } else {
                Fail(lt, "expected text or </" + std::string(tag.name) + ">, found " + Found(lt));
            }
        }
    }

    // `run` (at byte `at`) with its references replaced: '&' and the text up to the next ';', which is
    // a character reference (#N or #xN) or begins with the name of an entity (amp, lt, gt, quot, apos).
    void AppendDecoded(std::string_view run, std::size_t at, std::string& out) const {
        static constexpr std::pair<std::string_view, char> kEntities[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        for (std::size_t i = 0;;) {
            const std::size_t amp = run.find('&', i);
            out += run.substr(i, amp - i);
            if (amp == npos) return;
            if (amp + 1 == run.size()) {  // a '&' that ends the text stands for itself
                out += '&';
                return;
            }
            const std::size_t semicolon = run.find(';', amp);
            constexpr std::string_view kExpected =
                "expected an entity (&amp; &lt; &gt; &quot; &apos;) or a character reference (&#N; &#xN;), "
                "found ";
            if (semicolon == npos) Fail(at + amp, std::string(kExpected) + Found(at + amp));
            const std::string_view name = run.substr(amp + 1, semicolon - amp - 1);
            i = semicolon + 1;
            if (name.starts_with('#')) {
                const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
                const std::string_view digits = name.substr(hex ? 2 : 1);
                const UnsignedText number = ParseUnsigned(digits, hex ? 16 : 10);
                // At most 8 characters between '&' and ';', as the library that wrote these lists reads them.
                if (name.size() > 8 || number.length == 0 || number.length != digits.size() ||
                    number.overflow || number.value == 0 || number.value > 0x10FFFF)
                    Fail(at + amp, "the character reference &" + std::string(name) +
                                       "; is not a number naming a Unicode character other than U+0000");
                AppendUtf8(out, static_cast<std::uint32_t>(number.value));
                continue;
            }
            const auto entity =
                std::find_if(std::begin(kEntities), std::end(kEntities),
                             [&](const auto& known) { return name.starts_with(known.first); });
            if (entity == std::end(kEntities))
                Fail(at + amp, std::string(kExpected) + "&" + std::string(name) + ";");
            out += entity->second;
        }
    }

    // Calls visit(key, value tag) for each entry of the dictionary `tag`, with pos_ past the value
    // when it returns. A key without a value before </dict> is left out.
    template <class Visit>
    void ForEachEntry(const Tag& tag, Visit&& visit) {
        if (tag.empty) return;
        std::string key;
        for (;;) {
            SkipMisc();
            if (Next("</")) return EndTag(tag);
            const std::size_t at = pos_;
            const Tag keyTag = CharAt(at) == '<' ? StartTag("<key>") : Tag{at, {}, Element::kOther, false};
            if (keyTag.element != Element::kKey || keyTag.empty)
                Fail(at, "expected <key> or </" + std::string(tag.name) + ">, found " + Found(at));
            std::string text(Content(keyTag, true, key));
            SkipMisc();
            if (Next("</")) return EndTag(tag);
            visit(std::move(text), ValueTag());
        }
    }

    // An empty <dict/> or <array/> at the root holds the elements that follow it: entries of a
    // dictionary, values of an array, with </plist> closing the <plist> tags around the root. The
    // bytes may end once every <plist> is closed; a <plist> tag outside them all ends the list.
    // That is how the library that wrote these lists reads them.
    template <class Visit>
    void ForEachOpenRootChild(const Tag& root, Visit&& visit) {
        const Tag plist{root.at, "plist", Element::kPlist, false};
        std::optional<std::string> key;
        std::string keyText;
        for (;;) {
            SkipMisc();
            if (pos_ >= text_.size()) {
                if (plists_ > 0) Fail(pos_, "expected </plist>, found the end of the bytes");
                return;
            }
            if (Next("</")) {
                if (plists_ == 0) Fail(pos_, "expected a value element, found " + Found(pos_));
                EndTag(plist);
                --plists_;
                continue;
            }
            const Tag tag = StartTag(key || root.element == Element::kArray ? "a value element" : "<key>");
            if (tag.element == Element::kPlist) {
                if (plists_ == 0) return;
                if (tag.empty) Fail(tag.at, "expected <plist> holding a value, found <plist/>");
                ++plists_;
            } else if (root.element == Element::kArray) {
                (void)TextOf(CheckedValue(tag, "a value element"), 2);
            } else if (key) {
                visit(std::move(*key), CheckedValue(tag, "a value element"));
                key.reset();
            } else {
                if (tag.element != Element::kKey || tag.empty)
                    Fail(tag.at, "expected <key>, found " + Found(tag.at));
                key.emplace(Content(tag, true, keyText));
            }
        }
    }

    // The text form of the value `tag`; `depth` is the nesting it has as a container (the root is 1).
    std::string TextOf(const Tag& tag, int depth) {
        switch (tag.element) {
            case Element::kKey:
            case Element::kString:
                return std::string(Content(tag, true, scratch_));
            case Element::kTrue:
            case Element::kFalse:
                (void)Content(tag, false, scratch_);
                return BooleanText(tag.element == Element::kTrue);
            case Element::kInteger:
                return IntegerText(IntegerOf(tag));
            case Element::kReal:
                return RealText(RealOf(tag));
            case Element::kDate:
                return DateOf(tag);
            case Element::kData:
                return DataText(BytesOf(tag));
            default:
                return JsonOf(tag, depth).dump(-1, ' ', false, Json::error_handler_t::replace);
        }
    }

    Json JsonOf(const Tag& tag, int depth) {
        switch (tag.element) {
            case Element::kTrue:
            case Element::kFalse:
                (void)Content(tag, false, scratch_);
                return tag.element == Element::kTrue;
            case Element::kInteger:
                return IntegerOf(tag);
            case Element::kReal:
                return RealOf(tag);
            case Element::kArray:
            case Element::kDict:
                break;
            default:
                return TextOf(tag, depth);
        }
        if (!tag.empty && depth > Tessel::kMaxJsonDepth)
            Fail(tag.at, "arrays and dictionaries are nested deeper than " +
                             std::to_string(Tessel::kMaxJsonDepth) + " levels");
        if (tag.element == Element::kDict) {
            Json dictionary = Json::object();
            ForEachEntry(tag, [&](std::string key, const Tag& value) {
                dictionary[std::move(key)] = JsonOf(value, depth + 1);
            });
            return dictionary;
        }
        Json array = Json::array();
        if (tag.empty) return array;
        for (;;) {
            SkipMisc();
            if (Next("</")) {
                EndTag(tag);
                return array;
            }
            array.push_back(JsonOf(ValueTag(), depth + 1));
        }
    }

    // The integer forms of C's strtoull with base 0 (decimal, 0x hexadecimal, 0 octal; what follows
    // the digits ignored), after leading whitespace and a sign that negates or keeps what follows.
    std::int64_t IntegerOf(const Tag& tag) {
        std::string_view text = Content(tag, false, scratch_);
        while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
            text.remove_prefix(1);
        const bool negative = text.starts_with('-');
        if (negative || text.starts_with('+')) text.remove_prefix(1);
        const std::uint64_t value = ParseUnsigned(text, 0).value;
        return static_cast<std::int64_t>(negative ? 0 - value : value);
    }

    // C's strtod in the "C" locale: decimal and hexadecimal forms, infinity and NaN, what follows
    // the number ignored, 0 for text that is no number.
    double RealOf(const Tag& tag) {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
        const std::string text(Content(tag, false, scratch_));  // strtod_l reads up to a NUL
        return strtod_l(text.c_str(), nullptr, c);
    }

    std::string DateOf(const Tag& tag) {
        std::string_view text = Content(tag, false, scratch_);
        while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
        while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
        const auto field = [&](std::size_t at, std::size_t digits) {
            int value = 0;
            for (std::size_t i = at; i < at + digits; ++i) {
                if (text[i] < '0' || text[i] > '9') return -1;
                value = value * 10 + (text[i] - '0');
            }
            return value;
        };
        constexpr std::string_view kForm = "YYYY-MM-DDTHH:MM:SSZ";
        bool separators = text.size() == kForm.size();
        for (std::size_t i = 0; separators && i < kForm.size(); ++i)
            if (kForm[i] == '-' || kForm[i] == 'T' || kForm[i] == ':' || kForm[i] == 'Z')
                separators = text[i] == kForm[i];
        const int year = separators ? field(0, 4) : -1, month = separators ? field(5, 2) : -1,
                  day = separators ? field(8, 2) : -1, hour = separators ? field(11, 2) : -1,
                  minute = separators ? field(14, 2) : -1, second = separators ? field(17, 2) : -1;
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] + (month == 2 && leap) ||
            hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
            Fail(tag.at, "expected a date of the form YYYY-MM-DDTHH:MM:SSZ (years 1 to 9999), found '" +
                             std::string(text.substr(0, 40)) + "'");
        // Days from 1970-01-01 to the civil date (the proleptic Gregorian calendar).
        const int y = year - (month <= 2), era = y / 400, yearOfEra = y - era * 400;
        const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
        const std::int64_t days = std::int64_t{era} * 146097 + yearOfEra * 365 + yearOfEra / 4 -
                                  yearOfEra / 100 + dayOfYear - 719468;
        return DateText(days * 86400 + hour * 3600 + minute * 60 + second - kPlistEpochUnixSeconds, 0);
    }

    // Base64 as the library read it: characters outside the alphabet and '=' skipped, every four
    // left giving the bytes whose six-bit halves are not '=', an incomplete group at the end dropped.
    std::string BytesOf(const Tag& tag) {
        const std::string_view text = Content(tag, false, scratch_);
        std::string bytes;
        bytes.reserve(text.size() / 4 * 3);
        int group[4], filled = 0;
        for (const char c : text) {
            const int value = c >= 'A' && c <= 'Z'   ? c - 'A'
                              : c >= 'a' && c <= 'z' ? c - 'a' + 26
                              : c >= '0' && c <= '9' ? c - '0' + 52
                              : c == '+'             ? 62
                              : c == '/'             ? 63
                              : c == '='             ? kPadding
                                                     : -1;
            if (value < 0) continue;
            group[filled++] = value;
            if (filled < 4) continue;
            filled = 0;
            const auto bits = [&](int i) { return group[i] == kPadding ? 0 : group[i]; };
            const char out[3] = {static_cast<char>(bits(0) << 2 | bits(1) >> 4),
                                 static_cast<char>(bits(1) << 4 | bits(2) >> 2),
                                 static_cast<char>(bits(2) << 6 | bits(3))};
            for (int i = 0; i < 3; ++i)
                if (group[i] != kPadding && group[i + 1] != kPadding) bytes += out[i];
        }
        return bytes;
    }
    static constexpr int kPadding = 64;

    std::string_view text_;
    std::size_t pos_ = 0;
    int plists_ = 0;       // <plist> tags around the root
    std::string scratch_;  // the text of a value element that holds comments or CDATA
};
}  // namespace

std::string DataText(std::string_view bytes) {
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

std::string DateText(std::int64_t seconds, std::int32_t microseconds) {
    const std::time_t unixSeconds = static_cast<std::time_t>(kPlistEpochUnixSeconds + seconds);
    std::tm utc{};
    gmtime_r(&unixSeconds, &utc);
    // Four digits of year also before the year 1000, which strftime's %Y writes shorter.
    char text[48];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", utc.tm_year + 1900,
                               utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    if (microseconds != 0)
        length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), ".%06d",
                                static_cast<int>(std::abs(microseconds)));
    return std::string(text, static_cast<std::size_t>(length)) + "Z";
}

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
    if (bytes.starts_with("bplist00")) return BinaryPropertyList(bytes).Read();
    return XmlPropertyList(bytes).Read();
}

}  // namespace ZK
