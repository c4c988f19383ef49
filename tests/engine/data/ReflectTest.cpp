/*
 * Checks the conversion between reflected objects and JSON in both directions: round trips, key
 * order, accepted and refused values, and free-standing records. Most tests fill a DtProbe or
 * DtDerived in a scene, write it through its TypeInfo with a WriteContext, and read JSON into
 * another component. References are written as text, so reading them back needs a context that can
 * look them up; SceneResolver does this against the fixture's scene and the loaded assets. Errors
 * are counted in the read context and also appear in the log.
 */
#include <gtest/gtest.h>

#include "DataTestTypes.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"

namespace th::datatest {
namespace {

// Resolves references the way a scene file does, against one scene.
class SceneResolver : public ReadContext {
public:
    explicit SceneResolver(Scene& scene) : ReadContext("test.json"), scene_(scene) {}
    // Asset references go to Assets, all others are looked up as an object path in the scene. A
    // component reference then asks kind.fromObject for the component on that object: "A/B" gives
    // object B for target, but B's DtProbe for buddy. nullptr means the text could not be
    // resolved.
    Object* ResolveReference(const std::string& text, const RefKind& kind) override {
        if (kind.target == RefKind::Target::Asset) {
            Asset* a = Assets::LoadAny(text, nullptr);
            // An asset that exists but has the wrong type counts as unresolved.
            return a && kind.accepts(a) ? a : nullptr;
        }
        SceneObject* o = scene_.Find(text);
        if (!o) return nullptr;
        return kind.target == RefKind::Target::Component ? kind.fromObject(*o) : o;
    }

private:
    Scene& scene_;
};

// Returns the member names in the order the JSON holds them, which the declaration-order checks
// rely on. The argument must be a JSON object, since array elements have no keys.
std::vector<std::string> Keys(const Json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it)
        out.push_back(it.key());
    return out;
}

class Reflection : public ::testing::Test {
protected:
    // Declared before scene so that it is destroyed after it: the objects and their references are
    // gone by the time the assets are unloaded.
    FixtureAssets assets;
    Scene scene;
    const TypeInfo& probeType = *TypeRegistry::Of<DtProbe>();
};

// Write -> read -> equal for one field of every kind, in declaration order.
TEST_F(Reflection, EveryFieldKindRoundTrips) {
    SceneObject* a = scene.CreateObject("A");
    SceneObject* b = scene.CreateObject("B", a);
    auto* src = a->AddComponent<DtProbe>();
    auto* other = b->AddComponent<DtProbe>();
    // The values differ from the defaults, so a field that is skipped on writing or reading shows
    // up as a mismatch. 255 is the top of the small field's range, and 0.1f and 1.0 / 3.0 have no
    // exact binary form.
    src->flag = true;
    src->count = -42;
    src->small = 255;
    src->speed = 0.1f;
    src->precise = 1.0 / 3.0;
    src->title = "h\u00e9llo \"q\"";
    src->v2 = {0.5f, -1.25f};
    src->v3 = {1e-7f, 3.3f, -0.0f};
    src->v4 = {1, 2, 3, 4};
    src->cell = {-3, 7};
    src->turn = Math::Euler(10, 20, 30);
    src->tint = Color(0.3f, 0.2f, 0.123f, 0.5f);
    src->mood = Mood::Angry;
    src->numbers = {3, 1, 2};
    src->switches = {true, false, true};
    src->pair = {1.5f, -2.5f};
    src->cost = {"wood", 3};
    src->costs = {{"stone", 1}, {"flower", 2}};
    src->target = b;
    src->buddy = other;
    // The null in the middle must keep its place, so that the list reads back with three entries
    // and not two.
    src->targets = {Ref<SceneObject>(a), nullptr, Ref<SceneObject>(b)};
    src->settings = Assets::Load<DtSettings>("settings/Alpha");
    src->prefab = Assets::LoadTemplate("templates/Tree");
    ASSERT_TRUE(src->settings);
    ASSERT_TRUE(src->prefab);

    WriteContext w;
    const Json j = probeType.WriteObject(*src, w);
    EXPECT_EQ(Keys(j),
              (std::vector<std::string>{"flag", "count", "small",  "speed", "precise", "title",    "v2",       "v3",
                                        "v4",   "cell",  "turn",   "tint",  "mood",    "numbers",  "switches", "pair",
                                        "cost", "costs", "target", "buddy", "targets", "settings", "prefab"}));
    // Widened to double, 0.1f is about 0.100000001490116; the writer must give the short text that
    // still reads back as the same float.
    EXPECT_EQ(j["speed"].dump(), "0.1");
    EXPECT_EQ(j["mood"], "Angry");
    EXPECT_EQ(j["target"], "A/B");
    EXPECT_EQ(j["buddy"], "A/B");
    EXPECT_EQ(j["settings"], "settings/Alpha");
    EXPECT_EQ(j["prefab"], "templates/Tree");
    EXPECT_EQ(Keys(j["cost"]), (std::vector<std::string>{"name", "amount"}));

    auto* dst = scene.CreateObject("C")->AddComponent<DtProbe>();
    // Source and copy share one scene, so the written paths resolve to the very objects src points
    // to and the pointers can be compared.
    SceneResolver r(scene);
    LogCapture log;
    probeType.ReadObject(j, *dst, r);
    EXPECT_EQ(r.errorCount(), 0) << (r.messages().empty() ? "" : r.messages()[0]);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);

    EXPECT_EQ(dst->flag, src->flag);
    EXPECT_EQ(dst->count, src->count);
    EXPECT_EQ(dst->small, src->small);
    EXPECT_EQ(dst->speed, src->speed);
    EXPECT_EQ(dst->precise, src->precise);
    EXPECT_EQ(dst->title, src->title);
    EXPECT_EQ(dst->v2, src->v2);
    EXPECT_EQ(dst->v3, src->v3);
    EXPECT_EQ(dst->v4, src->v4);
    EXPECT_EQ(dst->cell, src->cell);
    EXPECT_EQ(dst->turn, src->turn);
    EXPECT_EQ(dst->tint.ToVec4(), src->tint.ToVec4());
    EXPECT_EQ(dst->mood, src->mood);
    EXPECT_EQ(dst->numbers, src->numbers);
    EXPECT_EQ(dst->switches, src->switches);
    EXPECT_EQ(dst->pair, src->pair);
    EXPECT_EQ(dst->cost, src->cost);
    EXPECT_EQ(dst->costs, src->costs);
    EXPECT_EQ(dst->target.Get(), b);
    EXPECT_EQ(dst->buddy.Get(), other);
    ASSERT_EQ(dst->targets.size(), 3u);
    EXPECT_EQ(dst->targets[0].Get(), a);
    EXPECT_EQ(dst->targets[1].Get(), nullptr);
    EXPECT_EQ(dst->targets[2].Get(), b);
    EXPECT_EQ(dst->settings.Get(), src->settings.Get());
    EXPECT_EQ(dst->prefab.Get(), src->prefab.Get());
    // And the copy writes the same text.
    EXPECT_EQ(probeType.WriteObject(*dst, w), j);
}

// A colour on whole 8-bit steps is written as "#RRGGBBAA"; others keep
// their exact channels.
TEST_F(Reflection, ColoursAreWrittenWithoutLoss) {
    WriteContext w;
    EXPECT_EQ(FieldCodec<Color>::Write(Color(1, 0, 0, 1), w), "#FF0000FF");
    // 0.3 * 255 is 76.5, which falls between two 8-bit steps, so the hex form would lose the value
    // and an array is written instead.
    const Json odd = FieldCodec<Color>::Write(Color(0.3f, 0.2f, 0.1f, 1), w);
    ASSERT_TRUE(odd.is_array());
    Color back;
    ReadContext r;
    FieldCodec<Color>::Read(odd, back, r);
    EXPECT_EQ(back.r, 0.3f);
    EXPECT_EQ(back.b, 0.1f);
}

// Base fields come first, then the derived type's, in the written record;
// reading reaches both levels.
TEST_F(Reflection, BaseFieldsPrecedeDerivedOnes) {
    auto* d = scene.CreateObject("D")->AddComponent<DtDerived>();
    d->baseValue = 5;
    // A derived component held by a reference to its base type is written, like other component
    // references, as the path of its object.
    d->link = d;
    WriteContext w;
    const Json j = TypeRegistry::Of(*d)->WriteObject(*d, w);
    EXPECT_EQ(Keys(j), (std::vector<std::string>{"baseValue", "extra", "link"}));
    EXPECT_EQ(j["link"], "D");

    auto* e = scene.CreateObject("E")->AddComponent<DtDerived>();
    SceneResolver r(scene);
    TypeRegistry::Of(*e)->ReadObject(Json{{"baseValue", 9}, {"extra", "y"}, {"link", "D"}}, *e, r);
    EXPECT_EQ(e->baseValue, 9);
    EXPECT_EQ(e->extra, "y");
    EXPECT_EQ(e->link.Get(), d);
    EXPECT_TRUE(TypeRegistry::Of<DtDerived>()->IsA(*TypeRegistry::Of<DtBase>()));
}

// What each scalar accepts; a rejected value leaves the field as it was.
TEST_F(Reflection, ScalarsAcceptOnlyWhatFits) {
    struct Case {
        const char* field;
        Json value;
        bool accepted;
    };
    // 2.0 fits an integer field because it has no fraction. 4294967296 is 2 to the power 32 and
    // would wrap to 0 in 32 bits, so it must be refused. A mood may be given by number or by exact
    // name, and a turn by three numbers as well as by four.
    const Case cases[] = {
        {"small", 255, true},
        {"small", 256, false},
        {"small", -1, false},
        {"count", 2.0, true},
        {"count", 2.5, false},
        {"count", 1e300, false},
        {"count", 4294967296LL, false},
        {"count", "3", false},
        {"flag", 1, true},
        {"flag", 2, false},
        {"flag", "true", false},
        {"speed", 3, true},
        {"speed", "fast", false},
        {"mood", 5, true},
        {"mood", "Angry", true},
        {"mood", "angry", false},
        {"v2", Json{{"x", 1}, {"y", 2}}, true},
        {"v2", Json{{"x", 1}}, false},
        {"cell", Json::array({1, 2}), true},
        {"cell", Json::array({1.5, 2}), false},
        {"pair", Json::array({1, 2, 3}), false},
        {"turn", Json::array({0, 0, 0, 0}), false},
        {"turn", Json::array({0, 90, 0}), true},
        {"tint", "#102030", true},
        {"tint", "purple-ish", false},
        {"numbers", 3, false},
    };
    for (const Case& c : cases) {
        // A new probe for each case starts from the defaults, so no earlier value can leak into
        // the comparison.
        auto* p = scene.CreateObject("P")->AddComponent<DtProbe>();
        WriteContext w;
        const Json before = probeType.WriteObject(*p, w);
        ReadContext r("case.json");
        LogCapture log;
        // The nested braces build an object with one member, such as {"small": 256}.
        probeType.ReadObject(Json{{c.field, c.value}}, *p, r);
        EXPECT_EQ(r.errorCount() == 0, c.accepted) << c.field << " = " << c.value.dump();
        if (!c.accepted) {
            // The whole record is compared, so a refused value that altered some other field would
            // be noticed too.
            EXPECT_EQ(probeType.WriteObject(*p, w), before) << c.field << " = " << c.value.dump();
            EXPECT_TRUE(log.Contains(std::string("case.json: ") + c.field + ": expected ", LogLevel::Error))
                << (log.Entries().empty() ? "" : log.Entries()[0].text);
        }
    }
}

// Records on their own: JSON members in declaration order, and back.
TEST_F(Reflection, RecordsToJsonAndBack) {
    const Cost c{"wood", 4};
    EXPECT_EQ(ToJson(c).dump(), R"({"name":"wood","amount":4})");
    Cost back;
    // Members are matched by name, so the swapped order in the text does not matter.
    EXPECT_TRUE(FromJson(Json::parse(R"({"amount":4,"name":"wood"})"), back));
    EXPECT_EQ(back, c);

    LogCapture log;
    std::vector<Cost> list;
    // The label takes the place of a file name in the message. The second element fails on its
    // name but stays in the list, hence the size of 2 below.
    EXPECT_FALSE(FromJson(Json::parse(R"([{"name":"a","amount":1},{"name":2}])"), list, "RESOURCES"));
    EXPECT_TRUE(log.Contains("RESOURCES: [1]/name: expected a string, got 2", LogLevel::Error));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (Cost{"a", 1}));
}

} // namespace
} // namespace th::datatest
