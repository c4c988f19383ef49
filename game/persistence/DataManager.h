#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "game/building/Construction.h"
#include "game/building/ConstructionSite.h"
#include "game/persistence/ADataManager.h"

namespace th {

// The game's saved data: level, player name, characters, the player's
// position and the built world. Registers itself in DATAMANAGER at its
// creation. The world (finished buildings, then construction sites) is
// re-created from the store when it starts and written back on pause and
// at quit.
class DataManager : public ADataManager {
public:
    static constexpr std::string_view PSEUDO = "PSEUDO";
    static constexpr std::string_view LEVEL = "LEVEL";
    static constexpr std::string_view NUMCHARACTER = "NUMCHARACTER";
    static constexpr std::string_view POSCHARACTER = "POSCHARACTER";
    static constexpr int DEFAULT_LEVEL = 1;
    static inline const glm::vec3 DEFAULT_POSCHARACTERL = glm::vec3(0.0f) + 2.1f * glm::vec3(0, 1, 0);
    static constexpr std::string_view CONSTRUCTIONS = "CONSTRUCTIONS";
    static constexpr std::string_view CONSTRUCTION_SITES = "CONSTRUCTION_SITES";

    DataManager() : ADataManager("", 1) {}

    // The finished buildings and the construction sites now in the world, in
    // the order they were added. Non-owning: the scene owns the objects.
    std::vector<Ref<Construction>> constructions;
    std::vector<Ref<ConstructionSite>> constructionSites;

    int GetLevel() const;
    int NextLevel();
    // Never below DEFAULT_LEVEL.
    int PrevLevel();

    std::string GetPseudo() const;
    void SetPseudo(std::string_view pseudo);
    int GetNumCharacter() const;
    void SetNumCharacter(int num);
    void UnlockNumCharacter(int num);
    // Character 0 is always unlocked: asking stores its mark first.
    bool IsUnlockNumCharacter(int num);

    void SavePosPlayer(const glm::vec3& pos);
    // DEFAULT_POSCHARACTERL when nothing is stored; nullopt when the stored
    // position is unreadable (reported by the read).
    [[nodiscard]] std::optional<glm::vec3> GetPosPlayer() const;

    // Write the lists under CONSTRUCTIONS / CONSTRUCTION_SITES, replacing
    // what was there; records that could not be re-created at the last load
    // (their type or site template is gone) are written back after them.
    void SaveConstructions();
    void SaveConstructionSites();
    // Re-create the stored world through Builder::Load, in stored order. An
    // unreadable array builds nothing (the store keeps its text aside).
    void LoadConstructions();
    void LoadConstructionsSites();

    // Saved records kept from the last load because nothing could be built
    // from them; they go back into the store with every save.
    const std::vector<Construction::Serializer>& keptConstructions() const { return _keptConstructions; }
    const std::vector<ConstructionSite::Serializer>& keptConstructionSites() const { return _keptConstructionSites; }

    static void Reflect(Fields<DataManager>& f);

protected:
    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    std::vector<Construction::Serializer> _keptConstructions;
    std::vector<ConstructionSite::Serializer> _keptConstructionSites;
};

} // namespace th
