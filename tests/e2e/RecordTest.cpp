// Recorded sessions: a session played with --record on the shipped main
// scene, replayed headless as the recording's header says, ends in the same
// world; a kill after a pause keeps what was played up to it.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "Harness.h"
#include "engine/storage/Prefs.h"

namespace th::e2e {
namespace {

using ::testing::HasSubstr;

class Record : public E2eTest {
protected:
    std::string recording() const { return (dir() / "session.txt").string(); }
    std::string Read(const std::string& file) const {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Replays the recording plus `tail` on a fresh data folder, launched as
    // the header's replay line says (its environment and options, its
    // --script swapped for the copy with the tail).
    RunResult Replay(const std::string& tail, const std::string& folder,
                     const std::string& scene = std::string(TH_SOURCE_DIR) + "/assets/scenes/Main.json") {
        const std::string text = Read(recording());
        const std::string mark = "#   ";
        const std::size_t at = text.find(mark);
        EXPECT_NE(at, std::string::npos) << "no replay line in\n" << text.substr(0, 600);
        std::istringstream line(text.substr(at + mark.size(), text.find('\n', at) - at - mark.size()));
        RunSpec launch;
        std::string word;
        while (line >> word && word.find('=') != std::string::npos)
            launch.env.emplace_back(word.substr(0, word.find('=')), word.substr(word.find('=') + 1));
        EXPECT_EQ(word, "timberholm");
        const std::string replay = (dir() / "replay.txt").string();
        WriteFile(replay, text + tail);
        while (line >> word) {
            if (word == "--script") {
                launch.args.push_back(word);
                line >> word;
                EXPECT_EQ(word, recording());
                word = replay;
            }
            launch.args.push_back(word);
        }
        launch.args.insert(launch.args.end(), {"--data-dir", (dir() / folder).string(), "--scene", scene});
        launch.timeoutSeconds = 120;
        return RunBinary(launch);
    }

    // Where two dumps first part, as a path through them.
    static std::string FirstDifference(const Json& a, const Json& b, const std::string& path = "") {
        if (a.type() != b.type()) return path + ": " + a.dump() + " vs " + b.dump();
        if (a.is_object()) {
            for (auto it = a.begin(); it != a.end(); ++it) {
                if (!b.contains(it.key())) return path + "/" + it.key() + ": missing on the right";
                const std::string name =
                    a.contains("name") && a["name"].is_string() ? a["name"].get<std::string>() : "";
                const std::string d =
                    FirstDifference(it.value(), b[it.key()], path + "/" + (name.empty() ? "" : name + ".") + it.key());
                if (!d.empty()) return d;
            }
            return a.size() == b.size() ? "" : path + ": more members on the right";
        }
        if (a.is_array()) {
            for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
                const std::string d = FirstDifference(a[i], b[i], path + "[" + std::to_string(i) + "]");
                if (!d.empty()) return d;
            }
            return a.size() == b.size()
                       ? ""
                       : path + ": " + std::to_string(a.size()) + " vs " + std::to_string(b.size()) + " items";
        }
        return a == b ? "" : path + ": " + a.dump() + " vs " + b.dump();
    }

    // The stored preferences of a data folder, through the probe scene.
    Json StoredIn(const std::string& folder) {
        const std::string script = (dir() / "prefs.txt").string();
        WriteFile(script, "prefs\n");
        RunSpec launch;
        launch.args = {"--headless", "--data-dir", (dir() / folder).string(), "--scene", ScenePath("Probe.json"),
                       "--script",   script};
        const RunResult r = RunBinary(launch);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::vector<Json> lines = r.Lines();
        return lines.empty() ? Json::object() : lines[0];
    }

    static const Json* Find(const Json& o, const std::string& path) {
        if (o.is_array()) {
            for (const Json& r : o)
                if (const Json* f = Find(r, path)) return f;
            return nullptr;
        }
        if (o.value("path", "") == path) return &o;
        if (o.contains("children"))
            for (const Json& c : o["children"])
                if (const Json* f = Find(c, path)) return f;
        return nullptr;
    }
};

// Only what a player does: taps and clicks, drags, a pinch and the wheel,
// keys held and pressed, the catalogue and a site placed, the bag, a pause
// and a resume, and a relaunch in between.
constexpr const char* kSession = "frames 10\n"
                                 "click MenuHome/bPlay\n"
                                 "frames 15\n"
                                 "drag 400 900 700 1150 1.2\n" // walks
                                 "frames 10\n"
                                 "touch down 0 624 1000\n"
                                 "frames 2\n"
                                 "touch move 0 500 800\n"
                                 "touch down 3 900 2000\n" // a second finger
                                 "frames 12\n"
                                 "touch up 3\n"
                                 "touch up 0\n"
                                 "frames 5\n"
                                 "key down space\n" // builder mode, Space held a while
                                 "frames 4\n"
                                 "key up space\n"
                                 "wait 1\n"
                                 "mouse on\n"
                                 "pinch 624 1344 300 520 0.4\n"
                                 "scroll 600 1300 -2\n"
                                 "frames 3\n"
                                 "drag 624 1300 400 1500 0.5\n" // pans the builder camera
                                 "key space\n"
                                 "wait 1\n"
                                 "click MenuGame/bConstruction\n" // the catalogue; a hut's site
                                 "wait 1\n"
                                 "click MenuGame/ContructionMenu/Panel/Scroll/PageBuildings/Hut\n"
                                 "frames 5\n"
                                 "drag 624 1344 900 1344 0.5\n"
                                 "frames 5\n"
                                 "click UIPlacing/Canvas/Panel/bTurn\n"
                                 "wait 0.5\n"
                                 "click UIPlacing/Canvas/Panel/bValidate\n"
                                 "wait 1\n"
                                 "click MenuGame/ContructionMenu/bConstructionExit\n"
                                 "wait 1\n"
                                 "click MenuGame/bInventory\n" // the bag, open and closed
                                 "wait 1\n"
                                 "click MenuGame/Inventory/bInventoryExit\n"
                                 "wait 1\n"
                                 "pause\n"
                                 "frames 3\n"
                                 "resume\n"
                                 "drag 624 900 300 700 0.8\n"
                                 "frames 8\n"
                                 "pause\n"
                                 "restart\n" // a new launch on what the pause saved
                                 "frames 10\n"
                                 "click MenuHome/bPlay\n"
                                 "drag 624 900 900 1000 0.6\n"
                                 "frames 20\n";

TEST_F(Record, ASessionReplaysHeadlessToTheSameWorld) {
    const RunResult played =
        RunMain(std::string(kSession) + "dump\n", {"--seed", "11", "--fps", "30", "--record", recording()}, 120);
    ASSERT_EQ(played.exitCode, 0) << played.err;
    const std::string text = Read(recording());
    for (const char* line : {"\ntouch down 0 ", "\ntouch down 3 900 2000\n", "\nkey down space\n",
                             "\nscroll 600 1300 -2\n", "\nmouse on\n", "\npause\n", "\nresume\n", "\nrestart\n"})
        EXPECT_THAT(text, HasSubstr(line));
    EXPECT_THAT(text, HasSubstr("--seed 11 --fps 30 --size 1248x2688 --ads none --online"));
    EXPECT_THAT(text, HasSubstr("(nothing: a fresh one)"));

    const RunResult replayed = Replay("dump\n", "replay-data");
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    const Json a = played.Lines().at(0), b = replayed.Lines().at(0);
    EXPECT_EQ(FirstDifference(a, b), "");
    EXPECT_TRUE(a == b);

    // The session did move the world: the character walked from where a
    // launch without input leaves it.
    const RunResult idle = RunMain("frames 10\ndump Character\n", {"--seed", "11", "--fps", "30"});
    ASSERT_EQ(idle.exitCode, 0) << idle.err;
    const Json* walked = Find(a, "Character");
    ASSERT_NE(walked, nullptr);
    EXPECT_NE((*walked)["position"], idle.Lines().at(0)["position"]);
    EXPECT_NE(Find(a, "Builder/HutSite"), nullptr) << "the site placed by taps, kept over the relaunch";
}

TEST_F(Record, ARecordedHarvestReplaysToTheSameStockAndSpawns) {
    // Walked to the tree at (-8, 10), harvested by the interaction button;
    // the pickups fly in and the spawner puts a new tree somewhere.
    const RunResult played = RunMain("frames 10\n"
                                     "click MenuHome/bPlay\n"
                                     "frames 30\n"
                                     "touch down 0 624 1000\nframes 1\ntouch move 0 524 1000\nwait 1.75\ntouch up 0\n"
                                     "frames 5\n"
                                     "touch down 0 624 1000\nframes 1\ntouch move 0 624 1100\nwait 1.9\ntouch up 0\n"
                                     "frames 20\n"
                                     "click MenuGame/bInteraction\n"
                                     "wait 3.5\n"
                                     "pause\n"
                                     "prefs\n"
                                     "dump\n",
                                     {"--seed", "3", "--record", recording()}, 120);
    ASSERT_EQ(played.exitCode, 0) << played.err;
    const RunResult replayed = Replay("prefs\ndump\n", "replay-data");
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    const std::vector<Json> a = played.Lines(), b = replayed.Lines();
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    ASSERT_TRUE(a[0].contains("RESOURCES1")) << a[0].dump();
    EXPECT_NE(a[0]["RESOURCES1"], "[]") << "the harvest filled the stock";
    EXPECT_EQ(b[0]["RESOURCES1"], a[0]["RESOURCES1"]);
    EXPECT_EQ(FirstDifference(a[1], b[1]), "");
}

TEST_F(Record, ARecordedAutoplayReplaysToTheSameSavedWorld) {
    // The autoplay acts through the same input a player gives, so its
    // recording replays as any other: the same buildings, stock and place.
    const std::vector<std::vector<std::string>> runs = {{"--autoplay"}, {"--autoplay-minutes", "1"}};
    for (const std::vector<std::string>& mode : runs) {
        SCOPED_TRACE(mode.back());
        const std::string played = "played-" + mode.back(), again = "replayed-" + mode.back();
        RunSpec launch;
        launch.args = {"--headless",
                       "--data-dir",
                       (dir() / played).string(),
                       "--scene",
                       std::string(TH_SOURCE_DIR) + "/assets/scenes/Main.json",
                       "--seed",
                       "9",
                       "--record",
                       recording()};
        launch.args.insert(launch.args.end(), mode.begin(), mode.end());
        launch.timeoutSeconds = 180;
        const RunResult autoplay = RunBinary(launch);
        ASSERT_EQ(autoplay.exitCode, 0) << autoplay.out << autoplay.err;
        EXPECT_THAT(autoplay.out + autoplay.err, HasSubstr("autoplay: done"));
        EXPECT_THAT(Read(recording()), HasSubstr("\npause\n"));

        const RunResult replayed = Replay("", again);
        ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
        const Json a = StoredIn(played), b = StoredIn(again);
        ASSERT_TRUE(a.contains("CONSTRUCTIONS1")) << a.dump();
        EXPECT_NE(a["CONSTRUCTIONS1"], "[]") << "the autoplay built";
        for (const char* key : {"CONSTRUCTIONS1", "CONSTRUCTION_SITES1", "RESOURCES1", "POSCHARACTER1"})
            EXPECT_EQ(b.value(key, Json()), a[key]) << key;
    }
}

TEST_F(Record, AKillAfterAPauseKeepsTheSessionUpToIt) {
    const std::string file = recording();
    WriteFile(scriptPath(), "frames 10\n"
                            "click MenuHome/bPlay\n"
                            "drag 400 900 800 1300 1\n"
                            "frames 5\n"
                            "pause\n"
                            "wait 100000\n");
    RunSpec launch;
    launch.args = {
        "--headless", "--data-dir", dataDir(),  "--scene", std::string(TH_SOURCE_DIR) + "/assets/scenes/Main.json",
        "--script",   scriptPath(), "--record", file};
    launch.timeoutSeconds = 120;
    launch.whileRunning = [this, file](int pid) {
        // Killed as a phone kills a paused game, once the pause is on disk.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(100);
        while (Read(file).find("\npause\n") == std::string::npos && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kill(pid, SIGKILL);
    };
    const RunResult killed = RunBinary(launch);
    EXPECT_EQ(killed.signal, SIGKILL) << killed.err;
    const std::string text = Read(file);
    EXPECT_THAT(text, HasSubstr("\ntouch move 0 800 1300\nframes 1  # 73\ntouch up 0\nframes 6  # 79\npause\n"));
    EXPECT_TRUE(text.ends_with("\npause\n")) << text.substr(text.size() - std::min<std::size_t>(text.size(), 200));

    // Replayed, the kept part saves the character where the killed run's pause did.
    const RunResult replayed = Replay("prefs\n", "replay-data");
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    const RunResult relaunched = RunMain("prefs\n");
    ASSERT_EQ(relaunched.exitCode, 0) << relaunched.err;
    const Json again = replayed.Lines().at(0), kept = relaunched.Lines().at(0);
    ASSERT_TRUE(kept.contains("POSCHARACTER1")) << kept.dump();
    ASSERT_TRUE(again.contains("POSCHARACTER1")) << again.dump();
    EXPECT_EQ(again["POSCHARACTER1"], kept["POSCHARACTER1"]);
}

TEST_F(Record, AWindowRunRecordsItsFramesAtTheFixedStepPacedToTheClock) {
    // No display here: SDL's offscreen driver opens the window, so this is
    // the window's own loop, without its input events.
    const std::string file = recording();
    RunSpec launch;
    launch.args = {
        "--data-dir", (dir() / "window").string(), "--scene", ScenePath("Probe.json"), "--fps", "50", "--record", file};
    launch.whileRunning = [this, file](int pid) {
        // The header is on disk once the window and the scene are up.
        for (int i = 0; i < 2000 && Read(file).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        kill(pid, SIGTERM);
    };
    const auto began = std::chrono::steady_clock::now();
    const RunResult r = RunBinary(launch);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ASSERT_EQ(r.exitCode, 128 + SIGTERM) << r.err;
    const std::string text = Read(file);
    EXPECT_THAT(text, HasSubstr("--fps 50 --size "));
    const std::size_t end = text.rfind("# the end: ");
    ASSERT_NE(end, std::string::npos) << text;
    const int frames = std::stoi(text.substr(end + 11));
    const Json window = StoredIn("window");
    EXPECT_EQ(window["InputProbe.framesAtQuit"], frames) << "every frame the window ran is in the recording";
    EXPECT_GT(frames, 0);
    // Paced: never more frames than the wall clock had room for.
    EXPECT_LE(frames, wall * 50 + 2) << wall << " s";

    // Replayed headless: as many frames, and the same game time to the bit,
    // which the window only has when it steps the fixed duration.
    const RunResult replayed = Replay("", "replay", ScenePath("Probe.json"));
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    const Json again = StoredIn("replay");
    EXPECT_EQ(again["InputProbe.framesAtQuit"], frames);
    EXPECT_EQ(again["InputProbe.timeAtQuit"], window["InputProbe.timeAtQuit"]);
}

TEST_F(Record, ASeededRunGivesItsBuildingsTheSameIdentifiersEveryTime) {
    // Identifiers come from the machine's entropy, except in a run that must
    // repeat itself, or a recorded building would never replay to the same
    // world. (The payment goes by path here: only the identifiers are under
    // test.)
    const std::string script = "frames 10\n"
                               "click MenuHome/bPlay\n"
                               "frames 30\n"
                               "click MenuGame/bConstruction\n"
                               "frames 70\n"
                               "click MenuGame/ContructionMenu/Panel/Scroll/PageBuildings/Hut\n"
                               "frames 5\n"
                               "drag 624 1344 900 1344 0.5\n"
                               "frames 5\n"
                               "click UIPlacing/Canvas/Panel/bValidate\n"
                               "wait 1\n"
                               "click MenuGame/ContructionMenu/bConstructionExit\n"
                               "wait 1.5\n"
                               "call Builder/HutSite ConstructionSite.AddResources\n"
                               "frames 2\n"
                               "dump Builder/Hut\n"
                               "prefs\n";
    // The finished hut's identifier and the install's sample.
    auto drawn = [&](const std::string& folder, std::vector<std::string> args) {
        // Enough in stock for a hut, as an earlier session left it.
        const std::string data = (dir() / folder).string();
        EXPECT_TRUE(Prefs::Open(data));
        Prefs::SetString("RESOURCES1", R"([{"name":"Log","amount":10},{"name":"Stone","amount":4}])");
        Prefs::Close();
        args.insert(args.end(), {"--data-dir", data});
        const RunResult r = RunMain(script, args, 120);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::vector<Json> lines = r.Lines();
        std::pair<std::string, std::string> out;
        if (lines.size() != 2) return out;
        for (const Json& c : lines[0]["components"])
            if (c["type"] == "Construction") out.first = c["fields"]["guid"].get<std::string>();
        out.second = lines[1].value("QL_PLAYER_SAMPLE", "");
        return out;
    };
    const auto a = drawn("a", {"--seed", "5"});
    EXPECT_EQ(a.first.size(), 36u) << a.first;
    EXPECT_FALSE(a.second.empty());
    EXPECT_EQ(drawn("b", {"--seed", "5"}), a);
    EXPECT_NE(drawn("c", {"--seed", "6"}).first, a.first);
}

TEST_F(Record, ARecordingThatCannotBeWrittenStopsTheLaunch) {
    struct Case {
        std::string file;
        int exitCode;
        std::string message;
    };
    const std::vector<Case> cases = {
        {scriptPath(), 2, "--record " + scriptPath() + " would write over the script it runs"},
        {(dir() / "no-such-folder" / "s.txt").string(), 1,
         "cannot write the recording " + (dir() / "no-such-folder" / "s.txt").string() + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        const RunResult r = Run("frames 1\n", {"--record", c.file});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message));
    }
    EXPECT_EQ(Read(scriptPath()), "frames 1\n") << "the script is left as it was";
}

} // namespace
} // namespace th::e2e
