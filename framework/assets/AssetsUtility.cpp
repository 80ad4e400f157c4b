/*
 * Turns resource names, URLs and content types into relative cache paths, request addresses and
 * file extensions. A temporary entry's path is built from a readable stem of the URL plus a hash
 * of the whole URL, then completed with the extension read from its meta file through Cache. Cache
 * in turn calls back here for temporary paths and extension checks, so a change to naming or to
 * the extension table also changes which stored entries it finds. Nothing is kept between calls.
 */
#include "framework/assets/AssetsUtility.h"

#include <array>
#include <utility>

#include "framework/assets/Cache.h"
#include "framework/core/TextUtility.h"

namespace Holmvane::Assets {
namespace {

constexpr std::size_t kMaxFileStemLength = 64;

// Keys must be lower case, because MediaType lowers what is compared with them. Both JPEG
// spellings give ".jpg", so ".jpeg" is not a known extension. A new row also makes Cache treat
// extensionless temporary entries of that type as out of date.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kContentTypeExtensions{{
    {"video/mp4", ".mp4"},
    {"text/html", ".html"},
    {"image/png", ".png"},
    {"image/gif", ".gif"},
    {"image/jpg", ".jpg"},
    {"image/jpeg", ".jpg"},
}};

std::string_view TrimLeft(std::string_view text, std::string_view characters) {
    const auto start = text.find_first_not_of(characters);
    return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

// The media type of a Content-Type value, in lower case and without its parameters:
// "Text/HTML; charset=utf-8" gives "text/html".
std::string MediaType(std::string_view contentType) {
    constexpr std::string_view blanks = " \t";
    std::string_view type = contentType.substr(0, contentType.find(';'));
    const auto first = type.find_first_not_of(blanks);
    // A value of blanks alone becomes empty and matches no row of the table. Once a non-blank is
    // found, the search from the end must find one too, so the length cannot underflow.
    type = first == std::string_view::npos ? std::string_view{}
                                           : type.substr(first, type.find_last_not_of(blanks) - first + 1);
    std::string lower(type);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool IsSafeFileNameCharacter(char c) {
    // Explicit ASCII ranges keep the answer independent of the locale and of whether char is
    // signed; bytes of multi-byte UTF-8 characters fail both tests.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("._-~%+=@,()").find(c) != std::string_view::npos;
}

}  // namespace

std::string AssetsUtility::GetFilePathInCache(std::string_view relativePath) {
    return std::string(ResourcesRelativePath) + "/" + std::string(TrimLeft(relativePath, "/\\"));
}

std::string AssetsUtility::GetVariantCachePath(std::string_view resourceIdentifier,
                                               std::string_view variantIdentifier) {
    std::string path(resourceIdentifier);
    if (!variantIdentifier.empty()) path += "/" + std::string(variantIdentifier);
    return GetFilePathInCache(path);
}

std::int32_t AssetsUtility::GetUrlHash(std::string_view url) {
    const std::u16string units = Utility::TextUtility::ToUtf16(url);
    std::uint32_t h1 = 5381, h2 = 5381;
    for (std::size_t i = 0; i < units.size(); ++i) {
        // Even positions feed h1 and odd ones h2. For "a", h1 becomes (5381 * 33) ^ 97 = 177604
        // and h2 stays 5381. Unsigned arithmetic makes the overflow wrap, which the result depends
        // on.
        std::uint32_t& h = i % 2 == 0 ? h1 : h2;
        h = (h * 33u) ^ units[i];
    }
    return static_cast<std::int32_t>(h1 + h2 * 1566083941u);
}

std::string AssetsUtility::GetUrlFileStem(std::string_view url) {
    std::string_view name = url;
    if (const auto separator = name.find_last_of("/\\"); separator != std::string_view::npos)
        name = name.substr(separator + 1);
    // A query string counts as part of the name: "img/a.png?v=1.2" is cut to "a.png?v=1" and ends
    // as "a.png_v=1". A URL ending in "/" gives an empty stem, leaving the hash to name the entry.
    if (const auto dot = name.find_last_of('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    std::string stem(name.substr(0, kMaxFileStemLength));
    for (char& c : stem)
        if (!IsSafeFileNameCharacter(c)) c = '_';
    return stem;
}

AssetsUtility::TemporaryCachePath AssetsUtility::GetTemporaryCachePathForUrl(std::string_view url) {
    // Negated in unsigned arithmetic: the most negative hash stays negative, as names made on
    // other devices have it.
    const std::int32_t hash = GetUrlHash(url);
    const auto magnitude = static_cast<std::int32_t>(hash < 0 ? 0u - static_cast<std::uint32_t>(hash)
                                                              : static_cast<std::uint32_t>(hash));
    TemporaryCachePath result;
    result.basePath =
        std::string(TemporaryFilesRelativePath) + "/" + GetUrlFileStem(url) + "_" + std::to_string(magnitude);
    result.metadata = Cache::LoadFileMeta(result.basePath + std::string(Cache::MetaExtension));
    result.path = result.basePath + (result.metadata ? result.metadata->fileExtension : std::string());
    return result;
}

std::string AssetsUtility::CombineUri(std::string_view baseUri, std::string_view relativeUri) {
    if (baseUri.empty()) throw std::invalid_argument("Server url cannot be empty.");
    const auto end = baseUri.find_last_not_of('/');
    // A base made of slashes alone passes the check above and leaves "", so the result then starts
    // with "/".
    const std::string_view base =
        end == std::string_view::npos ? std::string_view{} : baseUri.substr(0, end + 1);
    return std::string(base) + "/" + std::string(TrimLeft(relativeUri, "/"));
}

std::string_view AssetsUtility::GetExtensionForContentType(std::optional<std::string_view> contentType) {
    if (!contentType) return {};
    const std::string mediaType = MediaType(*contentType);
    for (const auto& [type, extension] : kContentTypeExtensions)
        if (type == mediaType) return extension;
    return {};
}

bool AssetsUtility::IsKnownExtension(std::string_view extension) {
    // Downloads of unmapped types are stored without an extension, so the empty one counts as
    // known. The comparison below is case-sensitive and includes the dot.
    if (extension.empty()) return true;
    for (const auto& [type, known] : kContentTypeExtensions)
        if (known == extension) return true;
    return false;
}

}  // namespace Holmvane::Assets
