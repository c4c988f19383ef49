/*
 * Maps game state onto stored keys: single values go straight through the base's typed getters and
 * setters, while the world travels as two JSON arrays of serialized records. Loading hands each
 * record to Builder::Load and sets aside the ones it refuses; saving joins the live objects'
 * records with those set aside and replaces the whole array. The kept lists therefore link a load
 * to every later save, and dropping them would erase those records from the store.
 */
#include "game/persistence/DataManager.h"

#include <limits>

#include "engine/core/Log.h"

#include "game/building/Builder.h"
#include "game/persistence/JSONVector3.h"

namespace th {

void DataManager::Reflect(Fields<DataManager>& f) {
    f.Field("constructions", &DataManager::constructions).Field("constructionSites", &DataManager::constructionSites);
}

// The slot simply takes the latest caller, so a second DataManager would replace the first in
// DATAMANAGER.
void DataManager::Awake() {
    ADataManager::Awake();
    SetDataManager(this);
}

void DataManager::Start() {
    ADataManager::Start();
    // Every creation step has run, so the Builder and its catalogue exist.
    LoadConstructions();
    LoadConstructionsSites();
}

void DataManager::OnApplicationPause(bool paused) {
    ADataManager::OnApplicationPause(paused);
    // Only entering pause saves; the call on resuming ends here.
    if (!paused) return;
    SaveConstructions();
    SaveConstructionSites();
}

void DataManager::OnApplicationQuit() {
    ADataManager::OnApplicationQuit(); // the quitting flag first
    SaveConstructions();
    SaveConstructionSites();
}

void DataManager::SaveConstructions() {
    std::vector<Construction::Serializer> records;
    records.reserve(constructions.size() + _keptConstructions.size());
    // Null references are skipped, so their objects drop out of the save. Kept records go last: if
    // B of A, B, C was refused and the others are live in that order, A, C, B is stored.
    for (const Ref<Construction>& c : constructions)
        if (const Construction* p = c.Get()) records.push_back(p->Serialize());
    records.insert(records.end(), _keptConstructions.begin(), _keptConstructions.end());
    SetArray(CONSTRUCTIONS, records);
}

void DataManager::SaveConstructionSites() {
    std::vector<ConstructionSite::Serializer> records;
    records.reserve(constructionSites.size() + _keptConstructionSites.size());
    for (const Ref<ConstructionSite>& s : constructionSites)
        if (const ConstructionSite* p = s.Get()) records.push_back(p->Serialize());
    records.insert(records.end(), _keptConstructionSites.begin(), _keptConstructionSites.end());
    SetArray(CONSTRUCTION_SITES, records);
}

void DataManager::LoadConstructions() {
    // Without this, a repeated load would add the refused records twice and the next save would
    // duplicate them.
    _keptConstructions.clear();
    const auto records = GetArray<Construction::Serializer>(CONSTRUCTIONS, "[]");
    if (!records) return;
    if (!Builder::Instance() && !records->empty()) {
        Log::Error("DataManager: no Builder in the scene; " + std::to_string(records->size()) +
                   " saved buildings kept in the save but not built");
        _keptConstructions = *records;
        return;
    }
    for (const Construction::Serializer& r : *records)
        if (!Builder::Load(r)) _keptConstructions.push_back(r);
}

void DataManager::LoadConstructionsSites() {
    _keptConstructionSites.clear();
    const auto records = GetArray<ConstructionSite::Serializer>(CONSTRUCTION_SITES, "[]");
    if (!records) return;
    // An empty array needs no Builder, so it passes without an error and the loop below does
    // nothing.
    if (!Builder::Instance() && !records->empty()) {
        Log::Error("DataManager: no Builder in the scene; " + std::to_string(records->size()) +
                   " saved sites kept in the save but not built");
        _keptConstructionSites = *records;
        return;
    }
    for (const ConstructionSite::Serializer& r : *records)
        if (!Builder::Load(r)) _keptConstructionSites.push_back(r);
}

int DataManager::GetLevel() const {
    return GetInt(LEVEL, DEFAULT_LEVEL);
}

// With nothing stored, GetLevel gives 1, so the first call stores and returns 2.
int DataManager::NextLevel() {
    // The top of int is the last level, not a wrap to the bottom.
    const int current = GetLevel();
    const int level = current == std::numeric_limits<int>::max() ? current : current + 1;
    SetInt(LEVEL, level);
    return level;
}

int DataManager::PrevLevel() {
    const int current = GetLevel();
    // 3 becomes 2 and 1 stays 1; a stored 0 or negative level is raised to 1.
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

// Each character has its own mark: 3 uses the key NUMCHARACTER3, to which GetKey adds prefix and
// version.
void DataManager::UnlockNumCharacter(int num) {
    SetInt(std::string(NUMCHARACTER) + std::to_string(num), 1);
}

bool DataManager::IsUnlockNumCharacter(int num) {
    UnlockNumCharacter(0);
    return GetInt(std::string(NUMCHARACTER) + std::to_string(num), 0) == 1;
}

// A position with a NaN or infinite component is refused by WriteJson, leaving the previous one
// stored.
void DataManager::SavePosPlayer(const glm::vec3& pos) {
    SetObject(POSCHARACTER, JSONVector3::FromV3(pos));
}

std::optional<glm::vec3> DataManager::GetPosPlayer() const {
    // Absence is settled first, so a nullopt from GetObject can only mean an unreadable position.
    if (!HasKey(POSCHARACTER)) return DEFAULT_POSCHARACTERL;
    const auto v = GetObject<JSONVector3>(POSCHARACTER, "{}");
    if (!v) return std::nullopt;
    return v->ToV3();
}

TH_REGISTER_TYPE(DataManager, ADataManager)

} // namespace th
