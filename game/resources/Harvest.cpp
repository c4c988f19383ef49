#include "game/resources/Harvest.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Selectable.h"
#include "game/building/ConstructionSite.h"
#include "game/core/Game.h"
#include "game/core/MenuGame.h"
#include "game/player/Player.h"
#include "game/resources/ImageFill.h"
#include "game/resources/RESGenerator.h"

namespace th {

namespace {
// Room for every harvestable thing a sphere around the character can meet
// on the island, so the step's query never grows its buffer in play.
constexpr std::size_t kHitsReserved = 32;
} // namespace

void Harvest::Reflect(Fields<Harvest>& f) {
    f.Field("_harvestLayer", &Harvest::_harvestLayer)
        .Field("_spherePos", &Harvest::_spherePos)
        .Field("_radiusSphere", &Harvest::_radiusSphere)
        .Field("Axe", &Harvest::Axe)
        .Field("Pickaxe", &Harvest::Pickaxe)
        .Field("_imageFill", &Harvest::_imageFill)
        .Field("_currentHarvertCollider", &Harvest::_currentHarvertCollider)
        .Field("_harvestRoutine", &Harvest::_harvestRoutine)
        .Field("StartHarvesting", &Harvest::StartHarvesting)
        .Field("StopHarvesting", &Harvest::StopHarvesting)
        .Operation("StartHarvest", static_cast<void (Harvest::*)()>(&Harvest::StartHarvest))
        .Operation("ResetHarvest", &Harvest::ResetHarvest);
}

Button* Harvest::InteractionButton() {
    Game* game = GAME.Get();
    MenuGame* hud = game ? game->menuGame.Get() : nullptr;
    return hud ? hud->bInteraction.Get() : nullptr;
}

void Harvest::Awake() {
    QLBehaviour::Awake();
    _hits.reserve(kHitsReserved);
    _imageFill = object().GetComponentInChildren<ImageFill>(true);
    if (ImageFill* fill = _imageFill.Get()) fill->Hide();
    if (Button* b = InteractionButton()) {
        b->onClick.AddListener(this, static_cast<void (Harvest::*)()>(&Harvest::StartHarvest));
        _boundButton = b;
    } else {
        Log::Warning(object().Path() + "/Harvest: no interaction button on the HUD to start a harvest from");
    }
}

void Harvest::OnDestroy() {
    if (Button* b = _boundButton.Get())
        b->onClick.RemoveListener(this, static_cast<void (Harvest::*)()>(&Harvest::StartHarvest));
    QLBehaviour::OnDestroy();
}

Collider* Harvest::target() const {
    return _currentHarvertCollider.Get();
}
ImageFill* Harvest::imageFill() const {
    return _imageFill.Get();
}

glm::vec3 Harvest::DirResouce() const {
    const Collider* target = _currentHarvertCollider.Get();
    return target ? target->transform().position() - transform().position() : glm::vec3(0.0f);
}

void Harvest::OnHit(float speedHit) {
    if (_harvestRoutine == 0) return;
    Collider* target = _currentHarvertCollider.Get();
    if (!target) return;
    if (RESGenerator* source = target->object().GetComponent<RESGenerator>()) source->OnHit(&object(), speedHit);
}

void Harvest::FixedUpdate() {
    const Transform& t = transform();
    const glm::vec3 self = t.position();
    const glm::vec3 centre = self + t.forward() * _spherePos.z + t.up() * _spherePos.y;
    Physics::OverlapSphere(centre, _radiusSphere, _hits, _harvestLayer);
    // Finished buildings share the sites' layer (the builder picks both up),
    // but there is nothing to harvest on them: only sources and sites count.
    std::erase_if(_hits, [](const Collider* c) {
        const SceneObject& o = c->object();
        return !o.GetComponent<RESGenerator>() && !o.GetComponent<ConstructionSite>();
    });
    const auto n = static_cast<std::ptrdiff_t>(_hits.size());
    if (n == 0) {
        ResetHarvest();
        return;
    }
    const auto found = _hits.begin();
    const auto end = found + n;
    if (_harvestRoutine != 0) {
        // Harvesting: only the target's leaving the sphere matters.
        Collider* current = _currentHarvertCollider.Get();
        if (!current || std::find(found, end, current) == end) ResetHarvest();
        return;
    }
    // Nearest to the character itself, not to the sphere's centre; on a tie
    // the one the query listed first stays.
    Collider* best = *found;
    float bestDistance = glm::dot(best->transform().position() - self, best->transform().position() - self);
    for (auto it = found + 1; it != end; ++it) {
        const glm::vec3 d = (*it)->transform().position() - self;
        const float distance = glm::dot(d, d);
        if (distance < bestDistance) {
            best = *it;
            bestDistance = distance;
        }
    }
    _currentHarvertCollider = best;
}

void Harvest::LateUpdate() {
    Button* b = InteractionButton();
    if (!b) return;
    const Player* player = PLAYER.Get();
    const bool shown = _harvestRoutine == 0 && _currentHarvertCollider && player && player->mode == Player::Mode::Base;
    b->object().SetActive(shown);
}

void Harvest::StartHarvest() {
    // The button is hidden while a harvest runs, but two clicks can land in
    // the frame the first one starts it: a second routine would fight the
    // first over the fill and the gather.
    if (_harvestRoutine != 0) return;
    const RoutineId id = StartRoutine(HarvertEnumerator());
    // A routine that ended in its first step (a site, no target) leaves no
    // harvest running.
    _harvestRoutine = id != 0 && scene().routines().IsRunning(id) ? id : 0;
}

void Harvest::StartHarvest(Collider* col) {
    if (_harvestRoutine != 0) {
        if (col == _currentHarvertCollider.Get()) return;
        ResetHarvest(); // another target: the running harvest is cancelled
    }
    _currentHarvertCollider = col;
    // Shown before the routine runs, so that a site's delivery, which resets
    // the harvester at once, leaves it hidden.
    if (col)
        if (ImageFill* fill = _imageFill.Get()) fill->Display();
    StartHarvest();
}

void Harvest::ResetHarvest() {
    StopHarvesting.Invoke();
    if (_harvestRoutine != 0) StopRoutine(_harvestRoutine);
    _currentHarvertCollider = nullptr;
    _harvestRoutine = 0;
    if (ImageFill* fill = _imageFill.Get()) fill->Hide();
}

void Harvest::SetShown(const Ref<SceneObject>& tool, bool shown) {
    if (SceneObject* o = tool.Get()) o->SetActive(shown);
}

Routine Harvest::HarvertEnumerator() {
    Collider* col = _currentHarvertCollider.Get();
    if (!col) co_return;
    RESGenerator* found = col->object().GetComponent<RESGenerator>();
    if (!found) {
        if (ConstructionSite* site = col->object().GetComponent<ConstructionSite>()) {
            site->AddResources();
            ResetHarvest();
        }
        co_return;
    }
    const Ref<RESGenerator> source(found);
    if (ImageFill* fill = _imageFill.Get()) fill->Display();
    const RES::Category category = found->category();
    StartHarvesting.Invoke(category);
    if (category == RES::Category::Stone) SetShown(Pickaxe, true);
    if (category == RES::Category::Wood) SetShown(Axe, true);

    float t = 0.0f;
    for (;;) {
        RESGenerator* s = source.Get();
        // The source went away under the harvest: nothing is gathered, and
        // the next detection step resets the harvester.
        if (!s || !_currentHarvertCollider) co_return;
        const float gatherTime = s->gatherTime;
        if (ImageFill* fill = _imageFill.Get()) fill->UpdateFilledImage(gatherTime > 0.0f ? t / gatherTime : 1.0f);
        if (t >= gatherTime) {
            SetShown(Axe, false);
            SetShown(Pickaxe, false);
            s->OnGather(&object());
            ResetHarvest(); // stops this routine
            co_return;
        }
        t += Time::deltaTime();
        co_await NextFrame();
    }
}

TH_REGISTER_TYPE(Harvest, QLBehaviour)

} // namespace th
