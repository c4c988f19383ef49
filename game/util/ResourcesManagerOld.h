#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "game/util/Map.h"
#include "game/util/ResourcesManager.h"

namespace th {

// The map loader: registers in RESOURCESMANAGER and picks the map template
// of the current level from the series Maps/Map0 .. Map(numberMaps - 1).
class ResourcesManagerOld : public ResourcesManager {
public:
    static constexpr std::string_view PATH_MAP = "Maps/";

    // The lowest map a random choice may give.
    int ignoreFirstMapRandom = 0;
    // How many map templates there are.
    int numberMaps = 0;

    // The map of the current level: level L plays map L - 1 while there is
    // one, later levels a random map from ignoreFirstMapRandom on. Chosen
    // once and kept. nullptr when there are no maps.
    Map* GetMap();
    // Map `num` (modulo the number of maps), loaded on first use. The
    // template itself: nothing is placed in the scene.
    Map* _GetMap(int num);
    // How many files `exp` ('*' standing for 0, 1, 2, ...) exist in a row
    // under the asset folder `path`, subfolders included.
    static int GetCount(std::string_view path, std::string_view exp);

    Map* mapLast() const { return _mapLast.Get(); }

    static void Reflect(Fields<ResourcesManagerOld>& f);

protected:
    void Awake() override;

private:
    Ref<Map> _mapLast;
    std::vector<Ref<Map>> _maps;
};

} // namespace th
