// A kept-alive POST round trip to the development backend on 127.0.0.1 through the engine's HTTP
// client (transfer thread, main-thread delivery in an engine frame) beside a bare curl easy handle
// reused for every request against the same server, in the same run. The client is measured twice:
// with the main thread stepping frames while it waits, as the game loop does, and with the main
// thread asleep in WaitForDelivery until the answer is queued (what tests do), which adds the
// wake-up of a sleeping thread to every round trip.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <stdexcept>
#include <string>

#include "backend/Server.h"
#include "engine/TestSupport.h"
#include "engine/web/WebClient.h"

namespace {

const std::string kBody = R"({"event_type":"display","app_id":"com.vantorq.tossline","level":3})";

struct EchoBackend {
    EchoBackend() {
        server.Route("POST", "/api/event", [](const Backend::Request& request) {
            return Backend::Response::Json(R"({"status":"ok","bytes":)" +
                                           std::to_string(request.body.size()) + "}");
        });
        server.Start();
    }
    Backend::Server server;
};

void BM_WebClient_KeptAlivePost(benchmark::State& state, bool sleepUntilDelivered) {
    EchoBackend backend;
    Tessel::Testing::TempFolder folder;
    Tessel::Engine engine(Tessel::Testing::OptionsIn(folder));
    Tessel::WebClient& web = Tessel::WebClient::Get();
    const std::string url = backend.server.Url("/api/event");
    for (auto _ : state) {
        Tessel::Task<Tessel::WebResponse> task = web.Send({.method = Tessel::WebMethod::Post,
                                                           .url = url,
                                                           .headers = {{"Content-Type", "application/json"}},
                                                           .body = kBody});
        while (!task.IsCompleted()) {
            if (sleepUntilDelivered) web.WaitForDelivery(1.0);
            engine.Step(1.0 / 60);
        }
        if (!task.Result().Succeeded()) throw std::runtime_error(task.Result().errorText);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_WebClient_KeptAlivePost, SteppingFrames, false)->UseRealTime();
BENCHMARK_CAPTURE(BM_WebClient_KeptAlivePost, SleepingUntilDelivered, true)->UseRealTime();

std::size_t Discard(char*, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(size * count, ' ');
    return size * count;
}

void BM_CurlEasy_KeptAlivePost(benchmark::State& state) {
    EchoBackend backend;
    const std::string url = backend.server.Url("/api/event");
    CURL* easy = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, kBody.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(kBody.size()));
    std::string body;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        body.clear();
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK || curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) ||
            status != 200)
            throw std::runtime_error("the reference POST failed");
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurlEasy_KeptAlivePost)->UseRealTime();

}  // namespace
