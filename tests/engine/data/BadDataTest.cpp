// Hostile data: numbers too large for their type, nesting of any depth,
// readers that throw. Each case ends in one logged error naming the file and
// the field path; nothing throws out of a loader or overflows the stack.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "DataTestTypes.h"
#include "engine/core/Log.h"

namespace th {
namespace datatest {
// A value whose reader trusts its input (a reader bug, made on purpose): the
// JSON library's own exception escapes it, and the loaders must catch it.
struct Trusting {
    std::string text;
};
} // namespace datatest

// Read asks for a string without checking the type first, so a JSON number, array, object or null
// makes get<std::string>() throw. The throw comes before the assignment, which leaves v.text as it
// was.
template <> struct FieldCodec<datatest::Trusting> {
    using Trusting = datatest::Trusting;
    static Json Write(const Trusting& v, WriteContext&) { return v.text; }
    static void Read(const Json& j, Trusting& v, ReadContext&) { v.text = j.get<std::string>(); }
    static void Copy(const Trusting& s, Trusting& d, CopyContext&) { d = s; }
};

namespace datatest {

// `before` comes ahead of `value` both in Reflect and in the JSON the test loads, so the test can
// tell whether a field read before the throw survives it.
class DtTrusting : public Component {
public:
    int before = 0;
    Trusting value;
    static void Reflect(Fields<DtTrusting>& f) {
        f.Field("before", &DtTrusting::before).Field("value", &DtTrusting::value);
    }
};
class DtTrustingSettings : public Asset {
public:
    Trusting value;
    static void Reflect(Fields<DtTrustingSettings>& f) { f.Field("value", &DtTrustingSettings::value); }
};
// Neither a component nor an asset, and not registered: it goes straight through FromJson, which
// covers the path where no loader stands around the reader.
struct TrustingRecord {
    int n = 0;
    Trusting value;
    static void Reflect(Fields<TrustingRecord>& f) {
        f.Field("n", &TrustingRecord::n).Field("value", &TrustingRecord::value);
    }
};
TH_REGISTER_TYPE(DtTrusting, void)
TH_REGISTER_TYPE(DtTrustingSettings, void)

namespace {

namespace fs = std::filesystem;

// A throwaway assets root the test writes its files into.
class TempAssets {
public:
    TempAssets() {
        // Test name plus process id keeps parallel test processes out of each other's folders. Two
        // TempAssets alive at once in one test would share a folder, so they must follow one
        // another, as they do in the loop over the number cases.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("th-baddata-" + std::string(info->name()) + "-" + std::to_string(static_cast<long>(::getpid())));
        // An earlier TempAssets of the same test, or a crashed run with the same process id, may
        // have left files here.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Assets::SetRoot(dir_.string());
        // Assets loaded earlier are kept under their path; without this a path such as "Data"
        // could be answered with an asset from another root.
        Assets::UnloadAll();
        // The awake log is static and outlives a test. NestingOfAnyDepth expects it to be empty
        // after its load, so entries from earlier tests have to go.
        DtProbe::AwakeLog().clear();
    }
    ~TempAssets() {
        Assets::UnloadAll();
        // The root is shared by the whole process, so tests that run later need the usual one
        // back.
        Assets::SetRoot(TH_ASSETS_DIR);
        std::error_code ec;
        // The error_code overload reports failure instead of throwing; an exception leaving a
        // destructor would end the test program.
        fs::remove_all(dir_, ec);
    }
    // Writes `text` to `relative` under the root; returns its full path.
    std::string Write(const std::string& relative, const std::string& text) const {
        const fs::path p = dir_ / relative;
        fs::create_directories(p.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before a loader opens it. Binary mode keeps the bytes exactly as
        // given.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }

private:
    fs::path dir_;
};

// Nested(3) gives "[[[0]]]". The text is built without recursion, so the depth costs only memory
// here.
std::string Nested(std::size_t depth, const std::string& inner = "0") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// A scene of one object "A" with one component of `type` and `members`.
std::string OneComponent(const std::string& type, const std::string& members) {
    // `members` is pasted in as raw JSON and must not be empty, since a comma precedes it.
    // "DtProbe" with "speed": 1 gives {"objects": [{"name": "A", "components": [{"type":
    // "DtProbe", "speed": 1}]}]}.
    return R"({"objects": [{"name": "A", "components": [{"type": ")" + type + "\", " + members + "}]}]}";
}

// Serves the failure messages: when an expected error is missing, it shows what was logged
// instead.
std::string FirstError(const LogCapture& log) {
    for (const auto& e : log.Entries()) {
        if (e.level == LogLevel::Error) return e.text;
    }
    return "nothing";
}

// Numbers that do not fit: beyond a double they fail the parse, beyond the
// field's type they fail the field; the field keeps its value either way.
TEST(BadData, NumbersTooLargeForTheirType) {
    struct Case {
        const char* members;
        // Matched as a part of the logged text, so a case may leave out the file name or the end
        // of the message.
        const char* message;
        std::function<bool(const DtProbe&)> kept; // null: nothing is built
    };
    // 1e400 is beyond a double (about 1.8e308), while 1e300 fits a double but not a float. The
    // integers are picked for what a careless narrowing would make of them: 4294967296 is 2^32 and
    // would become 0 in 32 bits, 4294967297 would become 1 and pass for true, and
    // 18446744073709551615 is 2^64 - 1, which turns into -1 when taken as signed.
    const Case cases[] = {
        {R"("speed": 1e400)", "Case.json: (root): expected valid JSON, got number overflow parsing '1e400'", nullptr},
        {R"("speed": 1e300)",
         "Case.json: A/DtProbe/speed: expected a number from -3.40282e+38 to 3.40282e+38, "
         "got 1e+300",
         [](const DtProbe& p) { return p.speed == 0; }},
        {R"("speed": -1e39)", "A/DtProbe/speed: expected a number from -3.40282e+38 to 3.40282e+38, got -1e+39",
         [](const DtProbe& p) { return p.speed == 0; }},
        {R"("v3": [0, 1e300, 0])", "A/DtProbe/v3: expected an array of 3 numbers, got [0,1e+300,0]",
         [](const DtProbe& p) { return p.v3 == glm::vec3(0); }},
        {R"("turn": [0, 0, 1e300])", "A/DtProbe/turn: expected [x, y, z, w] or Euler degrees [x, y, z]",
         [](const DtProbe& p) { return p.turn == glm::quat(1, 0, 0, 0); }},
        {R"("tint": [1e300, 0, 0])", "A/DtProbe/tint: expected a colour",
         [](const DtProbe& p) { return p.tint == Color(); }},
        {R"("mood": 4294967296)", "A/DtProbe/mood: expected one of Calm, Angry, got 4294967296",
         [](const DtProbe& p) { return p.mood == Mood::Calm; }},
        {R"("mood": 18446744073709551615)", "A/DtProbe/mood: expected one of Calm, Angry",
         [](const DtProbe& p) { return p.mood == Mood::Calm; }},
        {R"("flag": 4294967297)", "A/DtProbe/flag: expected a boolean, got 4294967297",
         [](const DtProbe& p) { return !p.flag; }},
    };
    for (const Case& c : cases) {
        // Folder, scene and log are new for each case, so the count of one error below cannot
        // include an earlier case's.
        TempAssets assets;
        const std::string file = assets.Write("Case.json", OneComponent("DtProbe", c.members));
        Scene scene;
        LogCapture log;
        // False does not mean an empty scene: it is also the result when the object was built and
        // one field was refused.
        EXPECT_FALSE(LoadScene(scene, "Case")) << c.members;
        EXPECT_TRUE(log.Contains(c.message, LogLevel::Error)) << c.members << " logged: " << FirstError(log);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << c.members;
        SceneObject* a = scene.Find("A");
        // The file failed to parse as a whole, so not even object A may exist.
        if (!c.kept) {
            EXPECT_EQ(a, nullptr) << c.members;
            continue;
        }
        auto* p = a ? a->GetComponent<DtProbe>() : nullptr;
        ASSERT_NE(p, nullptr) << c.members;
        EXPECT_TRUE(c.kept(*p)) << c.members;
    }

    // A number alone, and in a template, a data asset, a scene's placement.
    TempAssets assets;
    assets.Write("Alone.json", "1e311");
    assets.Write("Tpl.json", R"({"template": {"name": "T", "position": [0, 1e400, 0]}})");
    assets.Write("Data.json", R"({"type": "DtSettings", "value": 1e400})");
    // 1e300 is a valid double, so this file parses and the failure is the field's alone, unlike
    // the two files above it.
    assets.Write("Light.json", R"({"type": "DtOtherSettings", "weight": 1e300})");
    {
        Scene scene;
        LogCapture log;
        EXPECT_FALSE(LoadScene(scene, "Alone"));
        EXPECT_TRUE(log.Contains("Alone.json: (root): expected valid JSON, got number overflow parsing '1e311' at "
                                 "line 1, column 1",
                                 LogLevel::Error))
            << FirstError(log);
    }
    // Here the parse itself fails, so there is no asset to return, whatever type the file names.
    for (const char* path : {"Tpl", "Data"}) {
        LogCapture log;
        EXPECT_EQ(Assets::LoadAny(path, nullptr), nullptr) << path;
        EXPECT_TRUE(log.Contains(std::string(path) + ".json: (root): expected valid JSON, got number overflow "
                                                     "parsing '1e400' at line 1",
                                 LogLevel::Error))
            << FirstError(log);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << path;
    }
    LogCapture log;
    auto* light = Assets::Load<DtOtherSettings>("Light");
    ASSERT_NE(light, nullptr);
    // The asset is still returned, with the refused field at the value it had before the read.
    EXPECT_EQ(light->weight, 1.0f);
    EXPECT_TRUE(log.Contains("Light.json: weight: expected a number from -3.40282e+38 to 3.40282e+38, got 1e+300",
                             LogLevel::Error))
        << FirstError(log);
}

// A reader that lets the JSON library throw is caught where the file is
// loaded: an error naming the file and the field path, and the load goes on
// as for any bad field.
TEST(BadData, ExceptionsOfReadersBecomeErrors) {
    // Between them the three files and the record below hand the reader a number, an array, an
    // object and a null, and the library's own wording for each has to reach the log.
    TempAssets assets;
    assets.Write("Scene.json", OneComponent("DtTrusting", R"("before": 3, "value": 5)") + "\n");
    assets.Write("Tpl.json", R"({"template": {"name": "T", "components": [{"type": "DtTrusting", "value": [1]}]}})");
    assets.Write("Data.json", R"({"type": "DtTrustingSettings", "value": {"a": 1}})");

    {
        Scene scene;
        LogCapture log;
        EXPECT_FALSE(LoadScene(scene, "Scene"));
        EXPECT_TRUE(log.Contains("Scene.json: A/DtTrusting/value: expected a readable value, got type must be "
                                 "string, but is number",
                                 LogLevel::Error))
            << FirstError(log);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
        ASSERT_NE(scene.Find("A"), nullptr);
        EXPECT_EQ(scene.Find("A")->GetComponent<DtTrusting>()->before, 3) << "fields before it are read";
    }
    {
        LogCapture log;
        Template* t = Assets::LoadTemplate("Tpl");
        ASSERT_NE(t, nullptr) << "a bad field does not lose the template";
        EXPECT_TRUE(log.Contains("Tpl.json: T/DtTrusting/value: expected a readable value, got type must be string, "
                                 "but is array",
                                 LogLevel::Error))
            << FirstError(log);
    }
    {
        LogCapture log;
        EXPECT_NE(Assets::Load<DtTrustingSettings>("Data"), nullptr);
        EXPECT_TRUE(log.Contains("Data.json: value: expected a readable value, got type must be string, but is object",
                                 LogLevel::Error))
            << FirstError(log);
    }
    {
        LogCapture log;
        TrustingRecord r;
        // "Prefs:Record" stands where a file name would in the message. The result is false, yet
        // `n` is already stored: a failed read can leave a record partly filled.
        EXPECT_FALSE(FromJson(Json::parse(R"({"n": 4, "value": null})"), r, "Prefs:Record"));
        EXPECT_EQ(r.n, 4);
        EXPECT_TRUE(log.Contains("Prefs:Record: value: expected a readable value, got type must be string, but is null",
                                 LogLevel::Error))
            << FirstError(log);
    }
}

// Nesting of any depth: the parse stops at a limit with a clear error, the
// error reporter shows the start of a deep value without walking all of it,
// and objects nest only so deep (templates placed inside included).
TEST(BadData, NestingOfAnyDepth) {
    TempAssets assets;
    const std::string tooDeep = "expected JSON nested at most 256 levels deep, got deeper nesting";
    struct Case {
        const char* file;
        std::string text;
    };
    // Each turn opens an object and an array, so the text is about 200000 levels deep. Appending
    // all openings and then all closings keeps the building linear.
    std::string deepChildren;
    for (int i = 0; i < 100000; ++i)
        deepChildren += "{\"name\": \"X\", \"children\": [";
    deepChildren += "{\"name\": \"X\"}";
    for (int i = 0; i < 100000; ++i)
        deepChildren += "]}";
    const Case scenes[] = {
        {"Arrays.json", Nested(100000)},
        {"Field.json", OneComponent("DtProbe", "\"title\": " + Nested(100000))},
        {"Children.json", "[" + deepChildren + "]"},
    };
    for (const Case& c : scenes) {
        assets.Write(c.file, c.text);
        Scene scene;
        LogCapture log;
        EXPECT_FALSE(LoadScene(scene, c.file)) << c.file;
        // The path is (root) even for Field.json, whose deep value sits in a component's field:
        // the parse gives up before there are any objects to name.
        EXPECT_TRUE(log.Contains(std::string(c.file) + ": (root): " + tooDeep, LogLevel::Error))
            << c.file << " logged: " << FirstError(log);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << c.file;
        EXPECT_TRUE(scene.roots().empty()) << c.file;
    }
    assets.Write("Deep.json", R"({"type": "DtSettings", "label": )" + Nested(100000) + "}");
    {
        LogCapture log;
        EXPECT_EQ(Assets::LoadAny("Deep", nullptr), nullptr);
        EXPECT_TRUE(log.Contains("Deep.json: (root): " + tooDeep, LogLevel::Error)) << FirstError(log);
    }

    // A deep value built in memory (a stored record is parsed elsewhere):
    // the message shows its start.
    Json deep = 0;
    // Wraps the value from the inside out. Moving hands over the nested value at each turn;
    // copying would walk the whole depth every time.
    for (int i = 0; i < 100000; ++i) {
        Json outer = Json::array();
        outer.push_back(std::move(deep));
        deep = std::move(outer);
    }
    {
        LogCapture log;
        Cost cost;
        Json record = Json::object();
        record["name"] = std::move(deep);
        // No text is parsed here, so the parser's limit of 256 does not apply and the reporter
        // meets all 100000 levels. The excerpt expected is 57 brackets and "...", 60 characters in
        // all.
        EXPECT_FALSE(FromJson(record, cost, "Prefs:Cost"));
        EXPECT_TRUE(
            log.Contains("Prefs:Cost: name: expected a string, got " + std::string(57, '[') + "...", LogLevel::Error))
            << FirstError(log);
    }

    // Objects 120 deep fit the parse limit but not the objects' own.
    std::string objects = "{\"name\": \"X\", \"components\": [{\"type\": \"DtProbe\"}]}";
    // 119 wraps around the first object make 120. In JSON levels that is 1 for the outer array, 2
    // for each wrap (238) and 3 for the innermost object with its component: 242, under the
    // parser's 256.
    for (int i = 1; i < 120; ++i)
        objects = "{\"name\": \"X\", \"children\": [" + objects + "]}";
    assets.Write("Tall.json", "[" + objects + "]");
    {
        Scene scene;
        LogCapture log;
        EXPECT_FALSE(LoadScene(scene, "Tall"));
        // One "X" and 99 times "/X" name the hundredth object. Its first child would be the 101st,
        // so the error points at children[0] there, and the objects below are dropped without
        // errors of their own.
        std::string hundred = "X";
        for (int i = 1; i < 100; ++i)
            hundred += "/X";
        EXPECT_TRUE(log.Contains("Tall.json: " + hundred + "/children[0]: expected an object nested at most 100 deep",
                                 LogLevel::Error))
            << FirstError(log);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
        EXPECT_TRUE(DtProbe::AwakeLog().empty()) << "the innermost object is not built";
    }

    // A template 60 deep placed 60 deep.
    std::string sixty = "{\"name\": \"T\"}";
    for (int i = 1; i < 60; ++i)
        sixty = "{\"name\": \"T\", \"children\": [" + sixty + "]}";
    assets.Write("Sixty.json", "{\"template\": " + sixty + "}");
    // P is the 60th object down, and the template's root takes P's own place, so the deepest
    // object would be at 60 + 59 = 119. Each file alone stays under 100; the two together do not.
    std::string placing = "{\"name\": \"P\", \"template\": \"Sixty\"}";
    for (int i = 1; i < 60; ++i)
        placing = "{\"name\": \"X\", \"children\": [" + placing + "]}";
    assets.Write("Placing.json", "[" + placing + "]");
    {
        Scene scene;
        LogCapture log;
        // Loading the template first, with no error, shows that the one error counted below comes
        // from placing it.
        ASSERT_NE(Assets::LoadTemplate("Sixty"), nullptr);
        EXPECT_EQ(log.Count(LogLevel::Error), 0u) << FirstError(log);
        EXPECT_FALSE(LoadScene(scene, "Placing"));
        EXPECT_TRUE(log.Contains("/P/template: expected a template that fits objects nested at most 100 deep, got "
                                 "\"Sixty\" (60 deep)",
                                 LogLevel::Error))
            << FirstError(log);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    }
}

// The loaders read text as well as files (for tools and fuzzing): the same
// checks, messages naming the given name, assets filed under their path.
TEST(BadData, LoadingFromText) {
    TempAssets assets;
    LogCapture log;
    auto* settings = dynamic_cast<DtSettings*>(Assets::LoadJsonText("mem/Settings", R"({"type": "DtSettings",
                                                                    "value": 7})"));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->value, 7);
    EXPECT_EQ(settings->name(), "Settings");
    // No file was written under this path, so getting the same pointer back shows the text was
    // filed as the asset. The scene below depends on that for its references.
    EXPECT_EQ(Assets::Load<DtSettings>("mem/Settings"), settings);
    Template* tpl = dynamic_cast<Template*>(Assets::LoadJsonText("mem/Tree", R"({"template": {"components":
                                                                 [{"type": "DtProbe", "count": 3}]}})"));
    ASSERT_NE(tpl, nullptr);
    ASSERT_NE(tpl->root(), nullptr);
    // The template's root has no name in the text and takes the last part of the path.
    EXPECT_EQ(tpl->root()->name(), "Tree");

    Scene scene;
    EXPECT_EQ(LoadSceneText(scene, R"([{"name": "A", "components": [{"type": "DtProbe", "settings": "mem/Settings",
                                       "prefab": "mem/Tree"}]}, {"name": "B", "template": "mem/Tree"}])",
                            "text scene"),
              SceneLoadResult::Loaded);
    // The log has been open since the start of the test, so this also covers the two assets loaded
    // above.
    EXPECT_EQ(log.Count(LogLevel::Error), 0u) << FirstError(log);
    auto* a = scene.Find("A")->GetComponent<DtProbe>();
    EXPECT_EQ(a->settings.Get(), settings);
    EXPECT_EQ(a->prefab.Get(), tpl);
    ASSERT_NE(scene.Find("B"), nullptr);
    // B lists no components itself; the probe and its count come from the template.
    EXPECT_EQ(scene.Find("B")->GetComponent<DtProbe>()->count, 3);

    // A second text for a path replaces the first.
    auto* again = Assets::LoadJsonText("mem/Settings", R"({"type": "DtSettings", "value": 8})");
    ASSERT_NE(again, nullptr);
    // Lookups now give the new object. The test does not use `settings` after this point.
    EXPECT_EQ(Assets::Load<DtSettings>("mem/Settings"), again);
    EXPECT_EQ(static_cast<DtSettings*>(again)->value, 8);

    struct Case {
        const char* text;
        SceneLoadResult result;
        const char* message;
    };
    // The first two texts are unusable as a whole, one as JSON and one because "objects" is no
    // array. In the third, one field is wrong and object C is still built.
    const Case scenes[] = {
        {"1e311", SceneLoadResult::Unreadable, "text scene: (root): expected valid JSON, got number overflow"},
        {"{\"objects\": {}}", SceneLoadResult::Unreadable, "text scene: (root): expected {\"objects\": [...]}"},
        {R"([{"name": "C", "position": 5}])", SceneLoadResult::LoadedWithErrors,
         "text scene: C/position: expected an array of 3 numbers, got 5"},
    };
    for (const Case& c : scenes) {
        Scene other;
        // The log is shared by the cases; without this, a message from an earlier case could
        // satisfy the check.
        log.Clear();
        EXPECT_EQ(LoadSceneText(other, c.text, "text scene"), c.result) << c.text;
        EXPECT_TRUE(log.Contains(c.message, LogLevel::Error)) << c.text << " logged: " << FirstError(log);
        // Checks both directions: an unreadable text leaves no objects, and a scene loaded with
        // errors has some.
        EXPECT_EQ(other.roots().empty(), c.result == SceneLoadResult::Unreadable) << c.text;
    }
    log.Clear();
    EXPECT_EQ(Assets::LoadJsonText("mem/Bad", "{"), nullptr);
    // LoadJsonText adds ".json" to the path in its messages, while LoadSceneText above shows the
    // given name unchanged.
    EXPECT_TRUE(log.Contains("mem/Bad.json: (root): expected valid JSON, got parse error", LogLevel::Error))
        << FirstError(log);
    // "{}" is valid JSON, so the refusal is about the path, which climbs out of the root.
    EXPECT_EQ(Assets::LoadJsonText("../Outside", "{}"), nullptr);
    EXPECT_TRUE(log.Contains("expected an asset path inside the assets folder", LogLevel::Error));
}

} // namespace
} // namespace datatest
} // namespace th
