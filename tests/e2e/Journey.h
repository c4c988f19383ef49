#pragma once
// What the player journeys share: launching the shipped main scene the way a
// player's phone would (its language, its data folder), reading the world
// back from dumps, and finding where on the screen a thing of the world is,
// so that the journeys act through touches and clicks only.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Harness.h"

namespace th::e2e {

// One launch of the main scene.
struct Launch {
    std::string script;
    std::vector<std::string> args;                                // after the usual ones
    std::vector<std::pair<std::string, std::string>> env;         // the device: English unless named
    std::function<void(const std::string& line, int pid)> onLine; // each stdout line as it comes
};

class Journey : public E2eTest {
protected:
    // Generous: a slow machine under the sanitizers runs the main scene many
    // times slower than a desktop.
    static constexpr double kTimeout = 300;

    RunResult Play(const Launch& launch);
    RunResult Play(const std::string& script, std::vector<std::string> args = {}) {
        return Play(Launch{script, std::move(args), {}, {}});
    }
    // The store as a player's earlier sessions left it, before a launch.
    void Seed(const std::map<std::string, std::string>& strings, const std::map<std::string, int>& ints = {});
};

// The stdout records of a run that must have ended with `exitCode`.
std::vector<Json> Records(const RunResult& r, int exitCode = 0);

// A descendant (or the object itself) of a dumped tree by its path, or null.
const Json* Find(const Json& dumped, const std::string& path);
// The children of a dumped object with this name.
std::vector<Json> Named(const Json& dumped, const std::string& name);
// The fields of the first component of `type` on a dumped object, or an
// empty object (and a failure) when it has none.
Json Fields(const Json& dumped, const std::string& type);
glm::vec3 Position(const Json& dumped);
glm::vec3 Rotation(const Json& dumped);
// Angles equal modulo 360 (a dump may give -0 or 360 for 0).
bool SameAngle(float a, float b, float tolerance = 1e-3f);

// The stored stock by resource name, from a `prefs` line (empty without one).
std::map<std::string, int> Stock(const Json& prefs);

// Where a world point shows on the screen, in the runner's pixels (from the
// bottom left), for a dumped camera; nothing when it is behind the camera.
std::optional<glm::vec2> OnScreen(const Json& camera, const glm::vec3& world, glm::vec2 screen = {1248, 2688});

// Runner commands.
std::string DragCommand(glm::vec2 from, glm::vec2 to, double seconds);

// Walks the character over the ground with the floating joystick, as a
// thumb would: down on open ground, pushed toward where to go (the screen's
// right is +x, its top +z), held as long as the walk takes, let go. Keeps
// where the character should be, to plan the next leg from there; so plan
// legs one statement at a time (the operands of one `+` chain run in no
// fixed order).
class Walker {
public:
    explicit Walker(glm::vec2 startXZ) : at_(startXZ) {}
    // Toward `targetXZ`, stopping `short` before it (a source's reach).
    std::string To(glm::vec2 targetXZ, float stopShort);
    glm::vec2 at() const { return at_; }

private:
    glm::vec2 at_;
};

// The text a translation file of the game gives a key in a language (its
// base file merged in), or the key itself.
std::string Translated(const std::string& language, const std::string& key);
// Every shown translated text under a dumped object: key -> text.
std::map<std::string, std::string> ShownTexts(const Json& dumped);

} // namespace th::e2e
