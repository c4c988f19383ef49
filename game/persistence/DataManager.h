#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "game/persistence/ADataManager.h"

namespace th {

// The game's saved data: level, player name, characters and the player's
// position. Registers itself in DATAMANAGER at its creation.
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

    static void Reflect(Fields<DataManager>& f);

protected:
    void Awake() override;
};

} // namespace th
