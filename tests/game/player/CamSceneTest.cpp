/*
 * Checks that the camera rig printed in the camera notes still works when loaded as a scene.
 * RigSnippet cuts the json out of the notes, and the test splices it beside a small player object
 * and loads the result as scene text. It then steps frames by hand to see the play camera settle
 * on the character and the builder camera blend in above it. An edit to the notes can therefore
 * fail this test with no code changed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/storage/Prefs.h"
#include "game/player/Cam.h"
#include "game/player/Player.h"

namespace th::test {

namespace {
// The rig snippet the camera notes hand to the main scene: the json block
// after the "rig snippet" marker.
std::string RigSnippet() {
    // A file that does not open leaves the text empty, so the marker is not found and the caller
    // gets an empty string.
    std::ifstream in(std::string(TH_ASSETS_DIR) + "/../docs/camera.md");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    const std::size_t marker = text.find("<!-- rig snippet -->");
    if (marker == std::string::npos) return {};
    const std::size_t open = text.find("```json\n", marker);
    // The 8 is the length of the opening fence with its newline, so this search starts past it.
    // With no opening fence, npos + 8 wraps round to 7, a harmless start, and the check below
    // returns empty.
    const std::size_t close = text.find("```", open + 8);
    if (open == std::string::npos || close == std::string::npos) return {};
    return text.substr(open + 8, close - open - 8);
}
} // namespace

TEST(CamScene, TheDocumentedRigLoadsAndFramesTheCharacter) {
    Prefs::Close();
    Prefs::DeleteAll();
    Time::SetTimeScale(1);
    const std::string rig = RigSnippet();
    ASSERT_FALSE(rig.empty());
    // The snippet is a list of root objects: they go beside the player's.
    const std::size_t first = rig.find('['), last = rig.rfind(']');
    ASSERT_TRUE(first != std::string::npos && last != std::string::npos);
    // Only what lies between the outer brackets is spliced in: for [{a}] first is 0 and last is 4,
    // which leaves the 3 characters {a}.
    const std::string text = R"({"objects": [
        {"name": "Player", "components": [{"type": "Player", "enabled": false, "character": "Player/Character"}], "children": [
            {"name": "Character", "position": [12, 2, -7], "components": [{"type": "Character", "enabled": false}]}]},
        )" + rig.substr(first + 1, last - first - 1) +
                             "]}";
    Scene scene;
    LogCapture log;
    // Lesser trouble than unreadable text passes here and is left to the log loop below.
    ASSERT_NE(LoadSceneText(scene, text, "rig.json"), SceneLoadResult::Unreadable);
    ASSERT_NE(scene.Find("Player")->GetComponent<Player>(), nullptr);
    // The only complaint is the character's missing joystick.
    for (const auto& e : log.Entries()) {
        if (e.level >= LogLevel::Warning) {
            EXPECT_NE(e.text.find("no player with a joystick"), std::string::npos) << e.text;
        }
    }
    Cam* cam = QLBehaviour::CAM.Get();
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(cam->brain(), nullptr);
    EXPECT_EQ(cam->brain()->defaultBlendDuration(), 1.0f);
    ASSERT_TRUE(cam->vCamBuilder);
    EXPECT_FALSE(cam->vCamBuilder->enabled());
    Camera* camera = cam->qlCamera.Get();
    ASSERT_NE(camera, nullptr);

    for (int i = 0; i < 2; ++i)
        scene.Frame(0.05f);
    // Masked, so other texture modes set beside Depth do not matter.
    EXPECT_EQ(camera->depthTextureMode & Camera::Depth, Camera::Depth);
    const glm::vec3 p = camera->transform().position();
    EXPECT_NEAR(p.x, 12, 1e-4f);
    // The character stands at (12, 2, -7), so the camera sits 18.4 above and 15.4 behind it.
    EXPECT_NEAR(p.y, 20.4f, 1e-4f);
    EXPECT_NEAR(p.z, -22.4f, 1e-4f);
    EXPECT_LT(Math::Angle(camera->transform().rotation(), Math::Euler(50, 0, 0)), 0.01f);

    cam->SetBuilderCam(true);
    // 21 frames of 0.05 s make 1.05 s, just past the 1 s blend.
    for (int i = 0; i < 21; ++i)
        scene.Frame(0.05f);
    const glm::vec3 top = camera->transform().position();
    EXPECT_NEAR(top.x, 12, 1e-4f);
    // 35 is a world height: counted from the character at 2, it would be 37.
    EXPECT_NEAR(top.y, 35, 1e-4f);
    EXPECT_NEAR(top.z, -7, 1e-4f);
    EXPECT_LT(Math::Angle(camera->transform().rotation(), Math::Euler(90, 0, 0)), 0.01f);
    Prefs::DeleteAll();
}

} // namespace th::test
