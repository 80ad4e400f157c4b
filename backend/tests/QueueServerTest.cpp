// The queue server over the shipped house ads, seen from a plain HTTP client: waterfalls per unit,
// refused bodies, display events and tracking addresses kept in the record store, store redirects,
// and the checks of the house-ads file.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "backend/QueueServer.h"
#include "engine/TestSupport.h"

namespace Backend {
namespace {

using nlohmann::json;

// TOSSLINE_CONTENT_DIR must be defined by the build; the tests read the real content folder, so a
// change to the house ads there can change the values expected below.
const std::filesystem::path kContent = TOSSLINE_CONTENT_DIR;

// Each test gets its own server and so its own port. Expected addresses are therefore built with
// server_->Url rather than written out.
class QueueServerTest : public ::testing::Test {
protected:
    // The file area is the "cdn" folder itself, so "cdn/crosspromo/x.png" is served as
    // "/files/crosspromo/x.png". The house-ads file lies outside that folder. The queue routes are
    // added before the server starts.
    void SetUp() override {
        server_ = std::make_unique<Server>(ServerOptions{.filesDir = kContent / "cdn"});
        AddQueueServer(*server_, {.houseAdsFile = kContent / "crosspromo" / "house-ads.json"});
        server_->Start();
    }
    // Makes a new client on every call, so no connection state passes from one request to the
    // next. The timeout turns a server that hangs into a failed test.
    httplib::Client Client() {
        httplib::Client client("127.0.0.1", server_->Port());
        client.set_read_timeout(std::chrono::seconds(5));
        return client;
    }
    httplib::Result Queue(const json& body) {
        return Client().Post("/api/queue", body.dump(), "application/json");
    }
    // Parses the stored texts, so comparisons are between JSON values and do not depend on key
    // order or spacing in the store.
    std::vector<json> Rows(std::string_view collection) {
        std::vector<json> rows;
        for (const auto& text : server_->Records().All(std::string(collection)))
            rows.push_back(json::parse(text));
        return rows;
    }

    std::unique_ptr<Server> server_;
};

// Sends one request for two units and follows the answer down to a page it names. The null "idfv"
// shows that a missing device identifier does not get the request refused.
TEST_F(QueueServerTest, AnswersTheRequestedUnitsWithTheOtherHouseAdsInFileOrder) {
    auto answer = Queue({{"idfa", "00000000-0000-0000-0000-000000000000"},
                         {"idfv", nullptr},
                         {"app_id", "com.vantorq.skyhop"},
                         {"ad_units", {"banner", "rewarded"}}});
    // The result is empty when the transfer itself failed; asserting it first keeps the following
    // lines from dereferencing nothing.
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
    const json body = json::parse(answer->body);
    EXPECT_EQ(body["app"], "com.vantorq.skyhop");
    ASSERT_EQ(body["ad_units"].size(), 2u);  // only the units asked for

    const json& banners = body["ad_units"]["banner"];
    // The file holds three house ads, as the last test checks; leaving out com.vantorq.skyhop,
    // which asks, makes two.
    ASSERT_EQ(banners.size(), 2u);  // the asking application is left out
    EXPECT_EQ(banners[0]["app_id"], "com.vantorq.tilerush");
    EXPECT_EQ(banners[1]["app_id"], "com.vantorq.orbitfarm");
    EXPECT_EQ(banners[0]["app_name"], "Tile Rush");
    EXPECT_EQ(banners[0]["app_type"], "image");
    // Asset addresses must be complete and name this server's port, because the caller fetches
    // them as they stand.
    EXPECT_EQ(banners[0]["assets"],
              json({{"standard", server_->Url("/files/crosspromo/tilerush/banner_320x50.png")},
                    {"ipad", server_->Url("/files/crosspromo/tilerush/banner_728x90.png")}}));
    // "promoted" is the advertised application and "source" the asking one; swapping them would
    // credit the click to the wrong side.
    EXPECT_EQ(
        banners[0]["click_url"],
        server_->Url("/track/click?promoted=com.vantorq.tilerush&unit=banner&source=com.vantorq.skyhop"));
    EXPECT_EQ(banners[0]["impression_url"],
              server_->Url(
                  "/track/impression?promoted=com.vantorq.tilerush&unit=banner&source=com.vantorq.skyhop"));
    EXPECT_TRUE(banners[1]["impression_url"].is_null());  // its impressions go to api/event

    const json& rewarded = body["ad_units"]["rewarded"][0];
    EXPECT_EQ(rewarded["assets"]["video"], server_->Url("/files/crosspromo/tilerush/video.mp4"));
    // The host page the answer names is served from the file area.
    const std::string host = rewarded["assets"]["html"];
    // The client is already bound to the host and takes only a path, so the base address is cut
    // off, leaving the part from "/files/" on.
    ASSERT_TRUE(host.starts_with(server_->BaseUrl()));
    auto page = Client().Get(host.substr(server_->BaseUrl().size()));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // The placeholder must still be in the page: the server passes the file on without filling it
    // in.
    EXPECT_NE(page->body.find("$asset_path_0$"), std::string::npos);
}

// Each refused body gets one step further than the one before: not JSON, no app_id, an empty one,
// ad_units of the wrong type, then an unknown unit. Only a substring of the message is compared,
// so its surrounding wording may change.
TEST_F(QueueServerTest, RefusesWhatItCannotReadAndAnswersNoContentWithoutAds) {
    struct Case {
        std::string body;
        std::string message;
    };
    for (const Case& c :
         {Case{"<html>", "the body is not JSON"},
          Case{R"({"ad_units":["banner"]})", "field \"app_id\" is missing or not text"},
          Case{R"({"app_id":"","ad_units":["banner"]})", "field \"app_id\" is empty"},
          Case{R"({"app_id":"com.a","ad_units":"banner"})", "\"ad_units\" is missing or not an array"},
          Case{R"({"app_id":"com.a","ad_units":["popup"]})", "\"ad_units\" holds \"popup\""}}) {
        auto answer = Client().Post("/api/queue", c.body, "application/json");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400) << c.body;
        const std::string message = json::parse(answer->body).value("message", "");
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    // An empty list of units is a valid request with nothing to answer, hence 204 and not 400.
    // json::array() is needed because a bare {} would become null.
    auto none = Queue({{"app_id", "com.a"}, {"ad_units", json::array()}});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 204);
}

// Posts one complete event and one that lacks most fields, then reads the store to see which of
// them was kept.
TEST_F(QueueServerTest, KeepsDisplayEventsAsSentAndRefusesOthers) {
    const json event = {{"tracking_idfa", "3f9c2a71-5d4e-4b8a-9e06-c17b2d84f5a3"},
                        {"tracking_idfv", nullptr},
                        {"app_id", "com.vantorq.tossline"},
                        {"event_type", "display"},
                        {"placement_name", "interstitial"},
                        {"promoted_app_id", "com.vantorq.orbitfarm"}};
    auto kept = Client().Post("/api/event", event.dump(), "application/json");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->status, 200);
    auto refused = Client().Post("/api/event", R"({"event_type":"display"})", "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    // Comparing the whole list proves two things: the refused event left no row, and the kept one
    // is unchanged, its null field included.
    EXPECT_EQ(Rows(DisplayEventCollection), std::vector<json>{event});
}

// Sends a click, an impression and a click for an unknown application, and checks both the answers
// and the rows they leave.
TEST_F(QueueServerTest, ClickAddressRedirectsToTheStoreAndTrackingIsKept) {
    // The client does not follow redirects unless told to, so the 302 itself is seen and the store
    // is never contacted. "%26" is an escaped "&": unescaped, it would end the source value at
    // "com.x".
    auto click =
        Client().Get("/track/click?promoted=com.vantorq.orbitfarm&unit=interstitial&source=com.x%26y");
    ASSERT_TRUE(click);
    EXPECT_EQ(click->status, 302);
    EXPECT_EQ(click->get_header_value("Location"),
              "https://play.google.com/store/apps/details?id=com.vantorq.orbitfarm");
    auto impression = Client().Get("/track/impression?promoted=com.vantorq.skyhop&unit=banner&source=com.a");
    ASSERT_TRUE(impression);
    EXPECT_EQ(impression->status, 200);
    auto unknown = Client().Get("/track/click?promoted=com.unknown&unit=banner&source=com.a");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);

    // Two rows for three requests, in the order sent: the click answered with 404 is not recorded.
    // The first source reads "com.x&y", so values are stored decoded.
    EXPECT_EQ(Rows(TrackingCollection), (std::vector<json>{{{"kind", "click"},
                                                            {"promoted_app_id", "com.vantorq.orbitfarm"},
                                                            {"unit", "interstitial"},
                                                            {"source_app_id", "com.x&y"}},
                                                           {{"kind", "impression"},
                                                            {"promoted_app_id", "com.vantorq.skyhop"},
                                                            {"unit", "banner"},
                                                            {"source_app_id", "com.a"}}}));
}

// Calls the loader directly, without a server. Each text has one fault, and the error must name
// both the fault and the file.
TEST(HouseAds, ABrokenFileNamesTheFieldToFix) {
    Tessel::Testing::TempFolder folder;
    const auto file = folder.path() / "house-ads.json";
    // Members without the enclosing braces, so that a case can append a unit after them and fail
    // on that unit alone.
    const std::string app = R"("app_id":"com.a","app_name":"A","store_url":"https://store.example/a")";
    struct Case {
        std::string text;
        std::string message;
    };
    for (const Case& c :
         {Case{"[1]", "\"houseAds\" must be an array"},
          Case{R"({"houseAds":[{"app_id":"com.a"}]})", "houseAds[0]: \"app_name\" is required but missing"},
          Case{R"({"houseAds":[{"app_id":"com.a","app_name":"A","store_url":"http://a"}]})",
               "\"store_url\" must be an https address"},
          Case{"{\"houseAds\":[{" + app + R"(,"banner":{"wide":"x.png"}}]})",
               "houseAds[0].banner: \"wide\" is no field of this unit"},
          Case{"{\"houseAds\":[{" + app + R"(,"video":{"video":"../secret.mp4"}}]})",
               "must be a path below the file area"}}) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before it is loaded. Opening it also empties the file of the previous case.
        std::ofstream(file) << c.text;
        try {
            LoadHouseAds(file);
            // Not fatal, so the remaining cases still run. An exception of a type other than
            // runtime_error leaves the loop and fails the test.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
        }
    }
    // The shipped file must pass the same checks.
    EXPECT_EQ(LoadHouseAds(kContent / "crosspromo" / "house-ads.json").size(), 3u);
}

}  // namespace
}  // namespace Backend
