// The reporting side of the services layer. A frame of the services object
// with 20 requests in flight (the back end holds every answer) against the
// same frame with none ("frame with 20 requests in flight ratio: X", goal
// 1.1 at most), and the body of a session of 1,000 events written straight
// into its buffer against the same record built as a JSON document and
// dumped ("session body ratio: X"; the time itself is printed too, budget
// 1 ms).
#include <benchmark/benchmark.h>

#include "bench/Ratios.h"

#include <cstdio>
#include <memory>

#include "engine/core/Time.h"
#include "engine/net/Http.h"
#include "engine/scene/Scene.h"
#include "engine/storage/Prefs.h"
#include "engine/storage/PrefsDispatch.h"
#include "game/services/ABTestingManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/MmpManager.h"
#include "game/services/QLManager.h"
#include "game/services/RequestManager.h"
#include "tests/engine/net/LocalServer.h"

namespace {

using namespace th;

// The services object with its reporting managers, as the main scene has it.
struct Services {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    QLConfig config;
    RequestManager* requests = nullptr;
    AnalyticsManager* analytics = nullptr;

    Services() {
        Prefs::Close();
        Prefs::DeleteAll();
        Time::Reset();
        config.gameQlId = "bench";
        config.ABSamples = {"b"};
        config.ABDebugLog = false;
        scene->AddSystem(std::make_unique<PrefsDispatch>());
        scene->BeginDeferAwake();
        SceneObject* root = scene->CreateObject("QLManager");
        root->AddComponent<QLManager>()->qlConfig = &config;
        scene->CreateObject("Data", root)->AddComponent<QLDataManager>();
        scene->CreateObject("Ads", root)->AddComponent<AdsManager>();
        requests = scene->CreateObject("Requests", root)->AddComponent<RequestManager>();
        scene->CreateObject("AB", root)->AddComponent<ABTestingManager>();
        analytics = scene->CreateObject("Analytics", root)->AddComponent<AnalyticsManager>();
        scene->CreateObject("Mmp", root)->AddComponent<MmpManager>();
        scene->EndDeferAwake();
        for (int i = 0; i < 30; ++i)
            Frame();
    }
    ~Services() {
        scene.reset();
        Prefs::DeleteAll();
    }
    void Frame() { scene->Frame(1.0f / 60.0f); }
};

void BM_FrameNoRequest(benchmark::State& state) {
    Services s;
    for (auto _ : state)
        s.Frame();
}
BENCHMARK(BM_FrameNoRequest);

void BM_Frame20InFlight(benchmark::State& state) {
    test::LocalServer server;
    server.Answer("/v6/ping", 200, "pong");
    server.Hold();
    server.Start();
    Services s;
    for (int i = 0; i < 20; ++i)
        s.requests->SendGet(server.Url("/v6/ping"), [](const std::optional<std::string>&) {});
    if (!server.WaitForRequests(20)) state.SkipWithError("the requests did not reach the server");
    for (auto _ : state)
        s.Frame();
    if (s.requests->pendingCount() != 20) state.SkipWithError("a request completed while held");
    // The answers go before the scene: nobody waits for them.
    s.scene.reset();
    server.Release();
    Http::Shutdown();
}
BENCHMARK(BM_Frame20InFlight);

// A session of 1,000 distinct events and a few plays.
void FillSession(AnalyticsManager& analytics) {
    for (int i = 0; i < 1000; ++i)
        analytics.AddEvent("event_" + std::to_string(i));
    for (int level = 1; level <= 5; ++level) {
        analytics.OnGameStarted(level);
        analytics.OnGameFinished(level % 2 == 0, 1.5f);
    }
}

void BM_SessionBody(benchmark::State& state) {
    Services s;
    FillSession(*s.analytics);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string body = s.analytics->GetAppJson();
        bytes = body.size();
        benchmark::DoNotOptimize(body.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SessionBody)->Unit(benchmark::kMillisecond);

// The same record as a JSON document, then its text.
void BM_SessionBodyAsDocument(benchmark::State& state) {
    Services s;
    FillSession(*s.analytics);
    const std::string text = s.analytics->GetAppJson();
    const auto parsed = nlohmann::ordered_json::parse(text);
    for (auto _ : state) {
        nlohmann::ordered_json doc;
        for (auto it = parsed.begin(); it != parsed.end(); ++it) {
            if (it.key() != "session") {
                doc[it.key()] = *it;
                continue;
            }
            nlohmann::ordered_json session;
            for (auto m = it->begin(); m != it->end(); ++m) {
                if (m.key() != "events") {
                    session[m.key()] = *m;
                    continue;
                }
                nlohmann::ordered_json events = nlohmann::ordered_json::object();
                for (auto e = m->begin(); e != m->end(); ++e)
                    events[e.key()] = e->get<int>();
                session["events"] = std::move(events);
            }
            doc["session"] = std::move(session);
        }
        const std::string body = doc.dump();
        benchmark::DoNotOptimize(body.data());
    }
}
BENCHMARK(BM_SessionBodyAsDocument)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return th::bench::RunBenchmarks(argc, argv, [](const th::bench::TimesReporter& t) {
        if (const double r = t.Ratio("BM_Frame20InFlight", "BM_FrameNoRequest"); r > 0)
            std::printf("frame with 20 requests in flight ratio: %.2f (goal <= 1.10)\n", r);
        if (const double r = t.Ratio("BM_SessionBody", "BM_SessionBodyAsDocument"); r > 0)
            std::printf("session body ratio: %.2f (1,000 events in %.3f ms; budget 1 ms)\n", r,
                        t.RealMs("BM_SessionBody"));
    });
}
