/*
 * Snaps buildings to the grid, finds building types and site templates by name, and re-creates
 * saved buildings and sites. The static functions forward to the one instance; without it they
 * return an empty list, null or the position unchanged. Both loads resolve their names before
 * creating anything, then instantiate under the Builder's own object at the saved position and
 * rotation. A building is listed with the DataManager here, while a site receives its type and
 * record through its own Load.
 */
#include "game/building/Builder.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/data/Assets.h"
#include "engine/scene/SceneObject.h"
#include "game/persistence/DataManager.h"

namespace th {

void Builder::Reflect(Fields<Builder>& f) {
    f.Field("_constructionsSites", &Builder::_constructionsSites)
        .Field("_constructionsSettings", &Builder::_constructionsSettings)
        .Field("grid", &Builder::grid);
}

const std::vector<Ref<ConstructionSettings>>& Builder::GetConstructionsSettings() {
    // Static because the function returns a reference, which must outlive the call.
    static const std::vector<Ref<ConstructionSettings>> none;
    Builder* b = Instance();
    return b ? b->_GetConstructionSettings() : none;
}

ConstructionSettings* Builder::GetConstructionSettings(const std::string& name) {
    Builder* b = Instance();
    return b ? b->_GetConstructionSettings(name) : nullptr;
}

glm::vec3 Builder::GetPositionInGrid(const glm::vec3& position) {
    Builder* b = Instance();
    return b ? b->_GetPositionInGrid(position) : position;
}

float Builder::RoundToNearestMultiple(float value, float factor) {
    const float q = value / factor;
    // std::round halves away from zero.
    const double r = std::round(static_cast<double>(q));
    // With factor 2, a value of 5 gives q = 2.5, rounds to 3 and returns 6; -5 returns -6.
    // `factor` must not be zero, since it divides.
    return static_cast<float>(r) * factor;
}

void Builder::Place(AConstruction* obj) {
    if (Builder* b = Instance(); b && obj) b->_Place(*obj);
}

Construction* Builder::Load(const Construction::Serializer& data) {
    Builder* b = Instance();
    return b ? b->_Load(data) : nullptr;
}

ConstructionSite* Builder::Load(const ConstructionSite::Serializer& data) {
    Builder* b = Instance();
    return b ? b->_Load(data) : nullptr;
}

ConstructionSettings* Builder::_GetConstructionSettings(const std::string& name) const {
    for (const Ref<ConstructionSettings>& s : _constructionsSettings)
        if (ConstructionSettings* p = s.Get(); p && p->name() == name) return p;
    return nullptr;
}

ConstructionSite* Builder::FindSiteTemplate(const std::string& name) const {
    for (const Ref<ConstructionSite>& s : _constructionsSites)
        if (ConstructionSite* p = s.Get(); p && p->object().name() == name) return p;
    return nullptr;
}

glm::vec3 Builder::_GetPositionInGrid(const glm::vec3& position) const {
    // Without a grid the cell is 1 on each axis, so positions snap to whole units.
    const glm::vec3 cell = grid ? grid->cellSize : glm::vec3(1);
    return {RoundToNearestMultiple(position.x, cell.x), RoundToNearestMultiple(position.y, cell.y),
            RoundToNearestMultiple(position.z, cell.z)};
}

Bounds Builder::GetBoundsOnGrid(const AConstruction& obj) const {
    // The object's position is snapped, not the area's old centre; only the extents carry over, so
    // the footprint keeps its size.
    return Bounds::FromCenterExtents(_GetPositionInGrid(obj.transform().position()), obj.area.extents());
}

void Builder::_Place(AConstruction& obj) const {
    // The area comes first because the object is then moved to its new centre, which keeps the two
    // in step.
    obj.area = GetBoundsOnGrid(obj);
    obj.transform().SetPosition(obj.area.center());
}

Construction* Builder::_Load(const Construction::Serializer& data) {
    ConstructionSettings* s = _GetConstructionSettings(data.name);
    if (!s || !s->prefab) {
        Log::Error("Builder: no building type named \"" + data.name + "\" in the catalogue; the saved building at (" +
                   std::to_string(data.position.x) + ", " + std::to_string(data.position.y) + ", " +
                   std::to_string(data.position.z) + ") is kept in the save but not built");
        return nullptr;
    }
    // The saved position is used as it stands, without snapping it again.
    Construction* c = th::Instantiate(*s->prefab, data.position.ToV3(), Math::Euler(data.rotation.ToV3()), &object());
    if (!c) return nullptr;
    c->object().SetName(data.name);
    // Without a DataManager the building is still created and returned, just not listed.
    if (DataManager* dm = DATAMANAGER.Get()) dm->constructions.emplace_back(c);
    return c;
}

ConstructionSite* Builder::_Load(const ConstructionSite::Serializer& data) {
    ConstructionSettings* s = _GetConstructionSettings(data.name);
    ConstructionSite* tpl = FindSiteTemplate(data.site);
    // Both names must resolve. When both are missing, the message reports only the building type.
    if (!s || !tpl) {
        Log::Error("Builder: " +
                   (!s ? "no building type named \"" + data.name + "\" in the catalogue"
                       : "no site template named \"" + data.site + "\"") +
                   "; the saved site at (" + std::to_string(data.position.x) + ", " + std::to_string(data.position.y) +
                   ", " + std::to_string(data.position.z) + ") is kept in the save but not built");
        return nullptr;
    }
    ConstructionSite* site = th::Instantiate(*tpl, data.position.ToV3(), Math::Euler(data.rotation.ToV3()), &object());
    if (!site) return nullptr;
    // Keeps the template's name, the one that FindSiteTemplate matched against the record's
    // `site`.
    site->object().SetName(tpl->object().name());
    site->Load(s, data);
    return site;
}

TH_REGISTER_TYPE(Builder, QLBehaviour)

} // namespace th
