// The local configuration: both property-list forms, every value's text form, and the files that
// are not a usable configuration.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/core/Configuration.h"
#include "sdk/core/tests/SdkTestSupport.h"

namespace ZK {
namespace {

using Testing::PlistBuilder;

// A count of zero or less gives an empty string.
std::string Repeat(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Parsing `bytes` throws a ConfigurationError whose message holds `problem`.
void ExpectRefused(const std::string& bytes, std::string_view problem) {
    // A normal return from the parser runs on to ADD_FAILURE, which records the failure. An
    // exception of another type is not caught here, so it fails the test by itself instead of
    // passing for a refusal.
    try {
        ParseConfiguration(bytes);
        ADD_FAILURE() << "parsed";
    } catch (const ConfigurationError& error) {
        // A substring search lets a case give just the part of the message it pins. The whole
        // message is printed when that part is missing.
        EXPECT_NE(std::string_view(error.what()).find(problem), std::string_view::npos) << error.what();
    }
}

// 2024-05-01 12:30:00 UTC, counted from the property-list epoch 2001-01-01.
constexpr std::int32_t kMayFirst2024 = 1714566600 - 978307200;

// The values pair up with the expected table in EveryValueReadsAsItsTextForm, so an entry added or
// changed here needs the same change there. BytesThatAreNotAPropertyListThrow also cuts this list
// short to get broken input.
void FillEveryKind(PlistBuilder& plist) {
    // plist_dict_set_item and plist_array_append_item hand the child over to its container. `list`
    // and the leaves therefore belong to `nested` and must not be freed here.
    plist_t nested = plist_new_dict();
    plist_dict_set_item(nested, "name", plist_new_string("x"));
    plist_dict_set_item(nested, "on", plist_new_bool(1));
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_uint(1));
    plist_array_append_item(list, plist_new_real(2.5));
    plist_dict_set_item(nested, "list", list);
    // Two integers probe the signed reading. -7 goes in as the unsigned 18446744073709551609 and
    // has to come back as "-7", and 2^63 has to come back as "-9223372036854775808". The data
    // value needs its length of 4 because its first byte is zero, where a C string would end.
    plist.Set("appId", "com.test.game")
        .Set("on", plist_new_bool(1))
        .Set("off", plist_new_bool(0))
        .Set("count", plist_new_uint(42))
        .Set("negative", plist_new_uint(static_cast<std::uint64_t>(-7)))
        .Set("ratio", plist_new_real(0.1))
        .Set("whole", plist_new_real(3.0))
        .Set("nested", nested)
        .Set("when", plist_new_date(kMayFirst2024, 0))
        .Set("bytes", plist_new_data("\x00\x01\x02\xff", 4))
        .Set("cl\xC3\xA9", "h\xC3\xA9llo \xF0\x9F\x98\x80")  // written as UTF-16 in binary
        .Set("big", plist_new_uint(std::uint64_t{1} << 63))  // a 16-byte integer in binary
        .Set("empty", "");
}

// One way of writing the same list. `write` points to the PlistBuilder method that produces the
// bytes, so a single test body serves both forms.
struct FormCase {
    const char* name;
    std::string (PlistBuilder::*write)() const;
    // GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw
    // bytes of the struct.
    friend void PrintTo(const FormCase& c, std::ostream* out) { *out << c.name; }
};
class SdkConfigurationForms : public ::testing::TestWithParam<FormCase> {};

// Runs once per FormCase against one expected table, so the XML and the binary reader have to
// agree on each text form.
TEST_P(SdkConfigurationForms, EveryValueReadsAsItsTextForm) {
    PlistBuilder plist;
    FillEveryKind(plist);
    // The parentheses around `plist.*GetParam().write` are required, because a call binds more
    // tightly than `.*`.
    const Configuration configuration = ParseConfiguration((plist.*GetParam().write)());
    // A boolean at the top level reads as "True" or "False", but inside a nested value it takes
    // the JSON spelling `true`. The nested dictionary keeps its insertion order: name, on, list.
    // The real 3.0 loses its fraction and reads "3". The bytes 00 01 02 FF become base64, 00 01 02
    // giving "AAEC" and the single FF giving "/w==".
    const Configuration expected{
        {"appId", "com.test.game"},
        {"on", "True"},
        {"off", "False"},
        {"count", "42"},
        {"negative", "-7"},
        {"ratio", "0.1"},
        {"whole", "3"},
        {"nested", R"({"name":"x","on":true,"list":[1,2.5]})"},
        {"when", "2024-05-01T12:30:00Z"},
        {"bytes", "AAEC/w=="},
        {"cl\xC3\xA9", "h\xC3\xA9llo \xF0\x9F\x98\x80"},
        {"big", "-9223372036854775808"},
        {"empty", ""},
    };
    // Comparing whole configurations also catches an entry that is missing or one too many.
    EXPECT_EQ(configuration, expected);
}

// The lambda puts the case name in the test name, which then ends in /Xml or /Binary. GoogleTest
// needs these names to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(XmlAndBinary, SdkConfigurationForms,
                         ::testing::Values(FormCase{"Xml", &PlistBuilder::Xml},
                                           FormCase{"Binary", &PlistBuilder::Binary}),
                         [](const auto& info) { return std::string(info.param.name); });

// A readable list with the wrong root is not an error. The array holds the text "appId" to show
// that its items are not taken for keys.
TEST(SdkConfiguration, RootThatIsNotADictionaryGivesAnEmptyConfiguration) {
    plist_t array = plist_new_array();
    plist_array_append_item(array, plist_new_string("appId"));
    PlistBuilder plist(array);
    EXPECT_TRUE(ParseConfiguration(plist.Xml()).empty());
    EXPECT_TRUE(ParseConfiguration(plist.Binary()).empty());
}

TEST(SdkConfiguration, BytesThatAreNotAPropertyListThrow) {
    PlistBuilder plist;
    FillEveryKind(plist);
    const std::string xml = plist.Xml(), binary = plist.Binary();
    // The cuts break different parts. Half of the XML leaves elements open, 10 bytes off the end
    // of the binary form cut into its 32-byte trailer, and its first 12 bytes are the 8-byte
    // header with no room for a trailer. Plain text and no bytes at all complete the set.
    for (const std::string& bytes : {xml.substr(0, xml.size() / 2), binary.substr(0, binary.size() - 10),
                                     binary.substr(0, 12), std::string("not a property list"), std::string()})
        EXPECT_THROW(ParseConfiguration(bytes), ConfigurationError) << testing::PrintToString(bytes);
}

// A binary property list written object by object, for shapes the library will not write: keys
// holding U+0000, lists nested to any depth, a list inside itself, objects of any marker. References
// and offsets are 4 bytes.
class HandWrittenBinaryPlist {
public:
    // Adds an object and answers its index.
    int String(std::string_view text) {
        // The low four bits of the marker hold the length, and 15 there means that the length
        // follows as an integer object. "deep" starts with 0x54, while a text of 15 bytes starts
        // with 0x5F 0x10 0x0F. The text is copied byte for byte, which is how U+0000 and bytes
        // outside ASCII get into a list.
        std::string object(1, static_cast<char>(0x50 | std::min<std::size_t>(text.size(), 15)));
        if (text.size() >= 15) object += {'\x10', static_cast<char>(text.size())};  // below 256 bytes
        return Add(object + std::string(text));
    }
    // Keep the items below 15: Container puts their count in the marker and writes no longer count
    // after it.
    int Array(const std::vector<int>& items) { return Add(Container(0xA0, items)); }
    // The format stores all key references first and then all value references. Entries {k1, v1}
    // and {k2, v2} are written as k1 k2 v1 v2. The limit of 14 entries holds here too.
    int Dict(const std::vector<std::pair<int, int>>& entries) {
        std::vector<int> references;
        for (const auto& entry : entries) references.push_back(entry.first);
        for (const auto& entry : entries) references.push_back(entry.second);
        std::string object = Container(0xD0, references);
        // For one entry Container has written 0xD2, having counted two references, and this turns
        // it into 0xD1.
        object[0] = static_cast<char>(0xD0 | entries.size());  // the count of entries, not references
        return Add(object);
    }
    // An object given byte for byte, marker first.
    int Raw(std::string object) { return Add(std::move(object)); }
    // Makes object `index` an array holding `item` (for lists made before their contents).
    void SetArray(int index, int item) {
        // The new bytes may differ in length from the old ones, because offsets are not worked out
        // until Bytes runs.
        objects_[static_cast<std::size_t>(index)] = Container(0xA0, {item});
    }

    // Lays out the header, the objects in the order they were added, the offset table and the
    // 32-byte trailer. `top` is the index of the root object. Nothing is checked, so a test can
    // write references that point nowhere.
    std::string Bytes(int top) const {
        std::string bytes = "bplist00";
        std::vector<std::uint32_t> offsets;
        for (const std::string& object : objects_) {
            // Taken before the object is appended, so it is the position of the marker. The first
            // object starts at byte 8, right after the header.
            offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
            bytes += object;
        }
        // Noted before the offsets are written, since the trailer has to give the place where the
        // table begins.
        const std::uint64_t table = bytes.size();
        for (const std::uint32_t offset : offsets) Append(bytes, offset, 4);
        // The trailer opens with six zero bytes, then the offset size and the reference size, both
        // 4. Three 8-byte numbers follow: the object count, the root's index and the table's
        // position. That makes 6 + 2 + 24 = 32 bytes.
        bytes += std::string(6, '\0') + '\x04' + '\x04';
        Append(bytes, objects_.size(), 8);
        Append(bytes, static_cast<std::uint64_t>(top), 8);
        Append(bytes, table, 8);
        return bytes;
    }

private:
    // Indices follow the order of the calls, starting at 0. Tests that expect a message such as
    // "object 1 at byte 10" depend on this order.
    int Add(std::string object) {
        objects_.push_back(std::move(object));
        return static_cast<int>(objects_.size()) - 1;
    }
    // `marker` supplies the high four bits, 0xA0 for an array and 0xD0 for a dictionary. The count
    // goes into the low four, followed by one 4-byte reference per item.
    static std::string Container(int marker, const std::vector<int>& references) {
        std::string object(1, static_cast<char>(marker | std::min<std::size_t>(references.size(), 15)));
        for (const int reference : references) Append(object, static_cast<std::uint64_t>(reference), 4);
        return object;
    }
    // Writes the lowest `size` bytes of the value, highest first, as the format is big-endian. The
    // value 9 in 4 bytes gives 00 00 00 09.
    static void Append(std::string& bytes, std::uint64_t value, int size) {
        for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
    }
    // One complete encoded object per element, with its position in the vector serving as its
    // reference number.
    std::vector<std::string> objects_;
};

// The root {"deep": [[[...]]]} with `levels` nested lists.
std::string DeeplyNestedBinary(int levels) {
    HandWrittenBinaryPlist plist;
    // The outermost list. It counts as the first level, so the loop starts at 1 and `levels` = 1
    // leaves a single empty list.
    const int first = plist.Array({});
    int previous = first;
    for (int level = 1; level < levels; ++level) {
        // The lists are made from the outside in: a new empty list is added, then the one before
        // it is rewritten to hold it. With three levels, object 0 holds 1, 1 holds 2 and 2 stays
        // empty. With 100,000 levels the indices no longer fit in two bytes, hence the 4-byte
        // references.
        const int next = plist.Array({});
        plist.SetArray(previous, next);
        previous = next;
    }
    // The argument is evaluated before Bytes runs, so the key and the root dictionary are already
    // among the objects when they are written out.
    return plist.Bytes(plist.Dict({{plist.String("deep"), first}}));
}

// The explicit length of 6 keeps the zero byte and the "Id" behind it, where a plain C string
// would end after "app".
std::string KeyWithNul() {
    HandWrittenBinaryPlist plist;
    return plist.Bytes(plist.Dict({{plist.String(std::string("app\0Id", 6)), plist.String("x")}}));
}

// The list has to exist before its own index is known, so it is added empty and then rewritten to
// hold itself. Following its reference would never end, and the depth limit is what stops the
// reader.
std::string ListInsideItself() {
    HandWrittenBinaryPlist plist;
    const int list = plist.Array({});
    plist.SetArray(list, list);
    return plist.Bytes(plist.Dict({{plist.String("self"), list}}));
}

// The open and close tags balance, so depth is the one thing left to refuse.
std::string DeeplyNestedXml() {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>deep</key>" +
           Repeat("<array>", 100'000) + Repeat("</array>", 100'000) + "</dict></plist>";
}

// The bytes here are well formed at the level of single objects and tags, and what they describe
// is the problem. A reader that recursed without a limit would run out of stack on the nested
// cases, which ends the process instead of throwing.
TEST(SdkConfiguration, HostileBytesAreRefusedWithAConfigurationError) {
    // `bytes` is a std::string because the binary cases contain zero bytes.
    const struct {
        const char* name;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"a key holding U+0000", KeyWithNul(), "a dictionary key holds U+0000"},
        {"100,000 nested lists, binary", DeeplyNestedBinary(100'000), "nested deeper than 64 levels"},
        {"100,000 nested lists, XML", DeeplyNestedXml(), "nested deeper than 64 levels"},
        {"a list inside itself", ListInsideItself(), "nested deeper than 64 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.bytes, c.problem);
    }
}

TEST(SdkConfiguration, WhatTheChecksLetThroughStillReads) {
    // 63 nested lists in the root dictionary reach the depth limit exactly.
    EXPECT_EQ(ParseConfiguration(DeeplyNestedBinary(63)).at("deep"), Repeat("[", 63) + Repeat("]", 63));
    HandWrittenBinaryPlist plist;
    // The length of 3 keeps the zero byte and the "b" after it.
    const int nulValue = plist.String(std::string("a\0b", 3));
    // 0xE9 alone is not ASCII, although it sits in an object marked as an ASCII string. The
    // enclosing array sends the text through the JSON form.
    const int latin1 = plist.Array({plist.String("caf\xE9")});
    const Configuration configuration = ParseConfiguration(plist.Bytes(
        plist.Dict({{plist.String("nul in a value"), nulValue}, {plist.String("latin-1"), latin1}})));
    // Pins that the entry is kept, without saying what text its value gets.
    EXPECT_TRUE(configuration.contains("nul in a value")) << "only keys holding U+0000 are refused";
    EXPECT_EQ(configuration.at("latin-1"), "[\"caf\xEF\xBF\xBD\"]") << "U+FFFD in place of the byte";
}

// A big-endian IEEE double, as binary lists hold reals and dates.
std::string DoubleBytes(double value) {
    // The bits are taken as an integer and shifted out from the top, so the result does not depend
    // on the byte order of the machine. 0.5 gives 3F E0 and six zero bytes.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::string bytes;
    for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>(bits >> shift);
    return bytes;
}

// The list {"v": <object>} with the value object given byte for byte (object 1, at byte 10).
std::string WithValue(const std::string& object) {
    // The order of the calls fixes the positions. The key takes bytes 8 and 9 as object 0, the
    // value starts at byte 10 as object 1, and the root dictionary is object 2. The expected error
    // messages quote these numbers.
    HandWrittenBinaryPlist plist;
    const int key = plist.String("v");
    const int value = plist.Raw(object);
    return plist.Bytes(plist.Dict({{key, value}}));
}

TEST(SdkConfiguration, BinaryObjectsOfEveryEncodingReadAsTheirTextForms) {
    // The high half of the first byte gives the kind and the low half a size or count. 0x62 is
    // UTF-16 with two units, where D83D DE00 pairs up to U+1F600, while D83D before 0041 has no
    // partner and becomes U+FFFD. The identifier 01 02 is 1 * 256 + 2 = 258. Dates count seconds
    // from 2001, so -1.5 falls in the last two seconds of 2000. Some literals are split because a
    // following letter such as "A" would be read as part of the hex escape, and those with zero
    // bytes carry a length.
    const struct {
        const char* name;
        std::string object;
        std::string text;
    } cases[] = {
        {"UTF-16 with a surrogate pair", std::string("\x62\xD8\x3D\xDE\x00", 5), "\xF0\x9F\x98\x80"},
        {"UTF-16 with a lone surrogate", std::string("\x62\xD8\x3D\x00\x41", 5),
         "\xEF\xBF\xBD"
         "A"},
        {"empty UTF-16", "\x60", ""},
        {"count after the marker",
         std::string("\x5F\x10\x03"
                     "abc",
                     6),
         "abc"},
        {"1-byte integer, unsigned", "\x10\xC8", "200"},
        {"4-byte real", std::string("\x22\x3F\x00\x00\x00", 5), "0.5"},
        {"identifier", "\x81\x01\x02", "258"},
        {"date before 2001 with a fraction", "\x33" + DoubleBytes(-1.5), "2000-12-31T23:59:58.500000Z"},
        {"date in the year 1", "\x33" + DoubleBytes(-63113904000.0), "0001-01-01T00:00:00Z"},
        {"set", std::string("\xC1\x00\x00\x00\x00", 5), R"(["v"])"},  // holds object 0, the key
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseConfiguration(WithValue(c.object)).at("v"), c.text);
    }
}

TEST(SdkConfiguration, CorruptBinaryListsAreRefusedNamingTheObjectAndItsOffset) {
    // The smallest list the cases need, with the value `true`. The header takes 8 bytes, the
    // objects 2 + 1 + 9, the offset table 12 and the trailer 32, so 64 in all.
    const std::string valid = WithValue("\x09");
    // Three objects with 4-byte offsets make a 12-byte table in front of the trailer. The trailer
    // starts at byte 32 and the table at byte 20, which is why the object area ends at 19.
    const std::size_t trailer = valid.size() - 32, table = trailer - 3 * 4;
    std::string noReferenceSize = valid, offsetInHeader = valid;
    // Bytes 6 and 7 of the trailer are the offset size and the reference size.
    noReferenceSize[trailer + 7] = 0;
    // The lowest byte of the first big-endian offset, which held 8 before.
    offsetInHeader[table + 3] = 2;  // object 0 at byte 2
    HandWrittenBinaryPlist integerKey;
    // The integer 1 takes bytes 8 and 9 as object 0. The dictionary follows as object 1 at byte
    // 10, so the message expected for this case names the dictionary and not the key.
    const int one = integerKey.Raw("\x10\x01");
    const std::string integerKeyBytes = integerKey.Bytes(integerKey.Dict({{one, one}}));
    // Except for the integer key and the two patched copies, the cases go through WithValue, and
    // so the faulty object is object 1 at byte 10. The messages also pin the detail that differs:
    // the reference 9 against 3 objects, or the count 255 taken from the byte after 0x5F 0x10.
    const struct {
        const char* name;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"reference past the objects", WithValue(std::string("\xA1\x00\x00\x00\x09", 5)),
         "object 1 at byte 10 of the binary property list: a reference to object 9, but the list holds 3 "
         "objects"},
        {"unknown marker", WithValue("\x0F"),
         "object 1 at byte 10 of the binary property list: the marker 0x0F is unknown"},
        {"string longer than the bytes",
         WithValue("\x5F\x10\xFF"
                   "ab"),
         "object 1 at byte 10 of the binary property list: 255 elements are more than fit before the offset "
         "table"},
        {"key that is not a string", integerKeyBytes,
         "object 1 at byte 10 of the binary property list: key 0 is not a string (marker 0x10)"},
        {"date past the year 9999", WithValue("\x33" + DoubleBytes(1e300)),
         "lies outside the years 1 to 9999"},
        {"reference size 0", noReferenceSize,
         "trailer does not fit its 64 bytes: offset size 4, reference size 0"},
        {"object inside the header", offsetInHeader,
         "object 0 at byte 2 of the binary property list: its offset lies outside the object area (bytes 8 "
         "to 19)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.bytes, c.problem);
    }
}

TEST(SdkConfiguration, ListsWhoseArraysReferToEachOtherManyTimesOverAreRefused) {
    // 40 arrays, each holding the next twice: 2^40 values from under a kilobyte.
    HandWrittenBinaryPlist plist;
    // The innermost list comes first, as an array needs the index of what it holds.
    int inner = plist.Array({});
    // Each pass doubles the number of lists written out, although it adds only 9 bytes. With the
    // root the nesting is 41 levels, which the limit of 64 lets through, so the size of the
    // expanded text has to be what stops it.
    for (int level = 1; level < 40; ++level) inner = plist.Array({inner, inner});
    const std::string bytes = plist.Bytes(plist.Dict({{plist.String("wide"), inner}}));
    ExpectRefused(bytes, "the values expand past 64 MiB");
}

// An XML list of one entry "v" whose value element is `value`.
std::string XmlWithValue(std::string_view value) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>v</key>\n\t" +
           std::string(value) + "\n</dict>\n</plist>\n";
}

TEST(SdkConfiguration, XmlFormsReadAsTheirTextForms) {
    // The table fixes lenient readings as well as plain ones. Integers accept hexadecimal and
    // octal, so 010 is 8. A number past 64 bits reads as -1, which is 64 set bits taken as signed.
    // In "QU!JD R" the '!' and the space are skipped, "QUJD" is a full group of four, and the "R"
    // left over is dropped. A '>' inside a quoted attribute does not end the tag, and "\r\n" is
    // not reduced to "\n".
    const struct {
        const char* name;
        std::string value;
        std::string text;
    } cases[] = {
        {"entities and character references", "<string>&lt;a&amp;b&gt; &quot;&apos; &#65;&#x1F600;</string>",
         "<a&b> \"' A\xF0\x9F\x98\x80"},
        {"a '&' that ends the text", "<string>fish &</string>", "fish &"},
        {"CDATA as it stands, comments left out", "<string>a<![CDATA[<&>]]>b<!-- note -->c</string>",
         "a<&>bc"},
        {"whitespace and line ends kept", "<string> two\r\n lines </string>", " two\r\n lines "},
        {"attributes and whitespace in tags", "<string id=\"a>b\" >x</string >", "x"},
        {"empty string", "<string/>", ""},
        {"a key where a value stands", "<key>k</key>", "k"},
        {"hexadecimal integer", "<integer>0x1F</integer>", "31"},
        {"octal integer", "<integer>010</integer>", "8"},
        {"integer with a sign and spaces", "<integer> -42 </integer>", "-42"},
        {"integer past 64 bits", "<integer>99999999999999999999</integer>", "-1"},
        {"integer that is no number", "<integer>abc</integer>", "0"},
        {"empty integer", "<integer/>", "0"},
        {"real with text after it", "<real>2.5abc</real>", "2.5"},
        {"hexadecimal real", "<real>0x1p3</real>", "8"},
        {"real past a double", "<real>1e400</real>", "inf"},
        {"true with text inside", "<true>yes</true>", "True"},
        {"base64 across lines", "<data>AAEC\n\t/w==</data>", "AAEC/w=="},
        {"base64 with stray characters and an incomplete group", "<data>QU!JD R</data>", "QUJD"},
        {"nested values as JSON",
         "<array><dict><key>a</key><true/></dict><real>0.5</real><data>AA==</data></array>",
         R"([{"a":true},0.5,"AA=="])"},
        {"date in full", "<date>2024-05-01T12:30:00Z</date>", "2024-05-01T12:30:00Z"},
        {"date before 1933", "<date>1900-01-01T00:00:00Z</date>", "1900-01-01T00:00:00Z"},
        {"date after 2068", "<date>2100-02-28T23:59:59Z</date>", "2100-02-28T23:59:59Z"},
        {"date before the year 1000", "<date>0999-12-31T23:59:59Z</date>", "0999-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseConfiguration(XmlWithValue(c.value)).at("v"), c.text);
    }
}

TEST(SdkConfiguration, XmlStructureReadsAsTheWriterMeantIt) {
    // The DOCTYPE case hides a quoted "]>" and a quoted "?>", neither of which may cut the
    // construct short. "<junk" after the root is an open tag that would be refused if it were
    // read. An empty <dict/> directly under <plist> still collects the entries that follow it.
    const struct {
        const char* name;
        std::string bytes;
        Configuration expected;
    } cases[] = {
        {"no declaration, no <plist>", "<dict><key>a</key><string>1</string></dict>", {{"a", "1"}}},
        {"DOCTYPE with an internal subset, comments and instructions",
         "<!-- x --><!DOCTYPE plist [ <!ENTITY e \"]>\"> ]><?app x=\"?>\"?><plist><!-- y --><dict>"
         "<?pi?><key>a</key><!-- z --><string>1</string></dict></plist>",
         {{"a", "1"}}},
        {"a duplicate key keeps its last value",
         "<plist><dict><key>a</key><string>1</string><key>a</key><string>2</string></dict></plist>",
         {{"a", "2"}}},
        {"a key without a value is left out",
         "<plist><dict><key>a</key><string>1</string><key>b</key></dict></plist>",
         {{"a", "1"}}},
        {"what follows the root is not read",
         "<plist><dict><key>a</key><string>1</string></dict></plist><junk",
         {{"a", "1"}}},
        {"an empty list", "<plist version=\"1.0\">\n<dict/>\n</plist>\n", {}},
        {"an empty <dict/> at the root holds the entries after it",
         "<plist><dict/><key>a</key><string>1</string></plist>",
         {{"a", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The full comparison is what shows that the key without a value left no entry behind.
        EXPECT_EQ(ParseConfiguration(c.bytes), c.expected);
    }
}

TEST(SdkConfiguration, XmlErrorsNameTheLineAndColumnAndWhatWasExpected) {
    // The position is where the reader found the trouble or where the open construct began. In "
    // <string>b</key>" the wrong end tag starts at column 12, after two spaces, eight characters
    // of tag and one of text. For bytes that end inside a value the position is the opening
    // <string>, column 26, not the end of the input.
    const struct {
        const char* name;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"mismatched end tag", "<plist>\n<dict>\n  <key>a</key>\n  <string>b</key>\n</dict>\n</plist>",
         "line 4, column 12 of the XML property list: expected </string> closing the <string> of line 4, "
         "found </key>"},
        {"a value where a key stands", "<plist>\n<dict>\n  <string>b</string>\n</dict>\n</plist>",
         "line 3, column 3 of the XML property list: expected <key> or </dict>, found <string>"},
        {"unknown element", XmlWithValue("<strin>b</strin>"),
         "line 5, column 2 of the XML property list: expected a value element (dict, array, key, string, "
         "integer, real, true, false, date, data), found <strin>"},
        {"unknown entity", XmlWithValue("<string>fish &chips;</string>"),
         "line 5, column 15 of the XML property list: expected an entity (&amp; &lt; &gt; &quot; &apos;) or "
         "a "
         "character reference (&#N; &#xN;), found &chips;"},
        {"character reference outside Unicode", XmlWithValue("<string>&#x110000;</string>"),
         "the character reference &#x110000; is not a number naming a Unicode character other than U+0000"},
        {"character reference to U+0000", XmlWithValue("<key>&#0;</key>"), "other than U+0000"},
        {"U+0000 in the bytes", XmlWithValue(std::string("<string>a\0b</string>", 20)),
         "line 5, column 11 of the XML property list: U+0000 is not allowed"},
        {"the bytes end inside a value", "<plist><dict><key>a</key><string>b",
         "line 1, column 26 of the XML property list: <string> is not closed: the bytes end first"},
        {"a comment that is not closed", "<plist><!-- <dict/></plist>",
         "line 1, column 8 of the XML property list: the comment is not closed (no '-->')"},
        {"an unterminated tag", "<plist><dict><key\n",
         "line 1, column 14 of the XML property list: the tag <key is not closed (no '>')"},
        {"text where an element stands", "not a property list",
         "line 1, column 1 of the XML property list: expected <plist> or a value element, found 'not a "
         "property list'"},
        {"<plist> with no value", "<plist></plist>", "expected <plist> or a value element, found </plist>"},
        {"shorter than any list", "<dict/>", "the property list is 7 bytes long; even an empty one takes 8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.bytes, c.problem);
    }
}

// Dates are read in full or refused, never taken from whatever part of them parses.
TEST(SdkConfiguration, XmlDatesThatAreNotInFullFormAreRefused) {
    // Most entries break one rule of the full form: a missing part, a fraction, a space for the
    // 'T', a day the month does not have, or an hour, minute or second one past its range. 2023 is
    // not a leap year, so its February 29 is refused.
    for (const char* date :
         {"2024-05-01", "2024-05-01T12:30:00", "2024-05-01T12:30:00.5Z", "2024-05-01 12:30:00Z",
          "2024-02-30T12:30:00Z", "2023-02-29T00:00:00Z", "2024-05-01T24:00:00Z", "2024-05-01T12:60:00Z",
          "2024-05-01T12:30:60Z", "0000-01-01T00:00:00Z", "2024-5-1T1:2:3Z", "garbage", ""}) {
        SCOPED_TRACE(date);
        // The expected text stops at the opening quote, so one string serves all the dates.
        ExpectRefused(XmlWithValue("<date>" + std::string(date) + "</date>"),
                      "line 5, column 2 of the XML property list: expected a date of the form "
                      "YYYY-MM-DDTHH:MM:SSZ (years 1 to 9999), found '");
    }
    // The counterpart to the 2023 entry: 2024 is a leap year, so the same day is accepted.
    EXPECT_EQ(ParseConfiguration(XmlWithValue("<date>2024-02-29T00:00:00Z</date>")).at("v"),
              "2024-02-29T00:00:00Z");
}

class SdkLoadConfiguration : public Testing::SdkTest {};

TEST_F(SdkLoadConfiguration, LoadsTheShippedResource) {
    PlistBuilder plist;
    plist.Set("appId", "com.test.game").Set("initialize_after_remote_config", "TRUE");
    // Written before the facade is made, as the facade is expected to have the configuration as
    // soon as MakeFacade returns.
    WriteConfiguration(plist.Binary());
    const ZKSDK& sdk = MakeFacade();
    EXPECT_EQ(sdk.configuration().size(), 2u);
    // The static lookup has to see the same entries as the instance.
    EXPECT_EQ(ZKSDK::GetLocalParameter("appId"), "com.test.game");
    EXPECT_EQ(log_.Count(Tessel::LogType::Error), 0);
}

TEST_F(SdkLoadConfiguration, MissingOrBrokenResourceLogsOneErrorNamingItAndLeavesTheConfigurationEmpty) {
    PlistBuilder plist;
    plist.Set("appId", "com.test.game");
    const std::string xml = plist.Xml();
    // The empty optional stands for no file at all, and the first 60 bytes of the XML for a file
    // that breaks off early.
    for (const std::optional<std::string>& bytes :
         {std::optional<std::string>(), std::optional(xml.substr(0, 60))}) {
        // Clears away any file so that the first pass really has none. `remove` does not throw
        // when there is nothing to remove.
        std::filesystem::remove(ResourceFolder() / "AndroidConfiguration.plist");
        if (bytes) WriteConfiguration(*bytes);
        // The log and the static state are reset so that the second pass counts its own single
        // error and cannot see entries from the first.
        log_.Clear();
        ZKSDK::ResetStaticState();
        const ZKSDK& sdk = MakeFacade();
        EXPECT_TRUE(sdk.configuration().empty());
        // A key that is not there reads as empty text.
        EXPECT_EQ(ZKSDK::GetLocalParameter("appId"), "");
        // The two counts work together: there is one error in total, and one error names the
        // resource, so they are the same entry.
        EXPECT_EQ(log_.Count(Tessel::LogType::Error), 1);
        EXPECT_EQ(log_.Count(Tessel::LogType::Error, "'Android/AndroidConfiguration'"), 1);
    }
}

}  // namespace
}  // namespace ZK
