/*
 * Builds the services object with its reporting managers and points their traffic at a server
 * inside the test process. SetUp fixes everything that would vary between machines, such as the
 * device id, the sample draw and the back end address, so that tests can compare whole URLs. A
 * test adjusts the configuration, calls AddReportingServices and then runs frames until the
 * answers have arrived. TearDown takes the process-wide overrides back, so that none reaches the
 * next test.
 */
#pragma once
// The services object with the reporting side (requests, A/B samples,
// analytics, attribution) against a local server standing for the back end.
#include <gtest/gtest.h>

#include "support/Guid.h"

#include <chrono>
#include <thread>

#include "engine/core/Log.h"
#include "engine/device/DeviceIdentity.h"
#include "engine/device/SystemInfo.h"
#include "engine/net/Http.h"
#include "engine/net/LocalServer.h"
#include "engine/sdk/Attribution.h"
#include "game/services/ABTestingManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/MmpManager.h"
#include "game/services/MmpPrimaryManager.h"
#include "game/services/MmpSecondaryManager.h"
#include "game/services/RequestManager.h"
#include "tests/game/GameFixture.h"

namespace th::test {

class ReportingServices : public ServicesEnvironment {
protected:
    void SetUp() override {
        // The base comes first, since the configuration edited below has to exist.
        ServicesEnvironment::SetUp();
        config->gameQlId = "abc";
        config->ABSamples = {"b"};
        config->ABDebugLog = false;
        config->MmpPrimaryAppToken = "primary-token-1234";
        config->MmpSecondaryApiKey = "K7QF3M9XW2HT8RZ4PB6NV1CJ5YD0LGSA";
        DeviceIdentity::SetOverride("D");
        // The wrappers keep a pointer to these members, so TearDown has to set it back to null
        // before the fixture is destroyed.
        PrimaryAttribution::SetPlatform(&primary);
        SecondaryAttribution::SetPlatform(&secondary);
        // With "control" and "b" as the two samples, 0.25 falls into the first half and picks
        // control. Request URLs then carry "1-control".
        ABTestingManager::SetDrawForTests([] { return 0.25f; }); // the first of two samples
        server.Answer("/v6/analytics/session", 200, R"({"data":{"stored":true}})");
        // Answers can also be added once the server runs, as RequestManagerTest does in its own
        // SetUp.
        server.Start();
        // The address stops at "/v" because the request code appends the version digit, giving
        // paths such as "/v6/ads".
        Http::SetBackendOverride(server.Url("/v"));
    }
    void TearDown() override {
        ServicesEnvironment::TearDown();
        server.Stop();
        Http::SetBackendOverride("");
        ABTestingManager::SetDrawForTests(nullptr);
        DeviceIdentity::SetOverride("");
        SystemInfo::SetAdvertisingIdForTests("");
        PrimaryAttribution::SetPlatform(nullptr);
        SecondaryAttribution::SetPlatform(nullptr);
    }

    // The services object as the main scene has it, with the reporting
    // managers; the attribution SDKs' objects inactive until Init.
    QLManager* AddReportingServices() {
        // Holds Awake back until the whole tree stands. QLManager looks for its managers, and
        // without this it could wake before they have been added.
        scene().BeginDeferAwake();
        QLManager* m = AddServices();
        SceneObject* root = &m->object();
        requests = scene().CreateObject("RequestManager", root)->AddComponent<RequestManager>();
        ab = scene().CreateObject("ABTestingManager", root)->AddComponent<ABTestingManager>();
        analytics = scene().CreateObject("AnalyticsManager", root)->AddComponent<AnalyticsManager>();
        SceneObject* mmpObject = scene().CreateObject("MmpManager", root);
        SceneObject* p = scene().CreateObject("MmpPrimary", mmpObject);
        // Switched off before the component is added, so the SDK manager does not come to life
        // until Init activates its object.
        p->SetActive(false);
        primaryManager = p->AddComponent<MmpPrimaryManager>();
        SceneObject* s = scene().CreateObject("MmpSecondary", mmpObject);
        s->SetActive(false);
        secondaryManager = s->AddComponent<MmpSecondaryManager>();
        mmp = mmpObject->AddComponent<MmpManager>();
        scene().EndDeferAwake();
        return m;
    }

    // Frames until `done` holds (the answers come from another thread).
    template <class F> bool FramesUntil(F done, int maxFrames = 3000) {
        // With a sleep of one millisecond a frame, the default limit gives the network at least
        // three seconds. The condition is called many times and once more at the end, so it should
        // only look and not change anything.
        for (int i = 0; i < maxFrames && !done(); ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // The analytics records the server has received, in order.
    std::vector<nlohmann::ordered_json> Posted(std::size_t n) {
        std::vector<nlohmann::ordered_json> out;
        // The path is tested after asking for n requests of any kind, so the result can hold fewer
        // than n records. The ordered JSON type keeps members in the order they were sent.
        for (const LocalServer::Seen& s : server.seen(n))
            if (s.path == "/v6/analytics/session") out.push_back(nlohmann::ordered_json::parse(s.body));
        return out;
    }

    static bool IsGuid(const std::string& key) { return test::IsGuid(key); }

    LocalServer server;
    StandInPrimaryAttribution primary;
    StandInSecondaryAttribution secondary;
    // These pointers are null until AddReportingServices has run. The scene owns the objects, so
    // after DestroyScene the pointers are stale until the services are added again.
    RequestManager* requests = nullptr;
    ABTestingManager* ab = nullptr;
    AnalyticsManager* analytics = nullptr;
    MmpManager* mmp = nullptr;
    MmpPrimaryManager* primaryManager = nullptr;
    MmpSecondaryManager* secondaryManager = nullptr;
};

} // namespace th::test
