#pragma once
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Geometry.h"
#include "engine/scene/Grid.h"
#include "game/building/Construction.h"
#include "game/building/ConstructionSettings.h"
#include "game/building/ConstructionSite.h"
#include "game/core/Singleton.h"

namespace th {

// The building subsystem's one scene-wide service: the catalogue of
// building types, the site templates saved sites come back from, the grid
// everything snaps to. Its object is the parent of every ghost, site and
// building. Static operations act on the one instance.
class Builder : public Singleton<Builder> {
public:
    // Only its cell size is read.
    Ref<Grid> grid;

    // The catalogue itself, in catalogue order (empty without a Builder).
    static const std::vector<Ref<ConstructionSettings>>& GetConstructionsSettings();
    // The first catalogue entry with this exact asset name; nullptr when none.
    static ConstructionSettings* GetConstructionSettings(const std::string& name);
    // Each axis snapped to a multiple of the grid's cell size, counted from
    // the world origin (the grid object's own placement plays no part).
    static glm::vec3 GetPositionInGrid(const glm::vec3& position);
    // The nearest multiple of `factor`; halves go away from zero.
    static float RoundToNearestMultiple(float value, float factor);
    // Snaps `obj` onto the grid and moves its area's centre there.
    static void Place(AConstruction* obj);
    // Re-creates a saved building under the Builder and lists it in
    // DATAMANAGER's constructions; nullptr (logged) when its type is not in
    // the catalogue.
    static Construction* Load(const Construction::Serializer& data);
    // Re-creates a saved site from the site template named in the record;
    // nullptr (logged) when the type or the template is unknown.
    static ConstructionSite* Load(const ConstructionSite::Serializer& data);

    // The first site template with this object name; nullptr when none.
    ConstructionSite* FindSiteTemplate(const std::string& name) const;

    static void Reflect(Fields<Builder>& f);

private:
    const std::vector<Ref<ConstructionSettings>>& _GetConstructionSettings() const { return _constructionsSettings; }
    ConstructionSettings* _GetConstructionSettings(const std::string& name) const;
    glm::vec3 _GetPositionInGrid(const glm::vec3& position) const;
    Bounds GetBoundsOnGrid(const AConstruction& obj) const;
    void _Place(AConstruction& obj) const;
    Construction* _Load(const Construction::Serializer& data);
    ConstructionSite* _Load(const ConstructionSite::Serializer& data);
    // Buildings and sites are saved by DataManager; nothing to do here.
    void Save() {}

    std::vector<Ref<ConstructionSite>> _constructionsSites;
    std::vector<Ref<ConstructionSettings>> _constructionsSettings;
};

} // namespace th
