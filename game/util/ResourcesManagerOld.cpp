/*
 * Picks the map template for the current level and keeps what it loads. Awake sizes the slot list,
 * so it has to run before a map is chosen. GetMap turns the level into an index and _GetMap fills
 * that slot on first use. GetCount uses none of this state and looks at the files themselves.
 */
#include "game/util/ResourcesManagerOld.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/persistence/DataManager.h"

namespace th {

void ResourcesManagerOld::Reflect(Fields<ResourcesManagerOld>& f) {
    f.Field("ignoreFirstMapRandom", &ResourcesManagerOld::ignoreFirstMapRandom)
        .Field("numberMaps", &ResourcesManagerOld::numberMaps)
        .Field("mapLast", &ResourcesManagerOld::_mapLast);
}

void ResourcesManagerOld::Awake() {
    ResourcesManager::Awake();
    // A negative count gives an empty list; changing numberMaps later does not resize it.
    _maps.assign(static_cast<std::size_t>(std::max(numberMaps, 0)), {});
    SetResourcesManager(this);
}

Map* ResourcesManagerOld::GetMap() {
    if (_mapLast) return _mapLast.Get();
    const int count = static_cast<int>(_maps.size());
    if (count == 0) {
        Log::Error("ResourcesManagerOld: no map to choose from (numberMaps is " + std::to_string(numberMaps) + ")");
        return nullptr;
    }
    // Before the first level (no saved data yet, or a bad value) the first map plays.
    int n = DATAMANAGER ? DATAMANAGER->GetLevel() - 1 : 0;
    if (n < 0) n = 0;
    // With three maps, level 2 gives index 1, while level 4 gives 3 and takes the random choice.
    if (n >= count) n = Random::Global().Range(ignoreFirstMapRandom, count);
    // A failed load leaves _mapLast empty, so the next call chooses again.
    _mapLast = _GetMap(n);
    return _mapLast.Get();
}

Map* ResourcesManagerOld::_GetMap(int num) {
    const int count = static_cast<int>(_maps.size());
    if (count == 0) return nullptr;
    // Folds negative numbers back into range: with five maps, -1 becomes 4 and 7 becomes 2.
    const int i = ((num % count) + count) % count;
    Ref<Map>& slot = _maps[static_cast<std::size_t>(i)];
    if (!slot) {
        slot = Load<Map>(std::string(PATH_MAP) + "Map" + std::to_string(i));
        if (!slot)
            Log::Error("ResourcesManagerOld: no map template " + std::string(PATH_MAP) + "Map" + std::to_string(i));
    }
    return slot.Get();
}

int ResourcesManagerOld::GetCount(std::string_view path, std::string_view exp) {
    namespace fs = std::filesystem;
    const std::size_t star = exp.find('*');
    if (star == std::string_view::npos) return 0;
    const std::string before(exp.substr(0, star)), after(exp.substr(star + 1));
    std::set<std::string> names;
    std::error_code ec;
    const fs::path folder = fs::path(Assets::Root()) / std::string(path);
    // A missing folder sets `ec` instead of throwing, which leaves the set empty and the count 0.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) names.insert(it->path().filename().string());
    }
    int n = 0;
    // Stops at the first gap: files 0, 1 and 3 give 2.
    while (names.count(before + std::to_string(n) + after))
        ++n;
    return n;
}

TH_REGISTER_TYPE(ResourcesManagerOld, ResourcesManager)

} // namespace th
