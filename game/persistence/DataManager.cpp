#include "game/persistence/DataManager.h"

#include <limits>

#include "game/persistence/JSONVector3.h"

namespace th {

void DataManager::Reflect(Fields<DataManager>&) {}

void DataManager::Awake() {
    ADataManager::Awake();
    SetDataManager(this);
}

int DataManager::GetLevel() const {
    return GetInt(LEVEL, DEFAULT_LEVEL);
}

int DataManager::NextLevel() {
    // The top of int is the last level, not a wrap to the bottom.
    const int current = GetLevel();
    const int level = current == std::numeric_limits<int>::max() ? current : current + 1;
    SetInt(LEVEL, level);
    return level;
}

int DataManager::PrevLevel() {
    const int current = GetLevel();
    const int level = current <= DEFAULT_LEVEL ? DEFAULT_LEVEL : current - 1;
    SetInt(LEVEL, level);
    return level;
}

std::string DataManager::GetPseudo() const {
    return GetString(PSEUDO, "Player");
}
void DataManager::SetPseudo(std::string_view pseudo) {
    SetString(PSEUDO, pseudo);
}

int DataManager::GetNumCharacter() const {
    return GetInt(NUMCHARACTER, -1);
}
void DataManager::SetNumCharacter(int num) {
    SetInt(NUMCHARACTER, num);
}

void DataManager::UnlockNumCharacter(int num) {
    SetInt(std::string(NUMCHARACTER) + std::to_string(num), 1);
}

bool DataManager::IsUnlockNumCharacter(int num) {
    UnlockNumCharacter(0);
    return GetInt(std::string(NUMCHARACTER) + std::to_string(num), 0) == 1;
}

void DataManager::SavePosPlayer(const glm::vec3& pos) {
    SetObject(POSCHARACTER, JSONVector3::FromV3(pos));
}

std::optional<glm::vec3> DataManager::GetPosPlayer() const {
    if (!HasKey(POSCHARACTER)) return DEFAULT_POSCHARACTERL;
    const auto v = GetObject<JSONVector3>(POSCHARACTER, "{}");
    if (!v) return std::nullopt;
    return v->ToV3();
}

TH_REGISTER_TYPE(DataManager, ADataManager)

} // namespace th
