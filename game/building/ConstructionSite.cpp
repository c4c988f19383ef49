/*
 * Tracks what a building still needs and swaps the site for the finished building once nothing is
 * left. Init or Load fills _amounts, whose entry i belongs to price line i of the settings.
 * AddResources lowers the entries from the stock and calls Build when all are paid. Build creates
 * the building, detaches the effect, moves the record from constructionSites to constructions and
 * destroys the site.
 */
#include "game/building/ConstructionSite.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/Assets.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/Tween.h"
#include "game/building/Builder.h"
#include "game/building/UICost.h"
#include "game/persistence/DataManager.h"
#include "game/resources/RESManager.h"
#include "game/services/QLManager.h"
#include "game/services/SoundManager.h"

namespace th {

namespace {
// A random (version 4) GUID: 36 characters, hex in 8-4-4-4-12 groups.
std::string NewGuid() {
    // The masks clear the version and variant bits before the fixed ones are set: a third group of
    // abcd becomes 4bcd, and the fourth group starts with 8, 9, a or b.
    const std::uint64_t hi = (Random::Entropy() & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    const std::uint64_t lo = (Random::Entropy() & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    // 32 hex digits and 4 hyphens, plus the terminating zero.
    char buf[37];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return buf;
}

// Drops every entry that refers to item. A null item would drop all empty references as well.
template <class T> void Unlist(std::vector<Ref<T>>& list, const T* item) {
    list.erase(std::remove_if(list.begin(), list.end(), [item](const Ref<T>& r) { return r.Get() == item; }),
               list.end());
}
} // namespace

void ConstructionSite::Reflect(Fields<ConstructionSite>& f) {
    f.Field("settings", &ConstructionSite::settings)
        .Field("fxBuild", &ConstructionSite::fxBuild)
        .Field("_uICost", &ConstructionSite::_uICost)
        .Field("_amounts", &ConstructionSite::_amounts)
        .Operation("AddResources", &ConstructionSite::AddResources);
}

UICost* ConstructionSite::uICost() const {
    return _uICost.Get();
}

void ConstructionSite::Awake() {
    AConstruction::Awake();
    // The site is listed before Init or Load gives it a type; Serialize writes an empty type name
    // in that state.
    if (DataManager* dm = DATAMANAGER.Get()) dm->constructionSites.emplace_back(this);
}

void ConstructionSite::Init(ConstructionSettings* s) {
    settings = s;
    // Cleared first, so a repeated Init starts the price afresh instead of appending to it. A null
    // type leaves the list empty.
    _amounts.clear();
    if (s)
        for (const Construction::Cost& c : s->costs)
            _amounts.push_back(c.amount);
    if (UICost* ui = _uICost.Get()) ui->Setup(s ? s->costs : std::vector<Construction::Cost>{}, _amounts);
}

void ConstructionSite::Load(ConstructionSettings* s, const Serializer& data) {
    settings = s;
    // Taken as stored, even if the price list now has another length; AddResources then works on
    // the lines both lists have.
    _amounts = data.costs;
    if (UICost* ui = _uICost.Get()) ui->Setup(s ? s->costs : std::vector<Construction::Cost>{}, _amounts);
}

void ConstructionSite::AddResources() {
    ConstructionSettings* s = settings.Get();
    if (!s) {
        Log::Error(object().Path() + "/ConstructionSite: no building type; nothing to deliver");
        return;
    }
    const std::size_t n = std::min(s->costs.size(), _amounts.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Construction::Cost& line = s->costs[i];
        RESSettings* res = line.resource.Get();
        const std::int32_t remaining = _amounts[i];
        // A line without a resource counts as having no stock, so its remaining need is not
        // reduced.
        const std::int32_t have = res ? res->GetAmount() : 0;
        // Wider than int: a remaining amount far below zero must not wrap.
        const long long diff = static_cast<long long>(remaining) - static_cast<long long>(have);
        // With 10 needed and 4 in stock, left is 6 and 4 are removed. With 10 needed and 25 in
        // stock, diff is -15, left becomes 0 and 10 are removed.
        const std::int32_t left = diff < 0 ? 0 : static_cast<std::int32_t>(diff);
        // The stock gives min(remaining, have) units. A stored remaining
        // amount below zero gives nothing: it must not pay into the stock.
        if (res) RESManager::Remove(res->name(), std::max(0, remaining - left));
        if (UICost* ui = _uICost.Get()) ui->UpdateResource(static_cast<int>(i), line, left);
        _amounts[i] = left;
    }
    // Kept as the last step, since Build destroys this site.
    if (CheckFinalResources()) Build();
}

bool ConstructionSite::CheckFinalResources() const {
    // True for an empty list too, so a type without costs is built on the first AddResources.
    return std::all_of(_amounts.begin(), _amounts.end(), [](std::int32_t a) { return a <= 0; });
}

Construction* ConstructionSite::Build() {
    ConstructionSettings* s = settings.Get();
    // Checked before anything is changed: on failure the site stays listed, and with its type set
    // the next AddResources tries again.
    if (!s || !s->prefab) {
        Log::Error(object().Path() + "/ConstructionSite: no finished building to build (" +
                   (s ? s->name() + " has no prefab" : std::string("no building type")) + ")");
        return nullptr;
    }
    SceneObject* parent = transform().parent() ? &transform().parent()->object() : nullptr;
    Construction* building = th::Instantiate(*s->prefab, transform().position(), transform().rotation(), parent);
    if (!building) return nullptr;
    // Construction::Serialize saves the object name as the building type, so the copy must carry
    // the type's name.
    building->object().SetName(s->name());
    building->guid = NewGuid();
    building->transform().SetLocalScale(glm::vec3(0));
    Tween::Scale(building->transform(), 1.0f, 0.5f).SetEase(Ease::OutBack);
    if (QLMANAGER)
        if (SoundManager* sound = QLMANAGER->soundManager()) sound->PlayEffect("Build");

    // The effect outlives the site: it becomes a root where it stands.
    if (ParticleSystem* fx = fxBuild.Get()) {
        fx->transform().SetParent(nullptr, true);
        fx->Play();
        // Nothing else owns it now: the Builder, which outlives every site,
        // clears it away once its particles are gone.
        if (Builder* b = Builder::Instance()) {
            // Covers a particle emitted at the very end with the longest lifetime, plus half a
            // second. Duration 2, lifetime 1.5 and randomness 0.2 give 2 + 1.8 + 0.5 = 4.3
            // seconds.
            const float life = fx->duration + fx->startLifetime * (1.0f + fx->lifetimeRandomness) + 0.5f;
            Ref<SceneObject> fxObject(&fx->object());
            b->InvokeCallback(life, [fxObject] {
                if (SceneObject* o = fxObject.Get()) Destroy(o);
            });
        }
    }
    // Both lists change together, so the building takes over the site's place in the data and the
    // two are not listed side by side.
    if (DataManager* dm = DATAMANAGER.Get()) {
        Unlist(dm->constructionSites, this);
        dm->constructions.emplace_back(building);
    }
    // Last, because the steps above use the site's transform and effect. The building hangs under
    // the site's parent, not under the site, and so is not destroyed with it.
    scene().Destroy(&object());
    return building;
}

ConstructionSite::Serializer ConstructionSite::Serialize() const {
    const ConstructionSettings* s = settings.Get();
    return Serializer{object().name(), s ? s->name() : std::string(), JSONVector3::FromV3(transform().position()),
                      JSONVector3::FromV3(transform().eulerAngles()), _amounts};
}

TH_REGISTER_TYPE(ConstructionSite, AConstruction)

} // namespace th
