/*
 * Answers the autoplay's questions about the running game: its mode and character, what can be
 * harvested or paid for, and where widgets and world points lie on the screen. Queries read the
 * scene and the shared QLBehaviour references afresh, so the answers follow the game from frame to
 * frame. Lookups build on each other, as player, character and harvest do, and a missing link
 * gives null or a neutral value instead of a failure.
 */
#include "app/AutoplayWorld.h"

#include <limits>

#include "engine/core/Screen.h"
#include "engine/input/WidgetLocator.h"
#include "engine/scene/Scene.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "game/building/Builder.h"
#include "game/building/ButtonTabMenu.h"
#include "game/building/ConstructionSettings.h"
#include "game/building/ConstructionSite.h"
#include "game/building/ContructionMenu.h"
#include "game/building/bConstructionItem.h"
#include "game/core/Game.h"
#include "game/core/MenuGame.h"
#include "game/persistence/DataManager.h"
#include "game/player/Cam.h"
#include "game/player/Character.h"
#include "game/player/Player.h"
#include "game/resources/Harvest.h"
#include "game/resources/RESGenerator.h"
#include "game/resources/RESSettings.h"
#include "game/resources/ResourceSpawner.h"

namespace th {
namespace {

// Height is left out, so a target uphill is as far as its spot on the ground plan.
float GroundDistance(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// Looks at the roots themselves, not their children; the first match in root order wins.
template <class T> T* FirstAmongRoots(const Scene& scene) {
    for (SceneObject* root : scene.roots())
        if (T* t = root->GetComponent<T>()) return t;
    return nullptr;
}

} // namespace

bool AutoplayWorld::playing() const {
    return QLBehaviour::GAME && QLBehaviour::GAME->state() == Game::States::Playing;
}

bool AutoplayWorld::buildMode() const {
    const Player* p = player();
    return p && p->mode == Player::Mode::Build;
}

Player* AutoplayWorld::player() const {
    return QLBehaviour::PLAYER.Get();
}

Character* AutoplayWorld::character() const {
    Player* p = player();
    return p ? p->character.Get() : nullptr;
}

Harvest* AutoplayWorld::harvest() const {
    Character* c = character();
    return c ? c->object().GetComponent<Harvest>() : nullptr;
}

MenuGame* AutoplayWorld::hud() const {
    return QLBehaviour::GAME ? QLBehaviour::GAME->menuGame.Get() : nullptr;
}

// Without a character this is the origin, which looks like a real position; test character() where
// the difference matters.
glm::vec3 AutoplayWorld::characterPosition() const {
    Character* c = character();
    return c ? c->transform().position() : glm::vec3(0);
}

std::optional<glm::vec2> AutoplayWorld::Locate(SceneObject* object) const {
    if (!object) return std::nullopt;
    // Find needs somewhere to put its reason; it is dropped here, so callers learn only that there
    // is no point to touch.
    std::string whyNot;
    return WidgetLocator::Find(*object, whyNot);
}

std::optional<glm::vec2> AutoplayWorld::Locate(Button* button) const {
    // Hidden buttons are the common case while walking: skip the full look-up.
    if (!button || !button->interactable() || !button->object().activeInHierarchy()) return std::nullopt;
    return Locate(&button->object());
}

bool AutoplayWorld::NothingUnder(glm::vec2 point) const {
    UiSystem* ui = scene_.GetSystem<UiSystem>();
    // With no UI system there is nothing to hit, so the point counts as free.
    if (!ui) return true;
    std::vector<RaycastResult> hits;
    ui->eventSystem().RaycastAll(point, hits);
    return hits.empty();
}

// Trees come first, then rocks, then flowers. The result holds plain pointers, so refill it rather
// than keep it while sources may be destroyed.
void AutoplayWorld::Sources(std::vector<RESGenerator*>& out) const {
    out.clear();
    ResourceSpawner* spawner = FirstAmongRoots<ResourceSpawner>(scene_);
    if (!spawner) return;
    for (const auto* list : {&spawner->currentTree(), &spawner->currentRock(), &spawner->currentFlower()})
        for (const Ref<RESGenerator>& g : *list)
            if (RESGenerator* r = g.Get(); r && !r->gathered() && r->isActiveAndEnabled()) out.push_back(r);
}

void AutoplayWorld::Sites(std::vector<ConstructionSite*>& out) const {
    out.clear();
    if (!QLBehaviour::DATAMANAGER) return;
    // A site about to be destroyed can still be in the list, so the request is tested as well as
    // the reference.
    for (const Ref<ConstructionSite>& s : QLBehaviour::DATAMANAGER->constructionSites)
        if (ConstructionSite* site = s.Get(); site && !site->object().destroyRequested()) out.push_back(site);
}

int AutoplayWorld::BuildingCount() const {
    if (!QLBehaviour::DATAMANAGER) return 0;
    int n = 0;
    for (const Ref<Construction>& c : QLBehaviour::DATAMANAGER->constructions)
        if (c) ++n;
    return n;
}

// Overwrites scratch_ and sites_ on each call. Sources are measured first and the comparison is
// strict, so at equal distance a source beats a site. When there is neither, the pointer stays
// null and the distance stays at the largest float.
AutoplayWorld::Nearest AutoplayWorld::NearestHarvestable(glm::vec3 from) const {
    Nearest best{nullptr, std::numeric_limits<float>::max()};
    Sources(scratch_);
    for (RESGenerator* r : scratch_) {
        const float d = GroundDistance(from, r->transform().position());
        if (d < best.distance) best = {r, d};
    }
    Sites(sites_);
    for (ConstructionSite* s : sites_) {
        const float d = GroundDistance(from, s->transform().position());
        if (d < best.distance) best = {s, d};
    }
    return best;
}

std::vector<ConstructionSettings*> AutoplayWorld::Catalogue() {
    std::vector<ConstructionSettings*> out;
    for (const Ref<ConstructionSettings>& s : Builder::GetConstructionsSettings())
        if (s) out.push_back(s.Get());
    return out;
}

// Adds up shortfalls only; a surplus of one resource doesn't offset another. Needing 10 with 4 in
// stock and 5 with 8 in stock gives 6, not 3. Each entry is compared with the whole stock, so a
// resource should appear once in the list.
int AutoplayWorld::Missing(const std::vector<std::pair<RESSettings*, int>>& need) {
    int missing = 0;
    for (const auto& [res, amount] : need)
        if (res && amount > res->GetAmount()) missing += amount - res->GetAmount();
    return missing;
}

SceneObject* AutoplayWorld::CatalogueScreen() const {
    for (SceneObject* root : scene_.roots())
        if (ContructionMenu* m = root->GetComponentInChildren<ContructionMenu>(true)) return &m->object();
    return nullptr;
}

SceneObject* AutoplayWorld::CatalogueItem(const std::string& typeName) const {
    SceneObject* screen = CatalogueScreen();
    if (!screen) return nullptr;
    std::vector<bConstructionItem*> items;
    screen->GetComponentsInChildren<bConstructionItem>(items, true);
    // The item's object name must equal the type name exactly; the first match is taken.
    for (bConstructionItem* item : items)
        if (item->object().name() == typeName) return &item->object();
    return nullptr;
}

SceneObject* AutoplayWorld::TabFor(SceneObject* item) const {
    SceneObject* screen = CatalogueScreen();
    if (!screen || !item || !item->transform().parent()) return nullptr;
    // Pages and tabs are paired by position alone: an item whose parent is sibling 2 belongs to
    // the third tab found. Reordering either side, or putting another sibling ahead of the pages,
    // would pick the wrong tab.
    const int page = item->transform().parent()->GetSiblingIndex();
    std::vector<ButtonTabMenu*> tabs;
    screen->GetComponentsInChildren<ButtonTabMenu>(tabs, true);
    if (page < 0 || page >= static_cast<int>(tabs.size())) return nullptr;
    return &tabs[static_cast<std::size_t>(page)]->object();
}

std::optional<glm::vec2> AutoplayWorld::ToScreen(glm::vec3 world) const {
    Cam* cam = QLBehaviour::CAM.Get();
    Camera* camera = cam ? cam->qlCamera.Get() : nullptr;
    if (!camera) return std::nullopt;
    const glm::vec3 p = camera->WorldToScreenPoint(world);
    // A point behind the camera can still project inside the screen's bounds, so depth is tested
    // too. The upper bounds are exclusive: on a screen 800 wide, x = 799.5 passes and 800 doesn't.
    if (p.z <= 0 || p.x < 0 || p.y < 0 || p.x >= static_cast<float>(Screen::width()) ||
        p.y >= static_cast<float>(Screen::height()))
        return std::nullopt;
    return glm::vec2(p.x, p.y);
}

bool AutoplayWorld::CameraSettled() const {
    Cam* cam = QLBehaviour::CAM.Get();
    // Without a camera or brain no blend can be running, so that counts as settled and a caller
    // waiting for it isn't held up.
    return !cam || !cam->brain() || !cam->brain()->isBlending();
}

} // namespace th
