// Cache entries: names made from URLs, meta files, and entries whose data file carries an
// extension, found, listed, replaced and deleted as one.

#include "framework/assets/AssetsUtility.h"
#include "framework/assets/Cache.h"
#include "framework/assets/tests/AssetsTestSupport.h"

namespace Holmvane::Assets {
namespace {

struct HashCase {
    const char* url;
    std::int32_t hash;
};

// Pins exact values because they end up in cache file names: a change to the hash would leave
// entries cached earlier unreachable.
TEST(AssetsUrlHash, IsComputedOverUtf16UnitsWithWrapAround) {
    // The sum is done in unsigned arithmetic, so it wraps modulo 2^32 instead of overflowing a
    // signed type; the cast then reads the same 32 bits as a signed value, which may be negative,
    // as for "xyz".
    const std::int32_t empty = static_cast<std::int32_t>(5381u + 5381u * 1566083941u);
    const HashCase cases[] = {
        {"", empty},
        {"a", 372029373},
        {"ab", 1093630535},
        {"xyz", -372661037},
        {"http://cdn/a/b/c.jpg", -2014006817},
        {"http://127.0.0.1:8080/cdn/logo.png", 478430302},
        {"http://cdn/\xc3\xa9t\xc3\xa9.png", 1873173047},  // "été": one unit per letter
        {"http://cdn/\xf0\x9f\x98\x80.png", 388090982},    // an emoji: a surrogate pair
    };
    for (const HashCase& c : cases)
        EXPECT_EQ(AssetsUtility::GetUrlHash(c.url), c.hash) << '"' << c.url << '"';
}

struct NameCase {
    const char* url;
    const char* stem;
};

TEST(AssetsUrlFileStem, KeepsOrdinaryNamesAndDefusesHostileOnes) {
    // Only the last extension goes, so "video.v2.mp4" keeps "video.v2", and ".." loses its last
    // dot and ends as ".". A backslash separates segments like a slash, and percent escapes are
    // not decoded. Characters unfit for file names become one underscore each: the five in `>:*?"`
    // give the five that end "we_ird__name_____".
    const NameCase cases[] = {
        {"http://cdn/creatives/banner.png", "banner"},
        {"http://cdn/creatives/video.v2.mp4", "video.v2"},
        {"http://cdn/noextension", "noextension"},
        {"", ""},
        {"http://cdn/a/..", "."},
        {"http://cdn/a\\..\\..\\etc\\passwd", "passwd"},
        {"http://cdn/x/%2e%2e%2fsecret.png", "%2e%2e%2fsecret"},
        {"http://cdn/we ird|<name>:*?\".png", "we_ird__name_____"},
        {"http://cdn/zero\x01"
         "byte\n.png",
         "zero_byte_"},
    };
    for (const NameCase& c : cases) EXPECT_EQ(AssetsUtility::GetUrlFileStem(c.url), c.stem) << c.url;
    // A long name is cut to its first 64 characters, here after the ".png" has gone.
    EXPECT_EQ(AssetsUtility::GetUrlFileStem("http://cdn/" + std::string(300, 'n') + ".png"),
              std::string(64, 'n'));
}

TEST(AssetsContentTypes, MapTheirMediaTypeToExtensions) {
    const std::pair<std::optional<std::string_view>, std::string_view> cases[] = {
        {"video/mp4", ".mp4"},
        {"text/html", ".html"},
        {"image/png", ".png"},
        {"image/gif", ".gif"},
        {"image/jpg", ".jpg"},
        {"image/jpeg", ".jpg"},
        {"text/html; charset=utf-8", ".html"},
        {"Image/PNG", ".png"},
        {" image/png ;q=1", ".png"},
        {"text/htmlx", ""},
        {"text", ""},
        {"; text/html", ""},
        {"application/octet-stream", ""},
        {"", ""},
        {std::nullopt, ""},
    };
    // Parameters after ";" are dropped, surrounding spaces trimmed and case ignored, but the media
    // type must then match in full: "text/htmlx" gives no extension. A missing header is treated
    // like an unknown type.
    for (const auto& [type, extension] : cases)
        EXPECT_EQ(AssetsUtility::GetExtensionForContentType(type), extension) << type.value_or("(none)");
}

TEST(AssetsMetadata, ReadsWhatItWritesAndRefusesMetaFilesThatWouldSteerPaths) {
    const AssetMetadata written{7, "image/jpeg", ".jpg"};
    EXPECT_EQ(AssetMetadata::FromJson(written.ToJson()), written);
    // A null type reads as no type and an empty extension is accepted, which is how an entry
    // without an extension is stored.
    EXPECT_EQ(AssetMetadata::FromJson(R"({"fileVersion":2,"mimeType":null,"fileExtension":""})"),
              (AssetMetadata{2, std::nullopt, ""}));
    // The extension is appended to the entry's base path, so one such as "/../../../x" would lead
    // out of the cache folder. The version must be present, a number and within 32 unsigned bits:
    // 4294967296 is 2^32, one past the largest.
    for (const char* bad : {"", "[]", "not json", R"({"mimeType":"image/png"})", R"({"fileVersion":-1})",
                            R"({"fileVersion":"3"})", R"({"fileVersion":1,"fileExtension":"/../../../x"})",
                            R"({"fileVersion":1,"fileExtension":".exe"})", R"({"fileVersion":4294967296})"})
        EXPECT_EQ(AssetMetadata::FromJson(bad), std::nullopt) << bad;
}

TEST(AssetsCombineUri, JoinsWithExactlyOneSlash) {
    EXPECT_EQ(AssetsUtility::CombineUri("http://cdn//", "//a/b.png"), "http://cdn/a/b.png");
    EXPECT_EQ(AssetsUtility::CombineUri("http://cdn", "a"), "http://cdn/a");
    // The inner handler checks the message and rethrows, so that the outer macro still sees the
    // exception and can check its type.
    EXPECT_THROW(
        {
            try {
                AssetsUtility::CombineUri("", "a");
            } catch (const std::invalid_argument& error) {
                EXPECT_STREQ(error.what(), "Server url cannot be empty.");
                throw;
            }
        },
        std::invalid_argument);
}

class AssetsCache : public Testing::EngineWithCache {
protected:
    // Makes a complete entry: the data file at base plus extension, and the meta file that records
    // the version and that extension. The data must be written first, since CreateFileMeta throws
    // when there is no data file for it to describe.
    void Entry(const std::string& base, const std::string& extension, std::uint32_t version,
               const std::string& bytes = "data") {
        WriteFile(Persistent(base + extension), bytes);
        Cache::CreateFileMeta(base, version, std::nullopt, extension);
    }
};

TEST_F(AssetsCache, AnEntryIsItsBasePathPlusTheMetaExtensionEverywhere) {
    Entry("Temp/logo_42", ".png", 3);
    // Callers may hold either the base path or the path of the data file; both must lead to the
    // same entry.
    for (const char* name : {"Temp/logo_42", "Temp/logo_42.png"}) {
        EXPECT_TRUE(Cache::ContainsFile(name)) << name;
        EXPECT_EQ(Cache::GetFileVersion(name), 3u) << name;
        EXPECT_TRUE(Cache::IsCachedVersionUpToDate(name, 3)) << name;
        EXPECT_FALSE(Cache::IsCachedVersionUpToDate(name, 4)) << name;
    }
    // Another extension on the same base is not the entry: the name has to agree with the ".png"
    // in the meta file.
    EXPECT_FALSE(Cache::ContainsFile("Temp/logo_42.jpg"));
    std::filesystem::remove(Persistent("Temp/logo_42.png"));
    EXPECT_FALSE(Cache::ContainsFile("Temp/logo_42"));  // a meta file alone is no entry
    EXPECT_THROW(Cache::GetFileVersion("Temp/logo_42"), FileNotFoundException);
    EXPECT_THROW(Cache::CreateFileMeta("Temp/none", 1, std::nullopt, ".png"), InvalidOperationException);
}

TEST_F(AssetsCache, AMetaFileThatDoesNotReadCountsAsAbsent) {
    Entry("AssetBundles/ui/hd", "", 2);
    // Replaces the good meta file with one whose version is valid but whose extension is refused,
    // so the entire meta file is discarded, not just that field.
    WriteFile(Persistent("AssetBundles/ui/hd.meta"), R"({"fileVersion":2,"fileExtension":"/../../secret"})");
    EXPECT_FALSE(Cache::ContainsFile("AssetBundles/ui/hd"));
    // Version 1 would be satisfied by the stored 2 or not depending on the comparison, but no
    // version can be read here, so the answer is false either way.
    EXPECT_FALSE(Cache::IsCachedVersionUpToDate("AssetBundles/ui/hd", 1));
    // Listing goes by the presence of the meta file, so an entry that cannot be read is still
    // named, by its base path since no extension is known.
    EXPECT_EQ(Cache::GetFilesInDirectory("AssetBundles"), std::vector<std::string>{"AssetBundles/ui/hd"});
}

TEST_F(AssetsCache, ListingGivesDataPathsAndStripsOnlyTheTrailingMetaSuffix) {
    Entry("AssetBundles/ui/hd", "", 1);
    // The name itself contains ".meta": removing each occurrence from "my.metadata_77.meta" would
    // leave "mydata_77" and lose the entry.
    Entry("Temp/my.metadata_77", ".jpg", 1);
    // A data file without a meta file is not an entry, so the listing below leaves it out.
    WriteFile(Persistent("Temp/orphan.png"), "no meta");
    EXPECT_EQ(Cache::GetFilesInDirectory("AssetBundles"), std::vector<std::string>{"AssetBundles/ui/hd"});
    EXPECT_EQ(Cache::GetFilesInDirectory("Temp"), std::vector<std::string>{"Temp/my.metadata_77.jpg"});
    // A folder that does not exist lists as empty and does not throw.
    EXPECT_TRUE(Cache::GetFilesInDirectory("Missing").empty());
}

TEST_F(AssetsCache, DeletingByEitherNameRemovesBothFilesAndEmptyFolders) {
    // The entry is made anew in each round because the round before has deleted it.
    for (const char* name : {"AssetBundles/res/variant/pic", "AssetBundles/res/variant/pic.png"}) {
        Entry("AssetBundles/res/variant/pic", ".png", 1);
        // This file keeps "AssetBundles" from becoming empty, so the removal of folders has to
        // stop there after taking "variant" and "res".
        WriteFile(Persistent("AssetBundles/keep.txt"), "keeps AssetBundles");
        Cache::DeleteFile(name, true);
        EXPECT_FALSE(Exists("AssetBundles/res/variant/pic.png")) << name;
        EXPECT_FALSE(Exists("AssetBundles/res/variant/pic.meta")) << name;
        EXPECT_FALSE(Exists("AssetBundles/res")) << name;
        EXPECT_TRUE(Exists("AssetBundles")) << name;
    }
}

TEST_F(AssetsCache, ACommittedDownloadReplacesTheOldVersionWhateverItsExtension) {
    Entry("Temp/clip_9", ".png", 1, "old picture");
    WriteFile(Persistent("Temp/clip_9.download"), "new video");
    // The download has another extension than the old entry, so writing the new data file would
    // not overwrite the old one; the ".png" has to be removed separately or it would stay behind
    // without a meta file.
    ASSERT_TRUE(Cache::CommitDownload("Temp/clip_9.download", "Temp/clip_9", {2, "video/mp4", ".mp4"}));
    EXPECT_FALSE(Exists("Temp/clip_9.png"));
    EXPECT_FALSE(Exists("Temp/clip_9.download"));
    EXPECT_EQ(Testing::ReadFile(Persistent("Temp/clip_9.mp4")), "new video");
    EXPECT_EQ(Cache::GetFileVersion("Temp/clip_9"), 2u);

    // The same extension again: the old bytes are replaced, not kept.
    WriteFile(Persistent("Temp/clip_9.download"), "newer video");
    ASSERT_TRUE(Cache::CommitDownload("Temp/clip_9.download", "Temp/clip_9", {3, "video/mp4", ".mp4"}));
    EXPECT_EQ(Testing::ReadFile(Persistent("Temp/clip_9.mp4")), "newer video");
    EXPECT_EQ(Cache::GetFileVersion("Temp/clip_9.mp4"), 3u);
}

TEST_F(AssetsCache, UrlsFindTheirEntryWithItsExtensionAndVersion) {
    const std::string url = "http://cdn/creatives/banner.png";
    const auto path = AssetsUtility::GetTemporaryCachePathForUrl(url);
    // The base path is the URL's stem, an underscore and its hash, so equal file names under
    // different URLs normally get separate entries.
    EXPECT_EQ(path.basePath, "Temp/banner_58249070");
    // The hash of this URL is -2014006817 in the table above; the path carries it without the
    // sign.
    EXPECT_EQ(AssetsUtility::GetTemporaryCachePathForUrl("http://cdn/a/b/c.jpg").basePath,
              "Temp/c_2014006817");
    // Starts as true so that the check after the miss shows the call itself sets the flag to
    // false.
    bool upToDate = true;
    EXPECT_EQ(Cache::GetCachedFilePathForUrl(url, 1, upToDate), std::nullopt);
    EXPECT_FALSE(upToDate);

    // The stored extension differs from the ".png" in the URL, so the paths below can only have
    // taken it from the meta file.
    Entry(path.basePath, ".jpg", 2);
    EXPECT_EQ(Cache::GetCachedFilePathForUrl(url, 2, upToDate), path.basePath + ".jpg");
    EXPECT_TRUE(upToDate);
    // An outdated entry is still returned, with the flag false, so a caller can tell "old copy"
    // from "no copy".
    EXPECT_EQ(Cache::GetCachedFilePathForUrl(url, 3, upToDate), path.basePath + ".jpg");
    EXPECT_FALSE(upToDate);
    // With an entry present, the path for the URL includes the stored extension, while basePath
    // stays without it.
    EXPECT_EQ(AssetsUtility::GetTemporaryCachePathForUrl(url).path, path.basePath + ".jpg");
}

}  // namespace
}  // namespace Holmvane::Assets
