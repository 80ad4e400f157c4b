/*
 * Answers cross-promotion requests from a list of house ads that is checked once at load and not
 * changed afterwards. AddQueueServer loads the file and registers routes whose handlers share one
 * QueueServer, so request threads read the same list without a lock. A queue request picks the ads
 * of each unit and gives them tracking addresses carrying the ad's id, the unit and the asking
 * application; when a client opens such an address, Track reads these values back and records
 * them. The table of unit kinds drives both the loader and the queue answer, so the two agree on
 * names and asset keys.
 */
#include "backend/QueueServer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "backend/JsonBody.h"

namespace Backend {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

struct UnitKind {
    std::string_view name;
    std::vector<std::string_view> assetKeys;
};
// The views point at string literals and the array is not changed once built, so pointers into it
// stay valid while handlers run. A kind added here is accepted by LoadHouseAds and Queue alike,
// but the error text in Queue lists the names by hand.
const std::array<UnitKind, 4>& UnitKinds() {
    static const std::array<UnitKind, 4> kinds = {
        UnitKind{"banner", {"standard", "ipad"}}, UnitKind{"video", {"video"}},
        UnitKind{"interstitial", {"html", "video"}}, UnitKind{"rewarded", {"html", "video"}}};
    return kinds;
}
const UnitKind* FindUnit(std::string_view name) {
    for (const UnitKind& kind : UnitKinds())
        if (kind.name == name) return &kind;
    return nullptr;
}

// Query values and the like, percent-encoded but for the unreserved characters.
std::string Encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // The unsigned type matters: a byte above 127 in a signed char would be negative, which
    // std::isalnum does not allow and which would index outside kHex. A slash, 0x2F, gives kHex[2]
    // and kHex[15], so "%2F".
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

std::string QueryValue(const Request& request, const std::string& name) {
    const auto found = request.query.find(name);
    return found == request.query.end() ? std::string() : found->second;
}

// Handlers call this from several threads at once. That needs no lock here because ads_ is const
// and records go through the store, which locks itself. The server must outlive the object.
class QueueServer {
public:
    QueueServer(Server& server, std::vector<HouseAd> ads) : server_(server), ads_(std::move(ads)) {}

    Response Queue(const Request& request) const {
        auto read = ReadObject(request.body, {"app_id"});
        if (auto* problem = std::get_if<std::string>(&read)) return ErrorAnswer(*problem, 400);
        const json& body = std::get<json>(read);
        // Indexing a const json with an absent key is undefined, so this relies on ReadObject
        // having found "app_id" to be a text.
        const std::string asking = body["app_id"].get<std::string>();
        if (asking.empty()) return ErrorAnswer("field \"app_id\" is empty", 400);
        const auto units = body.find("ad_units");
        if (units == body.end() || !units->is_array())
            return ErrorAnswer("field \"ad_units\" is missing or not an array", 400);

        ordered_json answerUnits = ordered_json::object();
        // Units are answered in the order asked for. One unknown entry refuses the whole request,
        // and a name given twice builds the same queue again under the same key.
        for (const json& unit : *units) {
            const UnitKind* kind = unit.is_string() ? FindUnit(unit.get<std::string>()) : nullptr;
            if (!kind)
                return ErrorAnswer("\"ad_units\" holds " + unit.dump() +
                                       "; expected \"banner\", \"video\", \"interstitial\" or \"rewarded\"",
                                   400);
            ordered_json queue = ordered_json::array();
            for (const HouseAd& ad : ads_)
                if (ad.appId != asking && ad.units.contains(std::string(kind->name)))
                    queue.push_back(Element(ad, *kind, asking));
            // A unit without ads is left out instead of sent as an empty array; the test for 204
            // depends on that.
            if (!queue.empty()) answerUnits[std::string(kind->name)] = std::move(queue);
        }
        if (answerUnits.empty()) return Response{.status = 204};
        return Response::Json(ordered_json{{"app", asking}, {"ad_units", std::move(answerUnits)}}.dump());
    }

    Response Event(const Request& request) const {
        auto read = ReadObject(request.body, {"event_type", "app_id", "placement_name"});
        if (auto* problem = std::get_if<std::string>(&read)) return ErrorAnswer(*problem, 400);
        // The parsed object is written out again, so extra fields survive while spacing and key
        // order may not. If Add throws, the server answers 500 instead of "ok".
        server_.Records().Add(std::string(DisplayEventCollection), std::get<json>(read).dump());
        return OkAnswer();
    }

    Response Track(const Request& request, std::string_view kind) const {
        // An absent parameter reads as empty, and the loader refuses empty ids, so an address
        // without "promoted" ends in the 404 below.
        const std::string promoted = QueryValue(request, "promoted");
        const auto ad =
            std::find_if(ads_.begin(), ads_.end(), [&](const HouseAd& a) { return a.appId == promoted; });
        if (ad == ads_.end()) return Response::Text("no house ad for \"" + promoted + "\"", 404);
        // Recording comes before the answer, so a client is redirected only after its click has
        // been stored.
        server_.Records().Add(std::string(TrackingCollection),
                              ordered_json{{"kind", kind},
                                           {"promoted_app_id", promoted},
                                           {"unit", QueryValue(request, "unit")},
                                           {"source_app_id", QueryValue(request, "source")}}
                                  .dump());
        if (kind == "click") return Response::Redirect(ad->storeUrl);
        return Response::Text("ok");
    }

private:
    ordered_json Element(const HouseAd& ad, const UnitKind& kind, const std::string& asking) const {
        // Asked for at request time, because an ephemeral port is known only once the server has
        // started, and the routes may be added earlier.
        const std::string base = server_.BaseUrl();
        const std::string query =
            "?promoted=" + Encode(ad.appId) + "&unit=" + std::string(kind.name) + "&source=" + Encode(asking);
        // at() finds the unit because Queue builds elements only for ads that have it.
        const auto& unit = ad.units.at(std::string(kind.name));
        ordered_json assets = ordered_json::object();
        for (const std::string_view key : kind.assetKeys)
            if (const auto path = unit.find(std::string(key)); path != unit.end())
                assets[std::string(key)] = base + "/files/" + path->second;
        const auto type = unit.find("app_type");
        return ordered_json{
            {"app_id", ad.appId},
            {"app_name", ad.appName},
            {"click_url", base + "/track/click" + query},
            {"impression_url",
             ad.trackImpressions ? ordered_json(base + "/track/impression" + query) : nullptr},
            {"app_type", type == unit.end() ? ordered_json(nullptr) : ordered_json(type->second)},
            {"assets", std::move(assets)}};
    }

    Server& server_;
    const std::vector<HouseAd> ads_;
};

// Returns the text under `key`. A missing or null field is an error when required and an empty
// text otherwise; a value of another type is an error either way. `where` only serves the message.
std::string TextField(const json& object, const char* key, const std::string& where, bool required) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        if (required) throw std::runtime_error(where + ": \"" + key + "\" is required but missing");
        return {};
    }
    if (!found->is_string() || (required && found->get<std::string>().empty()))
        throw std::runtime_error(where + ": \"" + key + "\" must be a non-empty text, but is " +
                                 found->dump());
    return found->get<std::string>();
}

}  // namespace

std::vector<HouseAd> LoadHouseAds(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read the house-ads file " + file.string());
    json document;
    try {
        document = json::parse(in);
    } catch (const json::exception& error) {
        throw std::runtime_error(file.string() + " is not JSON: " + error.what());
    }
    // A document that is no object yields end() as well, so the next test covers a wrong top
    // level, a missing key and a wrong type together.
    const auto list = document.is_object() ? document.find("houseAds") : document.end();
    if (list == document.end() || !list->is_array())
        throw std::runtime_error(file.string() + ": \"houseAds\" must be an array");

    std::vector<HouseAd> ads;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json& entry = (*list)[i];
        const std::string where = file.string() + ": houseAds[" + std::to_string(i) + "]";
        if (!entry.is_object()) throw std::runtime_error(where + " must be an object");
        HouseAd ad{.appId = TextField(entry, "app_id", where, true),
                   .appName = TextField(entry, "app_name", where, true),
                   .storeUrl = TextField(entry, "store_url", where, true)};
        if (!ad.storeUrl.starts_with("https://"))
            throw std::runtime_error(where + ": \"store_url\" must be an https address, not " + ad.storeUrl);
        if (const auto tracked = entry.find("track_impressions"); tracked != entry.end()) {
            if (!tracked->is_boolean())
                throw std::runtime_error(where + ": \"track_impressions\" must be true or false");
            ad.trackImpressions = tracked->get<bool>();
        }
        for (const UnitKind& kind : UnitKinds()) {
            const auto unit = entry.find(kind.name);
            if (unit == entry.end()) continue;
            const std::string unitWhere = where + "." + std::string(kind.name);
            if (!unit->is_object()) throw std::runtime_error(unitWhere + " must be an object");
            // Indexing creates the entry even for an empty object, so an ad with "banner": {}
            // still joins the banner queue, with no assets and a null "app_type".
            auto& fields = ad.units[std::string(kind.name)];
            for (const auto& [key, value] : unit->items()) {
                // A misspelt key fails at load instead of silently losing a creative. "ipad"
                // passes for a banner but not for a video.
                const bool known =
                    key == "app_type" ||
                    std::find(kind.assetKeys.begin(), kind.assetKeys.end(), key) != kind.assetKeys.end();
                if (!known)
                    throw std::runtime_error(unitWhere + ": \"" + key + "\" is no field of this unit");
                // Asset paths are later appended to "/files/", hence no leading slash. The test
                // finds ".." anywhere in the text, so a name like "a..b.png" is refused too.
                fields[key] = TextField(*unit, key.c_str(), unitWhere, true);
                if (key != "app_type" &&
                    (fields[key].starts_with('/') || fields[key].find("..") != std::string::npos))
                    throw std::runtime_error(unitWhere + ": \"" + key +
                                             "\" must be a path below the file area, not " + fields[key]);
            }
        }
        ads.push_back(std::move(ad));
    }
    return ads;
}

void AddQueueServer(Server& server, const QueueServerOptions& options) {
    // Loading comes first, so a bad file throws before a route is added. Each handler holds a
    // share of the object, which lives until the last handler or running copy of one is gone.
    auto queue = std::make_shared<const QueueServer>(server, LoadHouseAds(options.houseAdsFile));
    server.Route("POST", "/api/queue", [queue](const Request& request) { return queue->Queue(request); });
    server.Route("POST", "/api/event", [queue](const Request& request) { return queue->Event(request); });
    server.Route("GET", "/track/impression",
                 [queue](const Request& request) { return queue->Track(request, "impression"); });
    server.Route("GET", "/track/click",
                 [queue](const Request& request) { return queue->Track(request, "click"); });
}

}  // namespace Backend
