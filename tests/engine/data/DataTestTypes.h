#pragma once
// Component, asset and record types for the data-layer tests: one field of
// every kind the reflection knows, and an Awake that records what it saw.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/Assets.h"
#include "engine/data/Reflect.h"
#include "engine/scene/Scene.h"

namespace th::datatest {

enum class Mood { Calm = 0, Angry = 5 };

struct Cost {
    std::string name;
    int amount = 0;
    static void Reflect(Fields<Cost>& f) { f.Field("name", &Cost::name).Field("amount", &Cost::amount); }
    bool operator==(const Cost&) const = default;
};

class DtSettings : public Asset {
public:
    int value = 0;
    std::string label;
    Ref<DtSettings> other;
    Ref<Template> prefab;
    static void Reflect(Fields<DtSettings>& f);
};

class DtOtherSettings : public Asset {
public:
    float weight = 1;
    static void Reflect(Fields<DtOtherSettings>& f);
};

// Every field kind.
class DtProbe : public Component {
public:
    bool flag = false;
    int count = 0;
    std::uint8_t small = 0;
    float speed = 0;
    double precise = 0;
    std::string title;
    glm::vec2 v2{0};
    glm::vec3 v3{0};
    glm::vec4 v4{0};
    glm::ivec2 cell{0};
    glm::quat turn{1, 0, 0, 0};
    Color tint;
    Mood mood = Mood::Calm;
    std::vector<int> numbers;
    std::vector<bool> switches;
    std::array<float, 2> pair{0, 0};
    Cost cost;
    std::vector<Cost> costs;
    Ref<SceneObject> target;
    Ref<DtProbe> buddy;
    std::vector<Ref<SceneObject>> targets;
    Ref<DtSettings> settings;
    Ref<Template> prefab;

    static void Reflect(Fields<DtProbe>& f);

    // What each Awake saw, in call order: "<path>:<count>:<target path or ->",
    // and the object's world position then.
    static std::vector<std::string>& AwakeLog();
    static std::vector<glm::vec3>& AwakePositions();

protected:
    void Awake() override;
};

// A base with fields and a derived type adding its own.
class DtBase : public Component {
public:
    int baseValue = 1;
    static void Reflect(Fields<DtBase>& f);
};
class DtDerived : public DtBase {
public:
    std::string extra = "x";
    Ref<DtBase> link;
    static void Reflect(Fields<DtDerived>& f);
};

// The directory of the fixture assets next to this file.
inline std::string FixturesDir() {
    return (std::filesystem::path(__FILE__).parent_path() / "fixtures").string();
}

// Points the assets at the fixtures for one test and drops them after.
struct FixtureAssets {
    FixtureAssets() {
        Assets::SetRoot(FixturesDir());
        Assets::UnloadAll();
        DtProbe::AwakeLog().clear();
        DtProbe::AwakePositions().clear();
    }
    ~FixtureAssets() {
        Assets::UnloadAll();
        Assets::SetRoot(TH_ASSETS_DIR);
    }
};

} // namespace th::datatest
