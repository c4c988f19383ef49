#pragma once
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace th {

class Button;
class Character;
class ConstructionSettings;
class ConstructionSite;
class Harvest;
class MenuGame;
class Player;
class RESGenerator;
class RESSettings;
class Scene;
class SceneObject;

// What the autoplay reads of the game to decide: the character, the sources
// standing, the stock, the catalogue, the sites and buildings, and where the
// widgets are on the screen. It only reads; acting is AutoplayInput's.
class AutoplayWorld {
public:
    explicit AutoplayWorld(Scene& scene) : scene_(scene) {}

    Scene& scene() const { return scene_; }
    bool playing() const;
    bool buildMode() const;
    Player* player() const;
    Character* character() const;
    Harvest* harvest() const;
    MenuGame* hud() const;
    glm::vec3 characterPosition() const;

    // The screen point that taps the widget, when it is shown and nothing
    // covers it.
    std::optional<glm::vec2> Locate(SceneObject* object) const;
    std::optional<glm::vec2> Locate(Button* button) const;
    // True when no widget at all is under the point (a free spot for the joystick).
    bool NothingUnder(glm::vec2 point) const;

    // The sources standing (not gathered yet), in the spawner's lists.
    void Sources(std::vector<RESGenerator*>& out) const;
    // Sites still waiting, and the finished buildings, as the world save sees them.
    void Sites(std::vector<ConstructionSite*>& out) const;
    int BuildingCount() const;

    // The nearest source or site to `from` on the ground plane, and its distance.
    struct Nearest {
        const void* thing = nullptr;
        float distance = 0;
    };
    Nearest NearestHarvestable(glm::vec3 from) const;

    // The catalogue's building types, in catalogue order.
    static std::vector<ConstructionSettings*> Catalogue();
    // Everything the stock still lacks to pay `need` (resource, amount) lines.
    static int Missing(const std::vector<std::pair<RESSettings*, int>>& need);

    // The catalogue screen's object, and the button of a type in it.
    SceneObject* CatalogueScreen() const;
    SceneObject* CatalogueItem(const std::string& typeName) const;
    // The tab that shows the page holding `item` (tabs and pages pair up in order).
    SceneObject* TabFor(SceneObject* item) const;

    // A point on the ground seen through the main camera.
    std::optional<glm::vec2> ToScreen(glm::vec3 world) const;
    bool CameraSettled() const;

private:
    Scene& scene_;
    mutable std::vector<RESGenerator*> scratch_;
    mutable std::vector<ConstructionSite*> sites_;
};

} // namespace th
