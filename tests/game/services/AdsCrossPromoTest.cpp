/*
 * Follows a cross-promotion advertisement from the back end's JSON to the store page. The first
 * tests feed text straight to AdJson and UtilsAds; the fixture then builds the box in a scene and
 * lets it talk to a local server, whose recorded requests show what was asked and reported.
 * Answers are registered before the box becomes active, because that is when it sends its first
 * request. Replies arrive in their own time, so tests run frames until a condition holds rather
 * than for a fixed count.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/device/Browser.h"
#include "engine/ui/RectTransform.h"
#include "game/services/AdJson.h"
#include "game/services/Ads.h"
#include "game/services/UtilsAds.h"
#include "tests/game/services/RequestFixture.h"

namespace th {
namespace {

using Json = nlohmann::ordered_json;

// The back end's sample advertisement.
const char* const kSampleAd = R"({"game_key":"sample-harbour-7c1e","game_id":3,"video_id":5,"device_id":4,)"
                              R"("link":"https://play.example/harbour","video":"http://127.0.0.1/harbour.mp4",)"
                              R"("name":"Harbour Days"})";

// The data goes in as raw JSON text, so the caller passes a complete JSON value and nothing is
// quoted or escaped here.
std::string Reply(const std::string& data) {
    return R"({"data":)" + data + "}";
}

TEST(AdJsonTest, EveryMemberIsReadAndChecked) {
    std::string error;
    const auto ad = AdJson::FromJson(Json::parse(kSampleAd), error);
    ASSERT_TRUE(ad) << error;
    EXPECT_EQ(ad->game_key, "sample-harbour-7c1e");
    EXPECT_EQ(ad->game_id, 3);
    EXPECT_EQ(ad->video_id, 5);
    EXPECT_EQ(ad->device_id, 4);
    EXPECT_EQ(ad->link, "https://play.example/harbour");
    EXPECT_EQ(ad->video, "http://127.0.0.1/harbour.mp4");
    EXPECT_EQ(ad->name, "Harbour Days");

    // Each member missing, then of the wrong kind.
    const Json sample = Json::parse(kSampleAd);
    // items() refers to the object it walks, so that object is a named variable that outlives the
    // loop, and the edits below are made on fresh copies.
    for (const auto& [key, value] : sample.items()) {
        SCOPED_TRACE(key);
        Json missing = Json::parse(kSampleAd);
        missing.erase(key);
        EXPECT_FALSE(AdJson::FromJson(missing, error));
        EXPECT_EQ(error, "no member '" + key + "'");

        Json wrong = Json::parse(kSampleAd);
        // A number is swapped for the text "3" and a text for the number 7: a string that reads as
        // a number is still refused, not converted.
        wrong[key] = value.is_string() ? Json(7) : Json("3");
        EXPECT_FALSE(AdJson::FromJson(wrong, error));
        EXPECT_NE(error.find("member '" + key + "' is not"), std::string::npos) << error;
    }
}

TEST(AdJsonTest, IdsAreWholeNumbersThatFit) {
    struct Case {
        Json id;
        bool ok;
    };
    // The limits are those of a signed 32-bit integer: 2147483647 passes and one more fails,
    // likewise one below the minimum. 3.5 and true are listed because the JSON library would
    // itself convert them to 3 and 1, so the reader has to check the kind first.
    const Case cases[] = {{Json(0), true},
                          {Json(-2), true},
                          {Json(2147483647), true},
                          {Json(2147483648LL), false},
                          {Json(-2147483649LL), false},
                          {Json(3.5), false},
                          {Json(true), false},
                          {Json(nullptr), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.dump());
        Json data = Json::parse(kSampleAd);
        data["video_id"] = c.id;
        std::string error;
        EXPECT_EQ(AdJson::FromJson(data, error).has_value(), c.ok) << error;
    }
}

TEST(AdJsonTest, AnAnswerThatIsNoAdvertisementSaysWhy) {
    // The first two bodies fail before an advertisement is reached, by bad syntax or by having no
    // "data". In the other two "data" is there but cannot be read, and the log line carries the
    // reason given by AdJson.
    const std::pair<const char*, const char*> cases[] = {
        {"not json at all", "UtilsAds: unreadable answer"},
        {R"({"error":"down"})", "UtilsAds: unreadable answer"},
        {R"({"data":[1,2]})", "UtilsAds: unreadable advertisement: the advertisement is not an object"},
        {R"({"data":{"game_key":"k"}})", "UtilsAds: unreadable advertisement: no member 'game_id'"},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        // A new capture for each body keeps one case's error from satisfying the next.
        LogCapture log;
        EXPECT_FALSE(UtilsAds::JsonToObject<AdJson>(body));
        EXPECT_TRUE(log.Contains(expected, LogLevel::Error));
    }
    EXPECT_TRUE(UtilsAds::JsonToObject<AdJson>(Reply(kSampleAd)));
}

// The box as the main scene has it, under a canvas, against the local back end.
class AdsCrossPromoTest : public test::ReportingServices {
protected:
    // Awake is deferred until the end so that the box finds its player, view, name and button
    // already assigned when its creation step runs. With active false the canvas is off and the
    // box holds no advertisement until a test switches the canvas on.
    void AddBox(bool active = true) {
        scene().BeginDeferAwake();
        QLManager* m = AddReportingServices();
        canvas = scene().CreateObject("CrossPromo", &m->object());
        canvas->SetActive(active);
        SceneObject* o = scene().CreateObject("Box", canvas);
        boxRect = o->AddComponent<RectTransform>();
        boxRect->SetSizeDelta({600, 800});
        o->AddComponent<Image>();
        Button* b = o->AddComponent<Button>();
        SceneObject* v = scene().CreateObject("View", o);
        v->AddComponent<RectTransform>();
        Image* view = v->AddComponent<Image>();
        player = v->AddComponent<VideoPlayer>();
        SceneObject* n = scene().CreateObject("Name", o);
        n->AddComponent<RectTransform>();
        Text* name = n->AddComponent<Text>();
        box = o->AddComponent<Ads>();
        box->videoPlayer = player;
        box->view = view;
        box->nameGame = name;
        box->button = b;
        scene().EndDeferAwake();
    }
    // Returns the advertisement requests seen so far, after waiting for at least the given number.
    // The list gathered before the wait is stale by then, so it is read again with 0, which cannot
    // wait and ends the recursion. A wait that runs out gives a shorter list, so callers check the
    // size.
    std::vector<test::LocalServer::Seen> AdCalls(std::size_t atLeast) {
        std::vector<test::LocalServer::Seen> out;
        for (const test::LocalServer::Seen& s : server.seen())
            if (s.path.starts_with("/v6/ads/")) out.push_back(s);
        if (out.size() < atLeast) {
            FramesUntil([&] {
                std::size_t n = 0;
                for (const test::LocalServer::Seen& s : server.seen())
                    n += s.path.starts_with("/v6/ads/") ? 1 : 0;
                return n >= atLeast;
            });
            return AdCalls(0);
        }
        return out;
    }
    // Being hidden is judged by position, not by whether the object is active.
    bool Hidden() const { return box->object().transform().localPosition().x == -Ads::kHiddenOffset; }

    SceneObject* canvas = nullptr;
    Ads* box = nullptr;
    VideoPlayer* player = nullptr;
    RectTransform* boxRect = nullptr;
};

TEST_F(AdsCrossPromoTest, TheReportsNameTheAdvertisementHeld) {
    AddBox(false);
    const std::string common = requests->GetUrl("ads/click");
    EXPECT_EQ(box->utilsAds.GetUrl("click"), common) << "no advertisement: no tail";

    // Unescaped, the key K&x=1 would end at K and add a parameter x to the query. Escaped, &
    // becomes %26 and = becomes %3D, so the whole key stays one value.
    server.Answer("/v6/ads/request", 200,
                  Reply(R"({"game_key":"K&x=1","game_id":3,"video_id":5,"device_id":4,)"
                        R"("link":"https://play.example/h","video":"v","name":"H"})"));
    canvas->SetActive(true);
    ASSERT_TRUE(FramesUntil([&] { return box->ad().has_value(); }));
    EXPECT_EQ(box->utilsAds.GetUrl("click"),
              common + "&ads_game_key=K%26x%3D1&ads_game_id=3&ads_device_id=4&ads_video_id=5")
        << "the key is a value however it reads";
}

TEST_F(AdsCrossPromoTest, TheBoxFetchesShowsReportsAndOpensTheStorePage) {
    server.Answer("/v6/ads/request", 200, Reply(kSampleAd));
    server.Answer("/v6/ads/display", 200, R"({"data":{"recorded":"display"}})");
    server.Answer("/v6/ads/click", 200, R"({"data":{"recorded":"click"}})");
    AddBox();
    EXPECT_TRUE(Hidden()) << "hidden from its creation";
    ASSERT_TRUE(FramesUntil([&] { return box->ad().has_value(); }));
    EXPECT_EQ(box->nameGame->text(), "Harbour Days");
    EXPECT_EQ(player->url, "http://127.0.0.1/harbour.mp4");

    // Show is a request: the box stays off screen until its video can play, hence the wait for
    // isShowing.
    box->Show();
    EXPECT_TRUE(Hidden()) << "waits for its video";
    ASSERT_TRUE(FramesUntil([&] { return box->isShowing(); }));
    EXPECT_EQ(box->object().transform().localPosition(), glm::vec3(0));
    EXPECT_EQ(boxRect->anchoredPosition(), glm::vec2(0));
    EXPECT_TRUE(player->isPlaying());
    const int first = player->currentFrame().index;
    Seconds(1);
    EXPECT_NE(player->currentFrame().index, first) << "the video moves";
    EXPECT_EQ(box->view->color().r, player->currentFrame().tint.r) << "its frame is on the view";

    box->button->onClick.Invoke();
    EXPECT_EQ(Browser::lastOpened(), "https://play.example/harbour");
    const auto calls = AdCalls(3);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].path, "/v6/ads/request");
    // The display and the click are both in flight at once: either may land first.
    const bool displayFirst = calls[1].path == "/v6/ads/display";
    const auto& display = displayFirst ? calls[1] : calls[2];
    const auto& click = displayFirst ? calls[2] : calls[1];
    EXPECT_EQ(display.path, "/v6/ads/display");
    EXPECT_EQ(click.path, "/v6/ads/click");
    EXPECT_TRUE(click.query.ends_with("&ads_game_key=sample-harbour-7c1e&ads_game_id=3&ads_device_id=4&ads_video_id=5"))
        << click.query;

    box->Hide();
    EXPECT_TRUE(Hidden());
    EXPECT_FALSE(box->isShowing());
    // The fourth call follows the request, the display and the click counted above.
    EXPECT_EQ(AdCalls(4).size(), 4u) << "hiding a shown box asks for the next advertisement";
}

TEST_F(AdsCrossPromoTest, AFailedRequestLeavesNoBoxAndRetries) {
    // The status is 200, so it is the reading of the body that fails and not the transfer.
    server.Answer("/v6/ads/request", 200, "garbage");
    LogCapture log;
    AddBox();
    ASSERT_EQ(AdCalls(1).size(), 1u);
    // The answer comes back on the network's own time, however busy the machine.
    ASSERT_TRUE(FramesUntil([&] { return log.Contains("UtilsAds: unreadable answer", LogLevel::Error); }));
    EXPECT_FALSE(box->ad());
    // Nothing can be shown yet, but the wish is kept: at the end of the test the box appears
    // without a second Show.
    box->Show();
    Seconds(1);
    EXPECT_TRUE(Hidden());
    // With the second above this makes 5.5 seconds, past the first retry at 5 and well short of
    // another one.
    Seconds(4.5f);
    EXPECT_EQ(AdCalls(2).size(), 2u) << "again after 5 seconds";

    // The running retry picks up the new answer; the test asks for nothing itself.
    server.Answer("/v6/ads/request", 200, Reply(kSampleAd));
    Seconds(5.5f);
    ASSERT_TRUE(FramesUntil([&] { return box->isShowing(); }));
}

TEST(BrowserTest, OnlyWebPagesAreOpened) {
    const std::pair<const char*, bool> cases[] = {
        {"https://play.example/harbour", true}, {"HTTP://play.example", true},    {"http://", false},
        {"file:///etc/passwd", false},          {"intent://scan/#Intent", false}, {"javascript:alert(1)", false},
        {"https://a.example/x y", false},       {"https:///path", false},         {"", false},
    };
    for (const auto& [url, ok] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(Browser::IsWebAddress(url), ok);
    }
}

TEST_F(AdsCrossPromoTest, AStoreLinkThatIsNoWebPageIsNotOpened) {
    server.Answer("/v6/ads/request", 200,
                  Reply(R"({"game_key":"k","game_id":1,"video_id":1,"device_id":1,"link":"file:///etc/passwd",)"
                        R"("video":"v","name":"n"})"));
    AddBox();
    ASSERT_TRUE(FramesUntil([&] { return box->ad().has_value(); }));
    // A known address is opened first, so that a refused link shows as lastOpened left unchanged.
    Browser::OpenURL("https://before.example");
    LogCapture log;
    box->button->onClick.Invoke();
    EXPECT_EQ(Browser::lastOpened(), "https://before.example");
    EXPECT_TRUE(log.Contains("Browser: not a web address, not opened: 'file:///etc/passwd'", LogLevel::Error));
}

TEST_F(AdsCrossPromoTest, WithoutAGameIdNothingIsAsked) {
    config->gameQlId = "";
    server.Answer("/v6/ads/request", 200, Reply(kSampleAd));
    AddBox();
    // Six seconds outlast the 5 second retry, so neither a first request nor a repeated one goes
    // out.
    Seconds(6);
    EXPECT_TRUE(AdCalls(0).empty());
    EXPECT_FALSE(box->ad());
}

} // namespace
} // namespace th
