// The XML reader beside the library that read XML property lists before it: on thousands of
// generated lists (every value kind, nesting, entities and character references, comments, CDATA,
// odd whitespace, the lenient number and base64 forms) and on mutated copies of them, both read the
// same configuration or both refuse the bytes.

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/JsonText.h"
#include "sdk/core/Configuration.h"

namespace ZK {
namespace {

using Json = nlohmann::ordered_json;

// A value whose library reading cannot be compared: a date outside the library's 32-bit seconds
// (1933 to 2069), which it clamps, while the reader keeps the date.
struct Unrepresentable {};

// Keys and strings have separate getters in the library, and both end up here because a key may
// stand where a value belongs. The getter returns an allocated copy that the caller frees. A null
// result becomes the empty string.
std::string LibraryString(plist_t node) {
    char* text = nullptr;
    plist_get_node_type(node) == PLIST_KEY ? plist_get_key_val(node, &text)
                                           : plist_get_string_val(node, &text);
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

std::string LibraryDate(plist_t node) {
    std::int32_t seconds = 0, microseconds = 0;
    plist_get_date_val(node, &seconds, &microseconds);
    // The two ends of the 32-bit range are taken as the mark of a clamped date. The library counts
    // from 2001, and 2147483647 seconds are about 68 years, which gives 1933 and 2069. Throwing
    // abandons the whole list, however deep the date sits.
    if (seconds == INT32_MIN || seconds == INT32_MAX) throw Unrepresentable{};
    return DateText(seconds, microseconds);
}

std::string LibraryData(plist_t node) {
    char* data = nullptr;
    std::uint64_t length = 0;
    plist_get_data_val(node, &data, &length);
    // The bytes may include zeros, so the length decides where they end. A null pointer is
    // replaced by an empty text, because a string must not be built from null.
    std::string bytes(data ? data : "", data ? length : 0);
    std::free(data);
    return DataText(bytes);
}

// The library hands integers out as unsigned 64-bit values, and the cast brings negative ones
// back: -7 arrives as 18446744073709551609 and becomes -7 again. By the same cast
// 18446744073709551615 becomes -1, so the reader has to give -1 for it too.
std::int64_t LibraryInteger(plist_t node) {
    std::uint64_t value = 0;
    plist_get_uint_val(node, &value);
    return static_cast<std::int64_t>(value);
}

double LibraryReal(plist_t node) {
    double value = 0;
    plist_get_real_val(node, &value);
    return value;
}

bool LibraryBoolean(plist_t node) {
    std::uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return value != 0;
}

// Calls `visit` with each key and value in the dictionary's own order. The values still belong to
// the dictionary, so `visit` must not free them or keep them beyond the tree's life.
template <class Visit>
void ForEachLibraryEntry(plist_t dictionary, Visit&& visit) {
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary, &iterator);
    const std::unique_ptr<void, void (*)(void*)> owned(iterator, std::free);  // also when `visit` throws
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dictionary, iterator, &key, &value);
        // The key is copied and its allocation freed before the end check and before `visit` runs,
        // so neither leaving the loop nor an exception leaks it.
        const std::string text = key ? key : "";
        std::free(key);
        // The end is recognised by a null value, not by the key.
        if (!value) break;
        visit(text, value);
    }
}

// Builds the JSON form of a nested value, calling itself for arrays and dictionaries. Dates and
// data become JSON strings in the same text forms used at the top level. An Unrepresentable thrown
// by an inner date passes through to the caller.
Json LibraryJson(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN:
            return LibraryBoolean(node);
        case PLIST_UINT:
            return LibraryInteger(node);
        case PLIST_REAL:
            return LibraryReal(node);
        case PLIST_ARRAY: {
            Json array = Json::array();
            for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i)
                array.push_back(LibraryJson(plist_array_get_item(node, i)));
            return array;
        }
        case PLIST_DICT: {
            Json object = Json::object();
            ForEachLibraryEntry(
                node, [&](const std::string& key, plist_t value) { object[key] = LibraryJson(value); });
            return object;
        }
        case PLIST_DATE:
            return LibraryDate(node);
        case PLIST_DATA:
            return LibraryData(node);
        default:
            return LibraryString(node);
    }
}

// Gives the text of one top-level entry. Simple values go through the same text functions of
// Configuration.h that define the expected form, while containers become JSON on a single line, so
// an array of 1 and 2 reads [1,2].
std::string LibraryText(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN:
            return BooleanText(LibraryBoolean(node));
        case PLIST_UINT:
            return IntegerText(LibraryInteger(node));
        case PLIST_REAL:
            return RealText(LibraryReal(node));
        case PLIST_DATE:
            return LibraryDate(node);
        case PLIST_DATA:
            return LibraryData(node);
        case PLIST_ARRAY:
        case PLIST_DICT:
            // The generator emits bytes that are not valid UTF-8, and the default handler would
            // throw on them. Here they become U+FFFD, but only inside containers: a top-level
            // string keeps its bytes.
            return LibraryJson(node).dump(-1, ' ', false, Json::error_handler_t::replace);
        default:
            return LibraryString(node);
    }
}

// The configuration as the library's node tree gives it, in the text forms of Configuration.h;
// nothing when the library cannot read the bytes.
std::optional<Configuration> ThroughLibrary(const std::string& bytes) {
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    // The library reports failure by leaving the root null. A list that reads but has no
    // dictionary at its root is a different case: it gives an empty configuration, not an absent
    // one.
    if (!root) return std::nullopt;
    const std::unique_ptr<void, void (*)(plist_t)> owned(root, plist_free);
    Configuration configuration;
    if (plist_get_node_type(root) == PLIST_DICT)
        ForEachLibraryEntry(root, [&](const std::string& key, plist_t value) {
            // When a key is repeated, the last value wins.
            configuration.insert_or_assign(key, LibraryText(value));
        });
    else
        (void)LibraryText(root);  // its dates too must be comparable
    return configuration;
}

// Random XML property lists, written the way people and tools write them and in odder ways that
// the format still allows.
class ListWriter {
public:
    // A fixed seed makes a run repeatable, but only with the same standard library, because the
    // distributions may draw differently elsewhere. The failure messages therefore print the list
    // itself.
    explicit ListWriter(std::uint32_t seed) : random_(seed) {}

    std::string List() {
        std::string out;
        if (Chance(0.8)) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Space();
        if (Chance(0.6))
            out +=
                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">" +
                Space();
        // The quoted entity value contains the very characters that end the declaration, so a
        // reader that stops at the first "]>" would stop too early. This can also follow the
        // declaration above, giving a list with two of them.
        if (Chance(0.1)) out += "<!DOCTYPE plist [ <!ENTITY e \"]>\"> ]>" + Space();
        if (Chance(0.2)) out += "<!-- " + Word() + " -->" + Space();
        // One list in ten has no plist element around it. Such a list gets a dictionary as its
        // root, while a wrapped one may also hold a single value of any kind.
        const bool wrapped = Chance(0.9);
        if (wrapped) out += Chance(0.7) ? "<plist version=\"1.0\">" : "<plist>";
        out += Space();
        if (wrapped && Chance(0.05))
            out += "<dict/>";  // an empty list as the library writes it
        else
            !wrapped || Chance(0.9) ? Dictionary(out, 0) : Value(out, 0);
        out += Space();
        if (wrapped) out += "</plist>";
        return out + Space();
    }

    // Mutated draws from this same generator, so the edits made to one list also shift what the
    // next list contains.
    std::mt19937& random() { return random_; }

private:
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    // Gives 0 to n - 1. `n` must be at least 1, since a range ending below its start is not
    // allowed.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    // The array's size is deduced, so entries can be added to a table without changing a count.
    // Listing an entry twice doubles its chance.
    template <std::size_t N>
    const char* Pick(const char* const (&options)[N]) {
        return options[Below(static_cast<int>(N))];
    }

    std::string Space() {
        // The empty text stands twice, so two draws in seven add no space.
        static constexpr const char* kSpaces[] = {"", "", "\n", "\n\t", "  ", "\r\n", " \t\n "};
        return Pick(kSpaces);
    }

    std::string Word() {
        // The list is short on purpose of coverage: a root dictionary can have up to 29 entries,
        // so keys repeat often and the handling of duplicates is tested too. Some words look like
        // booleans or numbers but must stay strings, and others are empty, padded or outside
        // ASCII.
        static constexpr const char* kWords[] = {"appId",
                                                 "ads_mediation",
                                                 "TRUE",
                                                 "False",
                                                 "x",
                                                 "com.test.game",
                                                 "v1.2",
                                                 "a b",
                                                 "",
                                                 " padded ",
                                                 "caf\xC3\xA9",
                                                 "\xF0\x9F\x98\x80",
                                                 "0",
                                                 "-1",
                                                 "tab\there"};
        return Pick(kWords);
    }

    // Text for a key or a string: words, entities, character references, comments, CDATA.
    std::string Text() {
        std::string out;
        // The count runs down to 0 inclusive, so a draw of 0 to 3 gives one to four pieces and
        // never none, though a piece may itself be empty.
        for (int i = Below(4); i >= 0; --i) {
            // Among the references, &#1114111; and &#x10FFFF; name the same code point, the
            // highest in Unicode, and &#xD800; names a surrogate, which is no character by itself.
            // The last entry is a byte that cannot occur in valid UTF-8.
            static constexpr const char* kPieces[] = {"&amp;",
                                                      "&lt;",
                                                      "&gt;",
                                                      "&quot;",
                                                      "&apos;",
                                                      "&#65;",
                                                      "&#x42;",
                                                      "&#X1F600;",
                                                      "&#233;",
                                                      "&#xD800;",
                                                      "&#1114111;",
                                                      "&#x10FFFF;",
                                                      "&#0000065;",  // the longest a reference may be
                                                      "&#x000041;",
                                                      "<![CDATA[<a&b>]]>",
                                                      "<![CDATA[]]>",
                                                      "<!-- c -->",
                                                      "]]>",
                                                      ">",
                                                      "'",
                                                      "\"",
                                                      "\r",
                                                      "\n",
                                                      "\xFF"};
            out += Chance(0.6) ? Word() : Pick(kPieces);
        }
        return out;
    }

    std::string Integer() {
        // Covers both ends of the signed 64-bit range, the unsigned maximum and numbers beyond
        // either. Also here are hexadecimal, leading zeros that could be taken for octal, signs
        // without digits, trailing letters, and digits that a comment, CDATA or a reference
        // interrupts or supplies.
        static constexpr const char* kIntegers[] = {"0",
                                                    "42",
                                                    "-7",
                                                    "+5",
                                                    " 12 ",
                                                    "0x1F",
                                                    "0X1f",
                                                    "010",
                                                    "08",
                                                    "-0x10",
                                                    "9223372036854775807",
                                                    "-9223372036854775808",
                                                    "18446744073709551615",
                                                    "99999999999999999999",
                                                    "-99999999999999999999",
                                                    "12abc",
                                                    "abc",
                                                    "",
                                                    "-",
                                                    "- 5",
                                                    "--5",
                                                    "1<!-- c -->2",
                                                    "<![CDATA[42]]>",
                                                    "&#49;"};
        // The generator gives 0 to 4294967295, and subtracting 2147483648 after widening to 64
        // bits spreads the result evenly over the signed 32-bit range.
        return Chance(0.5) ? std::to_string(static_cast<std::int64_t>(random_()) - (1LL << 31))
                           : Pick(kIntegers);
    }

    std::string Real() {
        // Includes a number too large for a double (1e400), one below the normal range (1e-320), a
        // negative zero, a decimal comma, a hexadecimal form (0x1p3 is 8) and the named values for
        // infinity and not-a-number.
        static constexpr const char* kReals[] = {"0.5",
                                                 "-2.25",
                                                 "3",
                                                 "1e20",
                                                 "1e-320",
                                                 "1e400",
                                                 "-0",
                                                 ".5",
                                                 "1,5",
                                                 " 2.5 ",
                                                 "nan",
                                                 "inf",
                                                 "-infinity",
                                                 "0x1p3",
                                                 "2.5abc",
                                                 "",
                                                 "+1.5",
                                                 "0.1",
                                                 "123456789.123456789"};
        return Chance(0.3) ? std::to_string(std::uniform_real_distribution<double>(-1e6, 1e6)(random_))
                           : Pick(kReals);
    }

    std::string Date() {
        // Whole seconds between 1934 and 2068, the range both readers give the same text for.
        char text[64];
        // The day stops at 28 so that it exists in every month. The year is 1934 plus 0 to 134,
        // hence 2068 at most.
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", 1934 + Below(135), 1 + Below(12),
                      1 + Below(28), Below(24), Below(60), Below(60));
        return Chance(0.2) ? " " + std::string(text) + "\n" : text;
    }

    std::string Data() {
        // Mixes well-formed base64 with text that is split by whitespace, has its padding missing
        // or misplaced, is too short for a group, or uses characters outside the standard
        // alphabet. In the last entry a character reference supplies part of the data.
        static constexpr const char* kData[] = {
            "AAEC/w==", "",         "QUJD", "QUJDRA==", "QUJDREU=", "QU JD\nRA ==", "=UJD", "Q=JD",    "QU=D",
            "QUJ=",     "AB==CD==", "A",    "AB",       "!!!",      "-_-_",         "/+/+", "&#65;AAA"};
        return Pick(kData);
    }

    // An element with `content`, sometimes with attributes or whitespace inside its tags.
    std::string Element(const char* name, const std::string& content) {
        std::string open = name;
        // The quoted ">" does not end the tag, so a reader that looks for the first ">" would take
        // the rest of the attribute as content.
        if (Chance(0.05)) open += " id=\"a>b\"";
        if (Chance(0.05)) open += "\t";
        return "<" + open + ">" + content + "</" + name + (Chance(0.05) ? " >" : ">");
    }

    void Value(std::string& out, int depth) {
        // The two highest cases are the containers, and they are offered only while the depth is
        // below 4. At depth 4 just the first ten remain, which guarantees that the recursion ends:
        // a root dictionary can hold at most four further levels.
        switch (Below(depth < 4 ? 12 : 10)) {
            case 0:
            case 1:
                out += Chance(0.1) ? "<string/>" : Element("string", Text());
                break;
            case 2:
                out += Chance(0.1) ? "<integer/>" : Element("integer", Integer());
                break;
            case 3:
                out += Chance(0.1) ? "<real/>" : Element("real", Real());
                break;
            case 4:
                // The long form sometimes carries text, which must not change the value.
                out += Chance(0.8) ? "<true/>" : Element("true", Chance(0.5) ? "" : "ignored");
                break;
            case 5:
                out += Chance(0.8) ? "<false/>" : Element("false", "");
                break;
            case 6:
                out += Element("date", Date());
                break;
            case 7:
                out += Chance(0.1) ? "<data/>" : Element("data", Data());
                break;
            case 8:
                out += Element("key", Text());  // a key where a value stands reads as a string
                break;
            case 9:
                out += Element("string", Word());
                break;
            case 10:
                Dictionary(out, depth + 1);
                break;
            default:
                Array(out, depth + 1);
        }
    }

    void Dictionary(std::string& out, int depth) {
        // The short form is left to nested dictionaries; List writes the empty root itself.
        if (depth > 0 && Chance(0.1)) {
            out += "<dict/>";
            return;
        }
        out += "<dict>";
        // A root gets 0 to 29 entries and a nested dictionary 0 to 4, which keeps the size of deep
        // lists in bounds.
        for (int i = Below(depth == 0 ? 30 : 5); i > 0; --i) {
            out += Space();
            if (Chance(0.05)) out += "<!-- entry -->" + Space();
            out += Element("key", Chance(0.7) ? Word() : Text()) + Space();
            // Passes its own depth on unchanged, because Value adds the level when it opens a
            // container.
            Value(out, depth);
        }
        if (Chance(0.05)) out += Space() + Element("key", Word());  // a key without a value, left out
        out += Space() + "</dict>";
    }

    void Array(std::string& out, int depth) {
        if (depth > 0 && Chance(0.1)) {
            out += "<array/>";
            return;
        }
        out += "<array>";
        for (int i = Below(5); i > 0; --i) {
            out += Space();
            Value(out, depth);
        }
        out += Space() + "</array>";
    }

    // The single source of every random choice here, so adding or removing one draw changes all
    // lists that follow.
    std::mt19937 random_;
};

// `bytes` with one to four random edits: bytes deleted, repeated, replaced or inserted, most of
// them characters that mean something to the format, or a piece of markup inserted. No U+0000,
// which only the reader refuses.
std::string Mutated(std::string bytes, std::mt19937& random) {
    // The bytes include a vertical tab and a form feed, which C counts as whitespace but XML does
    // not, and two bytes that are not valid UTF-8 on their own.
    static constexpr std::string_view kBytes = "<>/&;#x=\"'[]!-? \t\r\n\v\fazAZ09+.eE\x80\xFF";
    static constexpr const char* kMarkup[] = {"<!--",     "-->",     "<![CDATA[", "]]>",       "</",
                                              "/>",       "<?",      "?>",        "<!DOCTYPE", "<plist>",
                                              "</plist>", "<dict/>", "<array/>",  "<dict>",    "</dict>",
                                              "<key>",    "</key>",  "<string>",  "</string>", "&amp;",
                                              "&#",       "&#x",     "<true/>",   "<integer>", "</integer>"};
    // `n` must not be 0. The loop ends once the bytes are empty, and `at` stays below the size, so
    // every call here has at least one choice.
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    for (std::size_t edits = 1 + below(4); edits > 0 && !bytes.empty(); --edits) {
        // `length` depends on `at`, so the order of the two matters. With 10 bytes and `at` 7,
        // three bytes remain and the length is 1 to 3; it is never more than 8.
        const std::size_t at = below(bytes.size()),
                          length = 1 + below(std::min<std::size_t>(8, bytes.size() - at));
        switch (below(5)) {
            case 0:
                bytes.erase(at, length);
                break;
            case 4:
                bytes.insert(at, kMarkup[below(std::size(kMarkup))]);
                break;
            case 1:
                // substr makes a separate copy, so the insertion does not read from the string it
                // is changing.
                bytes.insert(at, bytes.substr(at, length));
                break;
            case 2:
                bytes[at] = kBytes[below(kBytes.size())];
                break;
            default:
                bytes.insert(at, 1, kBytes[below(kBytes.size())]);
        }
    }
    return bytes;
}

std::string Escaped(std::string_view bytes) {
    return Json(std::string(bytes)).dump(-1, ' ', true, Json::error_handler_t::replace);
}

// Compares both readings of `bytes`; true when they agree or the library's cannot be compared.
// The reader refuses dates that are not YYYY-MM-DDTHH:MM:SSZ, which the library reads as whatever
// its parse of the fields left behind: such a disagreement is the reader's by design.
bool SameReading(const std::string& bytes) {
    std::optional<Configuration> library;
    // The library goes first, so a list with a date that cannot be compared is passed over before
    // the reader sees it.
    try {
        library = ThroughLibrary(bytes);
    } catch (const Unrepresentable&) {
        return true;
    }
    try {
        const Configuration configuration = ParseConfiguration(bytes);
        // An EXPECT records the failure and carries on, so the function still returns a result
        // that the caller can count. A missing library reading must be checked before it is
        // dereferenced below.
        EXPECT_TRUE(library.has_value()) << "only the reader reads " << Escaped(bytes);
        if (library) {
            EXPECT_EQ(configuration, *library) << "in " << Escaped(bytes);
        }
        return library && configuration == *library;
    } catch (const ConfigurationError& error) {
        // The reason is recognised by the wording of the error, so changing that message in the
        // reader would turn accepted date refusals into failures here.
        const bool dateRefused =
            std::string_view(error.what()).find("expected a date") != std::string_view::npos;
        EXPECT_TRUE(!library || dateRefused)
            << "only the library reads " << Escaped(bytes) << ": " << error.what();
        return !library || dateRefused;
    }
}

bool LibraryReads(const std::string& bytes) {
    try {
        return ThroughLibrary(bytes).has_value();
    } catch (const Unrepresentable&) {
        // The library did read this list; only one of its dates cannot be compared.
        return true;
    }
}

TEST(SdkXmlConfiguration, ReadsWhatTheLibraryReadsOnGeneratedAndMutatedLists) {
    ListWriter writer(20261224);
    int failures = 0, read = 0;
    // Stops at five failures, so that one broken rule does not fill the log with thousands of
    // similar messages.
    for (int i = 0; i < 2000 && failures < 5; ++i) {
        const std::string list = writer.List();
        // An unedited list must be accepted, not merely treated alike by both sides. An entry
        // added to the generator's tables therefore has to be something the reader takes.
        ASSERT_NO_THROW(ParseConfiguration(list)) << Escaped(list);
        failures += !SameReading(list);
        // Eight edited copies of each list give up to 16000 in all.
        for (int m = 0; m < 8 && failures < 5; ++m) {
            const std::string mutated = Mutated(list, writer.random());
            failures += !SameReading(mutated);
            // Counts edited copies only. If nearly all were unreadable, both sides would agree by
            // refusing them and the comparison would show little, which the check after the loop
            // rules out.
            read += LibraryReads(mutated);
        }
    }
    EXPECT_GT(read, 1000) << "the mutations should leave many lists readable";
}

TEST(SdkXmlConfiguration, ReadsTheShippedListAsTheLibraryReadsIt) {
    const std::string bytes = Tessel::ReadTextFile(std::filesystem::path(TOSSLINE_CONTENT_DIR) /
                                                   "Resources/Android/AndroidConfiguration.plist");
    // Two empty readings would also agree, so the list must first prove to have at least 11
    // entries.
    EXPECT_GT(ParseConfiguration(bytes).size(), 10u);
    EXPECT_TRUE(SameReading(bytes));
}

// What the library writes, which is what the shipped lists look like.
TEST(SdkXmlConfiguration, ReadsWhatTheLibraryWritesAsTheLibraryReadsIt) {
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        plist_t root = plist_new_dict();
        for (int k = 0; k < 20; ++k) {
            // Twenty keys drawn from 30 numbers often repeat, and setting a key again replaces its
            // earlier value. Each third key, starting with the first, also carries the characters
            // that XML has to escape.
            const std::string key = "key_" + std::to_string(random() % 30) + (k % 3 ? "" : " &<>\"'");
            plist_t value = nullptr;
            switch (random() % 7) {
                case 0:
                    value = plist_new_bool(random() % 2);
                    break;
                case 1:
                    // The product of two 32-bit numbers fits in 64 bits without overflow. Some
                    // products exceed the signed maximum and so are compared as negative numbers.
                    value = plist_new_uint(random() * std::uint64_t{random()});
                    break;
                case 2:
                    // Ranges from -1000000 to about 3.4 million, with fractions that mostly have
                    // no short decimal form, which tests how many digits survive writing and
                    // reading.
                    value = plist_new_real(static_cast<double>(random()) / 977.0 - 1e6);
                    break;
                case 3:
                    // Draws above 2147483647 wrap to negative seconds, which gives dates before
                    // 2001.
                    value = plist_new_date(static_cast<std::int32_t>(random()), 0);
                    break;
                case 4:
                    value = plist_new_data(key.data(), key.size());
                    break;
                case 5: {
                    value = plist_new_array();
                    // The array takes over both nodes, as the dictionary later takes over `value`,
                    // so freeing the root releases everything.
                    plist_array_append_item(value, plist_new_string(key.c_str()));
                    plist_array_append_item(value, plist_new_dict());
                    break;
                }
                default:
                    value = plist_new_string(("value <&> " + std::to_string(random())).c_str());
            }
            plist_dict_set_item(root, key.c_str(), value);
        }
        char* xml = nullptr;
        std::uint32_t length = 0;
        plist_to_xml(root, &xml, &length);
        // The text is copied, and both the library's buffer and the tree are freed before the
        // comparison, because a failed ASSERT leaves the function at once.
        const std::string bytes(xml, length);
        plist_to_xml_free(xml);
        plist_free(root);
        ASSERT_TRUE(SameReading(bytes));
    }
}

}  // namespace
}  // namespace ZK
