/*
 * Builds on the harness to play the main scene and interpret what it prints. Play and Seed work on
 * the same data folder, so a test seeds the store first and launches afterwards. The free
 * functions search dumped object trees and convert world positions to pixels, while Walker turns
 * ground targets into touch commands for a script.
 */
#include "Journey.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Math.h"
#include "engine/storage/Prefs.h"

namespace th::e2e {

RunResult Journey::Play(const Launch& launch) {
    WriteFile(scriptPath(), launch.script);
    RunSpec run;
    run.args = {
        "--headless", "--data-dir", dataDir(), "--scene", std::string(TH_SOURCE_DIR) + "/assets/scenes/Main.json",
        "--script",   scriptPath()};
    run.args.insert(run.args.end(), launch.args.begin(), launch.args.end());
    run.env = launch.env;
    bool language = false;
    for (const auto& [k, v] : run.env)
        language = language || k == "TH_SYSTEM_LANGUAGE";
    // Whatever the machine's locale, the device is English unless told otherwise.
    if (!language) run.env.emplace_back("TH_SYSTEM_LANGUAGE", "en_GB.UTF-8");
    run.onLine = launch.onLine;
    run.timeoutSeconds = kTimeout;
    return RunBinary(run);
}

void Journey::Seed(const std::map<std::string, std::string>& strings, const std::map<std::string, int>& ints) {
    ASSERT_TRUE(Prefs::Open(dataDir()));
    for (const auto& [k, v] : strings)
        Prefs::SetString(k, v);
    for (const auto& [k, v] : ints)
        Prefs::SetInt(k, v);
    Prefs::Close();
}

std::vector<Json> Records(const RunResult& r, int exitCode) {
    EXPECT_EQ(r.exitCode, exitCode) << r.err;
    return r.Lines();
}

// Searches depth first, the object itself before its children. The result points into the dumped
// tree, so that tree must outlive it.
const Json* Find(const Json& dumped, const std::string& path) {
    if (!dumped.is_object()) return nullptr;
    if (dumped.value("path", "") == path) return &dumped;
    if (dumped.contains("children"))
        for (const Json& c : dumped["children"])
            if (const Json* f = Find(c, path)) return f;
    return nullptr;
}

// Looks at direct children only, and returns copies.
std::vector<Json> Named(const Json& dumped, const std::string& name) {
    std::vector<Json> out;
    if (dumped.is_object() && dumped.contains("children"))
        for (const Json& c : dumped["children"])
            if (c["name"] == name) out.push_back(c);
    return out;
}

Json Fields(const Json& dumped, const std::string& type) {
    if (dumped.is_object())
        for (const Json& c : dumped.value("components", Json::array()))
            if (c["type"] == type) return c["fields"];
    ADD_FAILURE() << "no " << type << " on " << (dumped.is_object() ? dumped.value("path", "?") : dumped.dump());
    return Json::object();
}

namespace {
glm::vec3 Vec3(const Json& v) {
    if (!v.is_array() || v.size() != 3) {
        ADD_FAILURE() << "not a vector: " << v.dump();
        return {};
    }
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}
} // namespace

glm::vec3 Position(const Json& dumped) {
    return Vec3(dumped.value("position", Json()));
}
glm::vec3 Rotation(const Json& dumped) {
    return Vec3(dumped.value("rotation", Json()));
}

bool SameAngle(float a, float b, float tolerance) {
    // The remainder lies between 0 and 360, and a difference just under a full turn is also close.
    // For 359.5 and 0.25 it is 359.25, which is 0.75 away the other way round.
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return d < tolerance || 360.0f - d < tolerance;
}

std::map<std::string, int> Stock(const Json& prefs) {
    std::map<std::string, int> out;
    if (!prefs.contains("RESOURCES1")) return out;
    // The preference is a string that itself holds JSON, hence the second parse. If a name
    // repeats, its last amount stays.
    for (const Json& r : Json::parse(prefs["RESOURCES1"].get<std::string>()))
        out[r["name"].get<std::string>()] = r["amount"].get<int>();
    return out;
}

std::optional<glm::vec2> OnScreen(const Json& camera, const glm::vec3& world, glm::vec2 screen) {
    const Json lens = Fields(camera, "Camera");
    const float fov = lens.value("fieldOfView", 60.0f);
    const float nearPlane = lens.value("nearClipPlane", 0.3f);
    const float farPlane = lens.value("farClipPlane", 1000.0f);
    // The camera's pose takes camera space to world space, so its inverse is what brings the point
    // in front of the lens.
    const glm::mat4 pose =
        glm::translate(glm::mat4(1.0f), Position(camera)) * glm::mat4_cast(Math::Euler(Rotation(camera)));
    const glm::mat4 projection = glm::perspectiveLH_NO(glm::radians(fov), screen.x / screen.y, nearPlane, farPlane);
    const glm::vec4 clip = projection * glm::inverse(pose) * glm::vec4(world, 1.0f);
    // In this projection w is the depth along the view direction. At zero or below, the division
    // would fail or mirror the point onto the screen. Points beyond the screen's edges still get
    // coordinates, outside its range.
    if (clip.w <= 1e-6f) return std::nullopt;
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // Maps -1..1 to pixels: the centre, 0 and 0, lands on 624, 1344 of a 1248 by 2688 screen.
    return glm::vec2((ndc.x * 0.5f + 0.5f) * screen.x, (ndc.y * 0.5f + 0.5f) * screen.y);
}

std::string DragCommand(glm::vec2 from, glm::vec2 to, double seconds) {
    std::ostringstream s;
    s << "drag " << std::lround(from.x) << ' ' << std::lround(from.y) << ' ' << std::lround(to.x) << ' '
      << std::lround(to.y) << ' ' << seconds << '\n';
    return s.str();
}

std::string Walker::To(glm::vec2 targetXZ, float stopShort) {
    // The character's pace: 4.5 a second along an axis, slower on a
    // diagonal (the larger of the two components of the direction).
    constexpr float kSpeed = 4.5f;
    const glm::vec2 d = targetXZ - at_;
    const float length = glm::length(d);
    // Already within reach: no commands, and the kept position stays. With a stopShort of zero or
    // more this also prevents a division by zero below.
    if (length <= stopShort) return "";
    const glm::vec2 n = d / length;
    // From the origin to (3, 4), stopping 0.5 short: the direction is (0.6, 0.8), the speed 4.5 *
    // 0.8 = 3.6, the distance 4.5, so the thumb is held for 1.25 seconds, or 75 frames.
    const float speed = kSpeed * std::max(std::fabs(n.x), std::fabs(n.y));
    const float distance = length - stopShort;
    const int frames = static_cast<int>(std::lround(distance / speed * 60.0f));
    const glm::vec2 thumb{624, 1100};
    const glm::vec2 pushed = thumb + n * 250.0f;
    std::ostringstream s;
    s << "touch down 9 " << thumb.x << ' ' << thumb.y << "\nframes 1\n"
      << "touch move 9 " << std::lround(pushed.x) << ' ' << std::lround(pushed.y) << "\nframes " << frames
      << "\ntouch up 9\nframes 3\n";
    // This is the planned position, not one read back from the game; a character held up on the
    // way would make later legs start from the wrong place.
    at_ += n * distance;
    return s.str();
}

std::string Translated(const std::string& language, const std::string& key) {
    // The first folder that has the key wins. A file that is absent or doesn't parse to an object
    // just passes the search on to the next.
    for (const char* folder : {"/assets/I18n/", "/assets/I18nBase/"}) {
        std::ifstream in(std::string(TH_SOURCE_DIR) + folder + language + ".json");
        if (!in) continue;
        const Json strings = Json::parse(in, nullptr, false);
        if (strings.is_object() && strings.contains(key)) return strings[key].get<std::string>();
    }
    return key;
}

std::map<std::string, std::string> ShownTexts(const Json& dumped) {
    std::map<std::string, std::string> out;
    // A std::function captured by reference lets the lambda call itself.
    std::function<void(const Json&)> walk = [&](const Json& o) {
        // An inactive object hides its whole subtree, even children that are active themselves.
        if (!o.value("active", false)) return;
        std::string key, text;
        bool translated = false;
        for (const Json& c : o["components"]) {
            if (c["type"] == "Text") text = c["fields"]["text"];
            if (c["type"] == "I18nElement") {
                translated = true;
                key = c["fields"]["_key"];
            }
        }
        // The two components may come in either order, so the pair is stored after the loop. A key
        // shown twice keeps the text visited last, and one without a Text component maps to an
        // empty string.
        if (translated) out[key] = text;
        for (const Json& c : o["children"])
            walk(c);
    };
    walk(dumped);
    return out;
}

} // namespace th::e2e
