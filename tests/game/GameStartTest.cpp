/*
 * Rewrites the shipped main scene so that its Game carries a chosen stored state, loads the result
 * and checks where the start leads. The altered JSON passes through a temporary file, because the
 * scene loader is given a path, and one frame runs before anything is checked. When listeners are
 * given, a probe object joins the scene and records the screens into a static list that the tests
 * compare.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/Assets.h"
#include "engine/data/Reflect.h"
#include "tests/game/GameFixture.h"

namespace th {
namespace {

using States = Game::States;

// Bound to the state change in a scene file: what the screens looked like when
// it was called, once per call.
class StateProbe : public Component {
public:
    // Static because the loader creates the probe and the test holds no pointer to it. It outlives
    // the scene, so a test clears it before loading.
    static inline std::vector<std::string> seen;
    void Saw() {
        std::string s;
        for (const char* p : {"MenuHome", "MenuGame", "MenuLose", "MenuWin"}) {
            SceneObject* o = object().scene()->Find(p);
            s += o && o->activeSelf() ? '1' : '0';
        }
        seen.push_back(s);
    }
    static void Reflect(Fields<StateProbe>& f) { f.Operation("Saw", &StateProbe::Saw); }
};
TH_REGISTER_TYPE(StateProbe, void)

// The main scene as shipped, but with the game's stored `_state` set by the
// scene file; every screen starts inactive there.
class GameStartTest : public test::ServicesEnvironment {
protected:
    void TearDown() override {
        // The base goes first, so the scene is destroyed before the file it was loaded from is
        // removed.
        test::ServicesEnvironment::TearDown();
        if (!file_.empty()) std::filesystem::remove(file_);
    }
    void LoadWithStoredState(const char* state, const Json& listeners = Json::array()) {
        Assets::SetRoot(TH_ASSETS_DIR);
        std::ifstream in(std::string(TH_ASSETS_DIR) + "/scenes/Main.json");
        Json scene = Json::parse(in);
        bool found = false;
        for (Json& o : scene["objects"])
            for (Json& c : o["components"])
                if (c["type"] == "Game") {
                    c["_state"] = state;
                    c["onStateChange"] = listeners;
                    found = true;
                }
        if (!listeners.empty())
            scene["objects"].push_back({{"name", "Probe"}, {"components", {{{"type", "StateProbe"}}}}});
        ASSERT_TRUE(found) << "the main scene has a Game";
        // The process id keeps test processes running side by side off each other's file; loads
        // within one process overwrite the same one.
        file_ = (std::filesystem::temp_directory_path() / ("th_stored_state_" + std::to_string(getpid()) + ".json"))
                    .string();
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the loader opens it.
        std::ofstream(file_) << scene.dump();
        ASSERT_TRUE(LoadScene(this->scene(), file_));
        Frame();
    }
    std::string Shown() {
        std::string s;
        for (const char* p : {"MenuHome", "MenuGame", "MenuLose", "MenuWin"}) {
            SceneObject* o = scene().Find(p);
            s += o && o->activeSelf() ? '1' : '0';
        }
        return s;
    }

private:
    std::string file_;
};

TEST_F(GameStartTest, TheStartShowsTheHomeScreenWhateverTheSceneStored) {
    for (const char* stored : {"None", "Home", "Playing", "Win"}) {
        SCOPED_TRACE(stored);
        LoadWithStoredState(stored);
        Game* game = QLBehaviour::GAME.Get();
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->state(), States::Home);
        EXPECT_EQ(Shown(), "1000");
        EXPECT_FALSE(QLManager::instance->HasGameStarted()) << "the start reports nothing";
        EXPECT_EQ(QLManager::instance->lastPlay().level, 0);
        // Without this the next pass would load a second set of objects into the same scene.
        DestroyScene();
    }
}

// The scene binds the change event's listeners; they hear each change before
// the screens switch.
TEST_F(GameStartTest, SceneBoundListenersHearEachChangeBeforeTheScreensSwitch) {
    StateProbe::seen.clear();
    LoadWithStoredState("None", Json::array({{{"target", "Probe"}, {"type", "StateProbe"}, {"operation", "Saw"}}}));
    ASSERT_EQ(StateProbe::seen, (std::vector<std::string>{"0000"})) << "the start's change to Home";
    QLBehaviour::GAME.Get()->SetState(States::Playing);
    EXPECT_EQ(StateProbe::seen, (std::vector<std::string>{"0000", "1000"}));
    EXPECT_EQ(Shown(), "0100");
    DestroyScene();
}

} // namespace
} // namespace th
