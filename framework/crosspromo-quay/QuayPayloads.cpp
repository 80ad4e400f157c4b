/*
 * Converts between the queue server's JSON and the plain structures of this module. On the way
 * out, QueuePayload and EventPayload write their fields in a fixed order, and QueriedUnitNames
 * derives the requested units from the configuration. On the way in, ParseQueueResponse checks the
 * outer shape and leaves each unit to ReadUnit, which calls ReadElement and Text; a wrong type
 * anywhere throws std::invalid_argument naming the place. ToWaterfallEntries then maps the
 * elements of one unit to waterfall entries.
 */
#include "framework/crosspromo-quay/QuayPayloads.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "framework/crosspromo-quay/QuayConfigNode.h"

namespace Holmvane::CrossPromo::Quay {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Null only when there is no value; an optional holding empty text is still written as "".
ordered_json TextOrNull(const std::optional<std::string>& text) {
    return text ? ordered_json(*text) : ordered_json(nullptr);
}
// Plain strings have no absent state, so here empty text stands for it and becomes null.
ordered_json TextOrNull(const std::string& text) {
    return text.empty() ? ordered_json(nullptr) : ordered_json(text);
}

// The text under `key` of `object`; empty when absent or null.
std::string Text(const json& object, const char* key, const std::string& where) {
    // An absent key and an explicit null are treated alike; a number or a bool is refused rather
    // than converted.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return {};
    if (!found->is_string())
        throw std::invalid_argument("queue answer: " + where + "\"" + key + "\" must be text, but is " +
                                    found->type_name());
    return found->get<std::string>();
}

// The where text grows on the way down, so a numeric click address in the first banner is reported
// as "ad_units"."banner"[0] "click_url" must be text, but is number.
QueueElement ReadElement(const json& element, const std::string& where) {
    if (!element.is_object())
        throw std::invalid_argument("queue answer: " + where + " must be an object, but is " +
                                    element.type_name());
    QueueElement read{.appId = Text(element, "app_id", where),
                      .appName = Text(element, "app_name", where),
                      .clickUrl = Text(element, "click_url", where),
                      .impressionUrl = Text(element, "impression_url", where),
                      .mediaType = Text(element, "app_type", where)};
    // Assets are optional: without them the element is still returned, with its asset addresses
    // left empty.
    if (const auto assets = element.find("assets"); assets != element.end() && !assets->is_null()) {
        const std::string inAssets = where + "\"assets\": ";
        if (!assets->is_object())
            throw std::invalid_argument("queue answer: " + inAssets + "must be an object, but is " +
                                        assets->type_name());
        read.assets = {.standardBannerUrl = Text(*assets, "standard", inAssets),
                       .ipadBannerUrl = Text(*assets, "ipad", inAssets),
                       .htmlUrl = Text(*assets, "html", inAssets),
                       .videoUrl = Text(*assets, "video", inAssets)};
    }
    return read;
}

// Keeps two cases apart: nullopt when the unit is absent or null, and an empty vector when the
// server sent an empty array.
std::optional<std::vector<QueueElement>> ReadUnit(const json& units, const char* name) {
    const auto found = units.find(name);
    if (found == units.end() || found->is_null()) return std::nullopt;
    const std::string where = std::string("\"ad_units\".\"") + name + "\"";
    if (!found->is_array())
        throw std::invalid_argument("queue answer: " + where + " must be an array, but is " +
                                    found->type_name());
    std::vector<QueueElement> elements;
    // One malformed element throws and so rejects the entire answer; elements are not skipped one
    // by one.
    for (std::size_t i = 0; i < found->size(); ++i)
        elements.push_back(ReadElement((*found)[i], where + "[" + std::to_string(i) + "] "));
    return elements;
}

}  // namespace

std::string QueuePayload::ToJson() const {
    // ordered_json keeps the insertion order, where plain json would sort the keys. dump throws if
    // a text is not valid UTF-8.
    ordered_json body;
    body["idfa"] = idfa;
    body["idfv"] = TextOrNull(idfv);
    body["app_id"] = appId;
    body["ad_units"] = adUnits;
    return body.dump();
}

// The names equal the keys that ParseQueueResponse looks up, so the two must change together. The
// embedded square is called "video" there. With all four switches off the list is empty.
std::vector<std::string> QueriedUnitNames(const QuayConfigNode& node) {
    std::vector<std::string> names;
    if (node.queryForBanners) names.emplace_back("banner");
    if (node.queryForEmbeddedSquare) names.emplace_back("video");
    if (node.queryForInterstitials) names.emplace_back("interstitial");
    if (node.queryForRewarded) names.emplace_back("rewarded");
    return names;
}

// An empty body and a JSON null both mean that there is no answer and give nullopt. Anything else
// must be an object with "ad_units", or it throws.
std::optional<QueueResponse> ParseQueueResponse(std::string_view body) {
    if (body.empty()) return std::nullopt;
    json answer;
    try {
        answer = json::parse(body);
    } catch (const json::exception& error) {
        // Translates the library's exception, so that callers meet the same type for broken JSON
        // as for a wrong structure.
        throw std::invalid_argument(std::string("queue answer is not JSON: ") + error.what());
    }
    if (answer.is_null()) return std::nullopt;
    if (!answer.is_object())
        throw std::invalid_argument(std::string("queue answer must be a JSON object, but is ") +
                                    answer.type_name());
    const auto units = answer.find("ad_units");
    // Unlike a single unit, the enclosing object is mandatory, and null is refused too.
    if (units == answer.end() || !units->is_object())
        throw std::invalid_argument("queue answer has no \"ad_units\" object");
    return QueueResponse{.appId = Text(answer, "app", ""),
                         .queueAdUnits = {.banner = ReadUnit(*units, "banner"),
                                          .video = ReadUnit(*units, "video"),
                                          .interstitial = ReadUnit(*units, "interstitial"),
                                          .rewarded = ReadUnit(*units, "rewarded")}};
}

// Yields one entry per element in the server's order. Addresses are copied without a check, so an
// element without assets still gives an entry, with empty content.
std::vector<WaterfallEntry> ToWaterfallEntries(AdUnit unit, const std::vector<QueueElement>& elements,
                                               const std::string& bannerHtmlContainer, float bannerWidth) {
    std::vector<WaterfallEntry> entries;
    entries.reserve(elements.size());
    for (const QueueElement& element : elements) {
        WaterfallEntry entry{.internalId = element.appId,
                             .targetPlacement = "default",
                             .impressionUrl = element.impressionUrl,
                             .clickUrl = element.clickUrl,
                             .displayName = element.appName,
                             .mediaType = element.mediaType};
        if (unit == AdUnit::Banner) {
            // The comparison is strict: a width of 700 takes the standard image and 728 the iPad
            // one. Nothing falls back to the other image when the chosen one is empty.
            const std::string& image =
                bannerWidth > 700 ? element.assets.ipadBannerUrl : element.assets.standardBannerUrl;
            entry.hostAssetUrl = bannerHtmlContainer;
            // The image goes under the "video" key as well, so the content of banners and of the
            // other units is found under one key. The host page comes from the configuration, not
            // from the element.
            entry.contentAssetsUrl["video"] = image;
            entry.creationId = image;
        } else {
            // An embedded square gets no host page from the element; its hostAssetUrl keeps the
            // default value.
            if (unit != AdUnit::EmbeddedSquare) entry.hostAssetUrl = element.assets.htmlUrl;
            entry.contentAssetsUrl["video"] = element.assets.videoUrl;
            entry.creationId = element.assets.videoUrl;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// These names belong to events and are not quite the queue's: an embedded square is queried as
// "video" but reported as "default". The views refer to string literals and stay valid for the
// whole run.
std::string_view EventPlacementName(AdUnit unit) {
    switch (unit) {
        case AdUnit::EmbeddedSquare:
            return "default";
        case AdUnit::Banner:
            return "banner";
        case AdUnit::Interstitial:
            return "interstitial";
        case AdUnit::Rewarded:
            return "rewarded";
    }
    // Reached only by a value outside the enum, for example one cast from an integer.
    throw std::out_of_range("adUnit: " + std::to_string(static_cast<int>(unit)) +
                            " is no ad unit (0 to 3 expected)");
}

// The fields passed through TextOrNull become null when there is nothing to report, so every key
// is present in every event. The others are written as they stand, even when empty.
std::string EventPayload::ToJson() const {
    ordered_json body;
    body["tracking_idfa"] = idfa;
    body["tracking_idfv"] = TextOrNull(idfv);
    body["app_id"] = appId;
    body["event_type"] = eventType;
    body["placement_name"] = adUnitType;
    body["promoted_app_name"] = TextOrNull(promotedAppName);
    body["promoted_app_id"] = TextOrNull(promotedAppId);
    body["promoted_app_type"] = TextOrNull(promotedAppType);
    body["url"] = TextOrNull(clickTrackingUrl);
    body["asset"] = TextOrNull(assetUrl);
    return body.dump();
}

}  // namespace Holmvane::CrossPromo::Quay
