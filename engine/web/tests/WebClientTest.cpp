// The HTTP client against the development backend in-process: answers, kept-alive connections,
// every failure kind, cancellation, downloads and the main-thread rule.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "engine/web/WebClient.h"
#include "testing/Harness.h"

namespace Tessel {
namespace {

// Sets up a backend and an engine for each test through the harness. Most tests script routes or
// faults on the backend, send requests through the client, and step the engine until the answer is
// delivered, because results arrive only while frames are stepped.
class WebClientTest : public ::testing::Test {
protected:
    // Steps the engine until the task completes. If it does not, the failure is recorded and a
    // default response is returned, because Result() is read only from a completed task; the test
    // then goes on to its own checks.
    WebResponse Fetch(WebRequest request) {
        Task<WebResponse> task = web.Send(std::move(request));
        EXPECT_TRUE(harness.StepUntil(task));
        return task.IsCompleted() ? task.Result() : WebResponse{};
    }
    std::string Url(const std::string& path) { return harness.Backend().Url(path); }

    ::Testing::Harness harness;
    // Must stay declared after `harness`: members are initialized in order of declaration, and the
    // client belongs to the engine that the harness sets up.
    WebClient& web = WebClient::Get();
};

TEST_F(WebClientTest, GetAndPostCarryHeadersAndBodies) {
    // Returns what the server received, joined with "|", so that a single comparison covers both
    // headers and the body.
    harness.Backend().Route("POST", "/echo", [](const Backend::Request& request) {
        Backend::Response response = Backend::Response::Json(
            request.Header("X-Game") + "|" + request.Header("Content-Type") + "|" + request.body);
        response.headers.emplace_back("X-Answer", "echoed");
        return response;
    });

    WebResponse health = Fetch({.url = Url("/health")});
    EXPECT_TRUE(health.Succeeded()) << health.errorText;
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, R"({"status":"ok"})");
    EXPECT_EQ(health.Header("content-type"), "application/json");

    WebResponse echo = Fetch({.method = WebMethod::Post,
                              .url = Url("/echo"),
                              .headers = {{"X-Game", "tossline"}, {"Content-Type", "application/json"}},
                              .body = R"({"level":3})"});
    EXPECT_TRUE(echo.Succeeded()) << echo.errorText;
    EXPECT_EQ(echo.body, R"(tossline|application/json|{"level":3})");
    // The handler wrote "X-Answer"; finding it under another case shows that header lookup ignores
    // case.
    EXPECT_EQ(echo.Header("X-ANSWER"), "echoed");
    // An absent header gives nullopt, which a caller can tell apart from a header with an empty
    // value.
    EXPECT_EQ(echo.Header("X-Missing"), std::nullopt);

    const auto log = harness.Backend().RequestLog();
    // Fatal on purpose: the lines below index log[1]. Entry 0 is the health request.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].method, "POST");
    EXPECT_EQ(log[1].path, "/echo");
}

// Alternates GET /health (200) with POST /missing (404), so the connection has to survive both a
// change of method and an error status.
TEST_F(WebClientTest, ReusesOneKeptAliveConnection) {
    std::vector<int> opened;
    for (int i = 0; i < 4; ++i) {
        WebResponse answer = Fetch({.method = i % 2 ? WebMethod::Post : WebMethod::Get,
                                    .url = Url(i % 2 ? "/missing" : "/health"),
                                    .body = "x"});
        EXPECT_EQ(answer.status, i % 2 ? 404 : 200);
        opened.push_back(answer.connectionsOpened);
    }
    // Only the first request may open a connection; the three after it report 0 because they found
    // one to reuse.
    EXPECT_EQ(opened, (std::vector<int>{1, 0, 0, 0}));
    const auto log = harness.Backend().RequestLog();
    ASSERT_EQ(log.size(), 4u);
    // Checks the same from the server's side: a new connection would normally come from another
    // client port, so equal ports mean one connection.
    for (const auto& entry : log) EXPECT_EQ(entry.remotePort, log[0].remotePort) << entry.path;
}

// Handles are kept from one request to the next: nothing of a request may reach the one after it.
TEST_F(WebClientTest, ARequestCarriesNothingOfTheOneBefore) {
    // The same handler serves both methods and reports the method, header and body it saw, so
    // anything left over from the first request would show up in the second answer.
    for (const char* method : {"GET", "POST"})
        harness.Backend().Route(method, "/seen", [](const Backend::Request& request) {
            return Backend::Response::Text(request.method + "|" + request.Header("X-Game") + "|" +
                                           request.body);
        });

    // Sets everything that could leak: method, header, body and cap. The answer
    // "POST|tossline|payload" has 21 bytes, so the cap of 4 also ends this transfer early, and the
    // next request follows an aborted one.
    WebResponse capped = Fetch({.method = WebMethod::Post,
                                .url = Url("/seen"),
                                .headers = {{"X-Game", "tossline"}},
                                .body = "payload",
                                .maxBodyBytes = 4});
    EXPECT_EQ(capped.error, WebError::TooLarge) << capped.errorText;

    WebResponse plain = Fetch({.url = Url("/seen")});
    EXPECT_TRUE(plain.Succeeded()) << plain.errorText;
    // Method GET, then an empty header and an empty body. At 5 bytes the answer would also exceed
    // the earlier cap of 4, so a cap left in place would fail the request.
    EXPECT_EQ(plain.body, "GET||");
}

// One failure (or near-failure) per row: how the backend misbehaves, what the request allows and
// what the caller sees.
struct FailureCase {
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique among the rows.
    const char* name;
    // Runs after the routes are registered and before the request is sent.
    std::function<void(Backend::Server&)> script;
    WebRequest request;  // its url is a path on the backend
    WebError error;
    // 0 when the transfer failed before any status arrived. A failure while reading the body keeps
    // the status already received, as in the truncated and over-the-cap rows, which expect 200.
    int status;
    const char* body;  // expected body, or null to skip
    bool overTls = false;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing row would be shown as raw bytes.
void PrintTo(const FailureCase& row, std::ostream* out) {
    *out << row.name;
}

// WebClientTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class WebClientFailure : public WebClientTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WebClientFailure, ReportsWhatHappened) {
    const FailureCase& row = GetParam();
    // The body is exactly 20 bytes long. The rows with caps of 19 and 20 and the chunk arithmetic
    // of the trickle row depend on that length.
    harness.Backend().Route("GET", "/page", [](const Backend::Request&) {
        return Backend::Response::Text("0123456789abcdefghij");
    });
    harness.Backend().Route("GET", "/go",
                            [](const Backend::Request&) { return Backend::Response::Redirect("/page"); });
    row.script(harness.Backend());
    // The parameter is const and its url only a path, so the row is copied before the backend's
    // address is put in front.
    WebRequest request = row.request;
    request.url = Url(request.url);
    if (row.overTls) request.url.replace(0, 4, "https");

    WebResponse answer = Fetch(request);
    EXPECT_EQ(answer.error, row.error) << ToString(answer.error) << ": " << answer.errorText;
    EXPECT_EQ(answer.status, row.status);
    if (row.body) {
        EXPECT_EQ(answer.body, row.body);
    }
    // The error text is empty exactly when there is no error; otherwise it has to name the URL
    // that was asked for, so that a log line can be understood by itself.
    if (row.error == WebError::None) {
        EXPECT_TRUE(answer.errorText.empty()) << answer.errorText;
    } else {
        EXPECT_NE(answer.errorText.find(request.url), std::string::npos) << answer.errorText;
    }
}

using Kind = Backend::Fault::Kind;
// Several rows come in pairs around a limit: a stall against a slow but steady body, a cap of 19
// against one of 20, a redirect left alone against one followed. When changing a limit, look at
// both rows of the pair.
INSTANTIATE_TEST_SUITE_P(
    Backend, WebClientFailure,
    ::testing::Values(
        FailureCase{"Refused",
                    [](Backend::Server& s) { s.SetRefusing(true); },
                    {.url = "/page"},
                    WebError::Refused,
                    0,
                    nullptr},
        FailureCase{"Status500",
                    [](Backend::Server& s) { s.SetFault("/page", {.kind = Kind::Status, .status = 500}); },
                    {.url = "/page"},
                    WebError::HttpStatus,
                    500,
                    "scripted failure 500"},
        FailureCase{"StallEndedByInactivity",
                    [](Backend::Server& s) { s.SetFault("/page", {.kind = Kind::Stall, .seconds = 30}); },
                    {.url = "/page", .inactivityTimeoutSeconds = 0.2},
                    WebError::TimedOut,
                    0,
                    nullptr},
        FailureCase{"TrickleKeepsMoving",
                    [](Backend::Server& s) {
                        // 20 bytes in chunks of 2 make 10 chunks, 0.04 s apart. Each gap is far
                        // below the 0.2 s limit, so the request succeeds only if the limit
                        // measures silence and not the whole transfer.
                        s.SetFault("/page", {.kind = Kind::Trickle, .seconds = 0.04, .chunkBytes = 2});
                    },
                    {.url = "/page", .inactivityTimeoutSeconds = 0.2},  // 0.4 s in all, longer than 0.2
                    WebError::None,
                    200,
                    "0123456789abcdefghij"},
        FailureCase{"TruncatedBody",
                    [](Backend::Server& s) { s.SetFault("/page", {.kind = Kind::Truncate}); },
                    {.url = "/page"},
                    WebError::Other,
                    200,
                    nullptr},
        FailureCase{"BodyOverTheCap",
                    [](Backend::Server&) {},
                    {.url = "/page", .maxBodyBytes = 19},
                    WebError::TooLarge,
                    200,
                    nullptr},
        FailureCase{"BodyAtTheCap",
                    [](Backend::Server&) {},
                    {.url = "/page", .maxBodyBytes = 20},
                    WebError::None,
                    200,
                    "0123456789abcdefghij"},
        FailureCase{"RedirectNotFollowed",
                    [](Backend::Server&) {},
                    {.url = "/go", .followRedirects = false},
                    WebError::None,
                    302,
                    ""},
        FailureCase{"RedirectFollowed",
                    [](Backend::Server&) {},
                    {.url = "/go"},
                    WebError::None,
                    200,
                    "0123456789abcdefghij"},
        FailureCase{
            "TlsToAPlainServer", [](Backend::Server&) {}, {.url = "/page"}, WebError::Tls, 0, nullptr, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(WebClientTest, RedirectNotFollowedShowsItsLocation) {
    harness.Backend().Route("GET", "/go",
                            [](const Backend::Request&) { return Backend::Response::Redirect("/page"); });
    WebResponse answer = Fetch({.url = Url("/go"), .followRedirects = false});
    EXPECT_EQ(answer.status, 302);
    EXPECT_EQ(answer.Header("Location"), "/page");
    // The status alone would not show whether the client had fetched the target anyway; the
    // server's log does.
    EXPECT_EQ(harness.Backend().RequestsTo("/page").size(), 0u);
}

TEST_F(WebClientTest, FetchesOnlyHttpAndHttpsAlsoAcrossRedirects) {
    // The file has to exist and be readable. Otherwise the requests could fail merely because
    // nothing is there, and the test would prove nothing about the scheme.
    const auto secret = harness.DataFolder() / "secret.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // first request.
    std::ofstream(secret) << "local file";
    // Handlers run on the server's threads: they hold copies (an answer sent over a socket is no
    // ordering ThreadSanitizer can see).
    harness.Backend().Route("GET", "/to-file", [secret](const Backend::Request&) {
        return Backend::Response::Redirect("file://" + secret.string());
    });
    // Tries the file URL directly and then through an HTTP redirect, since a check of the first
    // URL alone would miss the second way.
    for (const std::string& url : {"file://" + secret.string(), Url("/to-file")}) {
        WebResponse answer = Fetch({.url = url});
        EXPECT_EQ(answer.error, WebError::Other) << url << ": " << answer.errorText;
        EXPECT_EQ(answer.body.find("local file"), std::string::npos) << url;
    }
}

TEST_F(WebClientTest, CancelEndsATransferInFlight) {
    // The stall far outlasts the test, so the transfer cannot end by itself before the cancel. The
    // last request goes to a different path, which does not stall.
    harness.Backend().SetFault("/health", {.kind = Backend::Fault::Kind::Stall, .seconds = 30});
    WebTransfer transfer = web.Start({.url = Url("/health")});
    // A few frames let the transfer get under way; the check after them makes sure that the cancel
    // meets a pending transfer.
    harness.Engine().StepFrames(3, ::Testing::Harness::kFrameSeconds);
    EXPECT_FALSE(transfer.Response().IsCompleted());
    transfer.Cancel();
    // Cancelling does not promise a completed task on return, so the engine is stepped until the
    // result has been delivered.
    ASSERT_TRUE(harness.StepUntil(transfer.Response()));
    EXPECT_EQ(transfer.Response().Result().error, WebError::Cancelled);
    EXPECT_EQ(web.TransfersInFlight(), 0);

    // The client goes on serving after a cancel.
    EXPECT_TRUE(Fetch({.url = Url("/page-that-is-missing")}).status == 404);
}

TEST_F(WebClientTest, CancelAllEndsEveryTransfer) {
    harness.Backend().SetFault("/health", {.kind = Backend::Fault::Kind::Stall, .seconds = 30});
    std::vector<Task<WebResponse>> tasks;
    for (int i = 0; i < 3; ++i) tasks.push_back(web.Send({.url = Url("/health")}));
    // Called before any frame is stepped, so it must also reach transfers that were only just
    // sent. Each task still completes, with Cancelled, so code awaiting one is not left hanging.
    web.CancelAll();
    for (auto& task : tasks) {
        ASSERT_TRUE(harness.StepUntil(task));
        EXPECT_EQ(task.Result().error, WebError::Cancelled);
    }
}

// The coroutine frame keeps `web` and `resumedOn` as references, so both must outlive the returned
// task. `url` is taken by value because the frame would otherwise refer to a temporary of the
// caller.
Task<void> AwaitOnThread(WebClient& web, std::string url, std::thread::id& resumedOn) {
    Task<WebResponse> pending = web.Send({.url = std::move(url)});
    WebResponse answer = co_await pending;
    EXPECT_TRUE(answer.Succeeded()) << answer.errorText;
    resumedOn = std::this_thread::get_id();
}

TEST_F(WebClientTest, ResultsAndProgressArriveOnTheMainThread) {
    harness.Backend().Route("GET", "/big", [](const Backend::Request&) {
        return Backend::Response::Text(std::string(256 * 1024, 'x'));
    });
    const auto mainThread = std::this_thread::get_id();
    constexpr int kRequests = 8;
    // Sized up front because the coroutines and callbacks hold references into it, which growth
    // would invalidate. A slot nobody writes keeps the id of no thread and fails the comparison
    // below.
    std::vector<std::thread::id> resumedOn(kRequests);
    std::vector<std::thread::id> progressOn;
    std::vector<Task<void>> waits;
    for (int i = 0; i < kRequests; ++i) {
        // Odd requests are awaited by a coroutine and even ones use a continuation and a progress
        // callback, so all these ways of receiving something are checked while eight transfers
        // overlap.
        if (i % 2) {
            waits.push_back(AwaitOnThread(web, Url("/big"), resumedOn[i]));
        } else {
            Task<WebResponse> task =
                web.Send({.url = Url("/big"), .onProgress = [&](const WebProgress& progress) {
                              progressOn.push_back(std::this_thread::get_id());
                              EXPECT_LE(progress.bytesReceived, 256 * 1024);
                          }});
            // `i` is captured by value, since the loop changes it before the continuation runs.
            task.Then(
                [&resumedOn, i](const Task<WebResponse>&) { resumedOn[i] = std::this_thread::get_id(); });
            // Wraps the response task so that both kinds fit into one vector. The task is passed
            // as a parameter and not captured: parameters are kept in the coroutine frame, while
            // captures would die with the temporary lambda at the end of this statement.
            waits.push_back([](Task<WebResponse> t) -> Task<void> { co_await t; }(task));
        }
    }
    for (auto& wait : waits) ASSERT_TRUE(harness.StepUntil(wait));
    for (const auto& id : resumedOn) EXPECT_EQ(id, mainThread);
    // Without this the loop below would pass even if progress were never reported.
    EXPECT_FALSE(progressOn.empty());
    for (const auto& id : progressOn) EXPECT_EQ(id, mainThread);
}

TEST_F(WebClientTest, ATransferCountsAsInFlightUntilItsResultHasRunOnTheMainThread) {
    // A loop that steps frames while nothing is in flight must not step past a result on its way.
    Task<WebResponse> task = web.Send({.url = Url("/health")});
    // Counted from the moment of sending, before any frame has been stepped.
    EXPECT_EQ(web.TransfersInFlight(), 1);
    // Not stepping: the answer waits in the engine's queue once it came.
    for (int wait = 0; wait < 200 && !web.WaitForDelivery(0.05); ++wait) {
    }
    // The answer may already be here, but its result has not run, so the transfer still counts and
    // the task is still open.
    EXPECT_EQ(web.TransfersInFlight(), 1);
    EXPECT_FALSE(task.IsCompleted());
    // One step is enough to run the queued result, which completes the task and brings the count
    // down to 0.
    harness.Engine().Step(::Testing::Harness::kFrameSeconds);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result().status, 200);
    EXPECT_EQ(web.TransfersInFlight(), 0);
}

// Binary mode keeps the bytes unchanged on every platform. A file that cannot be opened reads as
// an empty string, so the comparison with the expected content fails.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(WebClientTest, DownloadsIntoTheFileGivenAndRemovesItOnFailure) {
    // A byte outside ASCII, repeated often enough that the content is unlikely to arrive in one
    // piece.
    const std::string image(70000, '\x89');
    harness.Backend().Route("GET", "/creative.png", [image](const Backend::Request&) {
        return Backend::Response{200, "image/png", image, {}};
    });
    const auto target = harness.DataFolder() / "creative.png";
    WebProgress last;
    WebResponse answer = Fetch({.url = Url("/creative.png"),
                                .downloadPath = target,
                                .onProgress = [&](const WebProgress& progress) { last = progress; }});
    EXPECT_TRUE(answer.Succeeded()) << answer.errorText;
    // The content went to the file, so it is not held in memory as well.
    EXPECT_TRUE(answer.body.empty());
    EXPECT_EQ(ReadFile(target), image);
    EXPECT_EQ(last.bytesExpected, 70000);

    // A failed answer leaves no file behind and keeps its error body in memory.
    WebResponse missing = Fetch({.url = Url("/nothing.png"), .downloadPath = target});
    EXPECT_EQ(missing.error, WebError::HttpStatus);
    EXPECT_NE(missing.body.find("no route"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(target));

    // Over the cap, too.
    WebResponse large = Fetch({.url = Url("/creative.png"), .maxBodyBytes = 1000, .downloadPath = target});
    EXPECT_EQ(large.error, WebError::TooLarge);
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(WebClientTest, AFileThatCannotBeWrittenIsAnError) {
    // The same path answers normally elsewhere in these tests, so the missing folder is the only
    // cause of failure, and it also shows that the client does not create folders.
    WebResponse answer =
        Fetch({.url = Url("/health"), .downloadPath = harness.DataFolder() / "no-such-dir" / "f"});
    EXPECT_EQ(answer.error, WebError::Other);
    EXPECT_NE(answer.errorText.find("no-such-dir"), std::string::npos) << answer.errorText;
}

// Uses no fixture because the engine has to be destroyed in the middle of the test. The backend,
// the folder, the task and the transfer are declared outside the inner scope so that they outlive
// it.
TEST(WebClientShutdown, DestroyingTheEngineDropsTransfersInFlight) {
    Backend::Server backend;
    backend.SetFault("/health", {.kind = Backend::Fault::Kind::Stall, .seconds = 30});
    backend.Start();
    Tessel::Testing::TempFolder folder;
    Task<WebResponse> task;
    WebTransfer transfer;
    {
        Engine engine(Tessel::Testing::OptionsIn(folder));
        transfer = WebClient::Get().Start({.url = backend.Url("/health")});
        task = transfer.Response();
        engine.StepFrames(2, 1.0 / 60);
    }
    // A transfer dropped with its engine never completes, unlike one that was cancelled, so code
    // must not wait for it after shutdown.
    EXPECT_FALSE(task.IsCompleted());
    transfer.Cancel();  // the client is gone: nothing to do, nothing touched
}

}  // namespace
}  // namespace Tessel
