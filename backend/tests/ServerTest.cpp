// The development backend seen from a plain HTTP client: routes, the request log, static files,
// scripted faults, refusing and the record store.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <memory>
#include <set>
#include <vector>

#include "backend/Server.h"
#include "backend/StaticFiles.h"
#include "engine/TestSupport.h"

namespace Backend {
namespace {

// Runs a server over a temporary folder: "files" is served and "data" holds the records. Anything
// put directly into the temporary folder lies outside the served area, which the file test uses.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(files() / "cdn");
        // Four bytes, the first not ASCII, so a transfer that treated the file as text could show
        // up. The escape ends at "P", which is no hex digit.
        std::ofstream(files() / "cdn" / "banner.png", std::ios::binary) << "\x89PNG";
        server_ =
            std::make_unique<Server>(ServerOptions{.dataDir = folder_.path() / "data", .filesDir = files()});
        server_->Start();
    }
    std::filesystem::path files() const { return folder_.path() / "files"; }
    Server& server() { return *server_; }
    // Takes fractions of a second, so the fault tests can ask for a timeout of 0.1.
    httplib::Client Client(double readTimeoutSeconds = 5) {
        httplib::Client client("127.0.0.1", server_->Port());
        client.set_read_timeout(std::chrono::duration<double>(readTimeoutSeconds));
        return client;
    }

    // Declared before the server so that it is destroyed after it: the folder must exist as long
    // as the server may use it.
    Tessel::Testing::TempFolder folder_;
    std::unique_ptr<Server> server_;
};

TEST_F(ServerTest, RoutesAnswerAndEveryRequestIsLogged) {
    // The route is added while the server is already running. The handler echoes the body and a
    // header, which shows that both reach it.
    server().Route("POST", "/api/event", [](const Request& request) {
        return Response::Json(R"({"got":")" + request.body + R"(","who":")" + request.Header("x-app") +
                              "\"}");
    });
    auto client = Client();
    auto health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, R"({"status":"ok"})");

    // The header is sent as "X-App" and read as "x-app", so the lookup must ignore case. The query
    // is there to show that routing and the log's path leave it out.
    auto event = client.Post("/api/event?x=1", {{"X-App", "tossline"}}, "display", "text/plain");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->body, R"({"got":"display","who":"tossline"})");
    EXPECT_EQ(event->get_header_value("Content-Type"), "application/json");

    auto missing = client.Get("/api/nothing");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);

    // One entry per request in order, including the one that matched no route.
    const auto log = server().RequestLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[1].method, "POST");
    EXPECT_EQ(log[1].path, "/api/event");
    EXPECT_EQ(log[1].status, 200);
    // The size of the answer's body, here 34 bytes, not of the 7-byte request body.
    EXPECT_EQ(log[1].bytes, event->body.size());
    EXPECT_EQ(log[2].status, 404);
    EXPECT_GT(log[0].remotePort, 0);
    EXPECT_EQ(server().RequestsTo("/api/event").size(), 1u);

    server().ClearRequestLog();
    EXPECT_TRUE(server().RequestLog().empty());
}

// Each open connection holds a server thread until it closes: clients that keep more connections
// open than the server started threads with are each answered at once, not after another's
// connection ends.
TEST_F(ServerTest, AnswersEveryConnectionKeptOpenAtOnce) {
    // Holds every client until the test ends; a client destroyed within the loop would close its
    // connection and free its thread for the next one.
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (int i = 0; i < 12; ++i) {
        auto& client = *clients.emplace_back(std::make_unique<httplib::Client>("127.0.0.1", server().Port()));
        // Without this the client closes its connection after each request, and the test would not
        // hold any open.
        client.set_keep_alive(true);
        client.set_read_timeout(std::chrono::seconds(5));
        auto health = client.Get("/health");
        ASSERT_TRUE(health) << "connection " << i + 1 << " was not answered";
        EXPECT_EQ(health->status, 200);
    }
    // Connections open at the same time from one address have different remote ports, so twelve
    // distinct ports mean that none was shared.
    std::set<int> ports;
    for (const auto& entry : server().RequestLog()) ports.insert(entry.remotePort);
    EXPECT_EQ(ports.size(), 12u);  // twelve connections, all still open
}

TEST_F(ServerTest, AHandlerThatThrowsAnswers500NamingTheError) {
    // The return type must be written out: a body that only throws would be deduced as void.
    server().Route("GET", "/boom", [](const Request&) -> Response { throw std::runtime_error("no table"); });
    auto answer = Client().Get("/boom");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 500);
    EXPECT_NE(answer->body.find("no table"), std::string::npos);
}

// Covers an upper-case extension, an unknown one and a name without any; the last two share the
// fallback type.
TEST(StaticFileTypes, FollowTheExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.png", "image/png"},
        {"b.JPG", "image/jpeg"},
        {"c.jpeg", "image/jpeg"},
        {"d.mp4", "video/mp4"},
        {"e.json", "application/json"},
        {"f.html", "text/html; charset=utf-8"},
        {"g.bundle", "application/octet-stream"},
        {"h", "application/octet-stream"},
    };
    for (const auto& [file, type] : cases) EXPECT_EQ(ContentTypeFor(file), type) << file;
}

// Tries to reach a file just outside the served folder by a plain "..", an escaped one and a link,
// then asks for a folder and a missing name. All five must answer 404, so the answer does not tell
// a refused path from an absent file.
TEST_F(ServerTest, ServesFilesOnlyFromItsFolder) {
    std::ofstream(folder_.path() / "secret.txt") << "outside";
    std::filesystem::create_symlink(folder_.path() / "secret.txt", files() / "link.txt");
    auto client = Client();
    auto banner = client.Get("/files/cdn/banner.png");
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->status, 200);
    EXPECT_EQ(banner->body, "\x89PNG");
    EXPECT_EQ(banner->get_header_value("Content-Type"), "image/png");

    for (const char* path : {"/files/../secret.txt", "/files/%2e%2e/secret.txt", "/files/link.txt",
                             "/files/cdn", "/files/cdn/none.png"}) {
        auto answer = client.Get(path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 404) << path;
        EXPECT_EQ(answer->body.find("outside"), std::string::npos) << path;
    }
}

TEST_F(ServerTest, StatusAndNotJsonFaultsLastTheirCount) {
    // With times = 2, the first two of three requests get 503 and the third reaches the real
    // route.
    server().SetFault("/health", {.kind = Fault::Kind::Status, .status = 503, .times = 2});
    server().SetFault("/api/queue", {.kind = Fault::Kind::NotJson});
    auto client = Client();
    std::vector<int> statuses;
    for (int i = 0; i < 3; ++i) statuses.push_back(client.Get("/health")->status);
    EXPECT_EQ(statuses, (std::vector<int>{503, 503, 200}));

    for (int i = 0; i < 2; ++i) {  // times = 0: until cleared
        auto answer = client.Post("/api/queue", "{}", "application/json");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json");
        // The status and content type look right and only the body is wrong, so a caller notices
        // the fault only when it parses.
        EXPECT_EQ(answer->body.front(), '<');
    }
    server().ClearFaults();
    // No route exists for this path: the 200 above came from the fault alone, and clearing it
    // brings back the 404.
    EXPECT_EQ(client.Post("/api/queue", "{}", "application/json")->status, 404);
    // The log holds the status that was sent, not the one the route would have given.
    EXPECT_EQ(server().RequestsTo("/health")[0].status, 503);
}

TEST_F(ServerTest, StallTrickleAndTruncateShapeTheTransfer) {
    server().Route("GET", "/body", [](const Request&) { return Response::Text("0123456789"); });

    // The stall of 0.5 s is longer than the client's 0.1 s. Each fault here has times = 1, so it
    // is used up before the next is set.
    server().SetFault("/body", {.kind = Fault::Kind::Stall, .seconds = 0.5, .times = 1});
    auto impatient = Client(0.1).Get("/body");
    EXPECT_FALSE(impatient);  // nothing arrived within 0.1 s
    // A read error means the connection was made and then stayed silent, unlike the connection
    // error of a refusing server.
    EXPECT_EQ(impatient.error(), httplib::Error::Read);

    server().SetFault("/body", {.kind = Fault::Kind::Trickle, .seconds = 0.03, .chunkBytes = 3, .times = 1});
    std::vector<std::size_t> chunks;
    auto client = Client(0.1);
    // The receiver sees the pieces as they arrive; returning true lets the transfer go on.
    auto trickled = client.Get("/body", [&](const char*, std::size_t length) {
        chunks.push_back(length);
        return true;
    });
    ASSERT_TRUE(trickled);
    EXPECT_EQ(chunks, (std::vector<std::size_t>{3, 3, 3, 1}));  // 0.12 s in all, each gap below 0.1

    server().SetFault("/body", {.kind = Fault::Kind::Truncate, .times = 1});
    auto truncated = Client().Get("/body");
    EXPECT_FALSE(truncated);
    // The client failed, yet the log shows all ten bytes: it counts the body the route produced,
    // not what arrived.
    EXPECT_EQ(server().RequestsTo("/body").back().bytes, 10u);
}

// Clients hold the port number, so it must stay the same when the server accepts connections
// again.
TEST_F(ServerTest, RefusesConnectionsUntilToldOtherwiseOnTheSamePort) {
    const int port = server().Port();
    server().SetRefusing(true);
    auto refused = Client().Get("/health");
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error(), httplib::Error::Connection);

    server().SetRefusing(false);
    EXPECT_EQ(server().Port(), port);
    auto answer = Client().Get("/health");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
}

TEST(RecordStore, KeepsRecordsAcrossReopening) {
    Tessel::Testing::TempFolder folder;
    {
        // The inner scope destroys this store before the second one opens the folder, so what is
        // read below must come from disk.
        RecordStore store(folder.path());
        store.Add("impressions", R"({"n":1})");
        store.Add("subscriptions", "s");
        store.Add("impressions", R"({"n":2})");
    }
    RecordStore store(folder.path());
    // Records come back in the order added within their collection, although another collection
    // was written in between.
    EXPECT_EQ(store.All("impressions"), (std::vector<std::string>{R"({"n":1})", R"({"n":2})"}));
    // A record may be any text; "s" is not JSON. A collection never written reads as empty rather
    // than failing.
    EXPECT_EQ(store.All("subscriptions"), std::vector<std::string>{"s"});
    EXPECT_TRUE(store.All("none").empty());
}

}  // namespace
}  // namespace Backend
