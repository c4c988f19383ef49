/*
 * Checks that a forced save reaches the disk in the middle of a pause dispatch, while later writes
 * stay unsaved. A forked child does the writing and kills itself inside the pause handler; the
 * parent waits, then opens the same directory and reads what survived.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/scene/Scene.h"
#include "engine/storage/Prefs.h"
#include "engine/storage/PrefsDispatch.h"
#include "game/persistence/DataManager.h"

namespace th {
namespace {

namespace fs = std::filesystem;

// Writes, forces a save, writes again, and is killed before the pause
// dispatch ends.
class SaveThenDie : public Component {
public:
    // Set by the test before the pause; the handler uses it unchecked.
    DataManager* data = nullptr;

protected:
    void OnApplicationPause(bool paused) override {
        if (!paused) return;
        data->SetInt("FORCED", 1);
        // LEVEL is 3 before the save and 4 after it, so the stored value tells which write reached
        // the disk.
        data->SetInt("LEVEL", 3);
        data->ForceSave();
        data->SetInt("AFTER", 1);
        data->SetInt("LEVEL", 4);
        // Ends the process without destructors or exit handlers, so no orderly shutdown can save
        // the later writes. Status 0 tells the parent that this point was reached.
        std::_Exit(0);
    }
};

TEST(ForceSave, InsideAPauseDispatchWritesNowAndKeepsTheRestTogether) {
    // A writable array, because mkdtemp fills in the Xs in place.
    char pattern[] = "/tmp/th-forcesave-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    // Closed before the fork so that the child does not inherit an open store.
    Prefs::Close();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Prefs::Open(dir);
        Scene scene;
        scene.AddSystem(std::make_unique<PrefsDispatch>());
        auto* data = scene.CreateObject("DataManager")->AddComponent<DataManager>();
        scene.CreateObject("saver")->AddComponent<SaveThenDie>()->data = data;
        scene.Frame(1 / 60.f);
        scene.Pause(true);
        std::_Exit(1); // not reached
    }
    int status = 0;
    // The child must be gone before its directory is opened here.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The parent's store was closed, so these values come from the child's files.
    ASSERT_TRUE(Prefs::Open(dir));
    EXPECT_EQ(Prefs::GetInt("FORCED1"), 1) << "the forced save did not reach the disk";
    EXPECT_EQ(Prefs::GetInt("LEVEL1"), 3);
    EXPECT_FALSE(Prefs::HasKey("AFTER1")) << "what follows the forced save is still one save point";
    Prefs::Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace
} // namespace th
