#pragma once
// The services object with the social, rate, notification and analytics
// managers too,
// and stand-ins of the social SDK and the rate prompt owned by the test.
#include "engine/sdk/RatePrompt.h"
#include "engine/sdk/SocialSdk.h"
#include "tests/game/GameFixture.h"

namespace th::test {

class ServicesLayerTest : public ServicesEnvironment {
protected:
    void SetUp() override {
        ServicesEnvironment::SetUp();
        SocialSdk::SetPlatform(&social);
        RatePrompt::SetPlatform(&rate);
    }
    void TearDown() override {
        ServicesEnvironment::TearDown();
        SocialSdk::SetPlatform(nullptr);
        RatePrompt::SetPlatform(nullptr);
    }

    QLManager* AddAllServices() {
        scene().BeginDeferAwake();
        QLManager* m = AddServices();
        SceneObject& root = m->object();
        socialManager = scene().CreateObject("Social", &root)->AddComponent<SocialManager>();
        rateManager = scene().CreateObject("Rate", &root)->AddComponent<RateManager>();
        pushManager = scene().CreateObject("Push", &root)->AddComponent<PushNotificationManager>();
        analytics = scene().CreateObject("Analytics", &root)->AddComponent<AnalyticsManager>();
        scene().EndDeferAwake();
        return m;
    }

    StandInSocialSdk social;
    StandInRatePrompt rate;
    SocialManager* socialManager = nullptr;
    RateManager* rateManager = nullptr;
    PushNotificationManager* pushManager = nullptr;
    AnalyticsManager* analytics = nullptr;
};

} // namespace th::test
