// Stored records: the text of a stored value read back through the data
// managers, against the in-memory store (the store is never opened on disk).
#include <cstring>

#include "engine/core/Color.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/storage/Prefs.h"
#include "fuzz/FuzzTargets.h"
#include "game/persistence/DataManager.h"
#include "game/persistence/JSONVector3.h"
#include "game/persistence/JsonUtilityArray.h"

namespace th::fuzz {

namespace {

// A record with a field of every kind the reader decodes.
struct FuzzRecordFields {
    int i = 0;
    float f = 0;
    bool b = false;
    std::string s;
    glm::vec3 v{0};
    glm::quat q{1, 0, 0, 0};
    Color c;
    std::vector<JSONVector3> list;
    std::vector<std::vector<int>> nested;

    static void Reflect(Fields<FuzzRecordFields>& fields) {
        fields.Field("i", &FuzzRecordFields::i)
            .Field("f", &FuzzRecordFields::f)
            .Field("b", &FuzzRecordFields::b)
            .Field("s", &FuzzRecordFields::s)
            .Field("v", &FuzzRecordFields::v)
            .Field("q", &FuzzRecordFields::q)
            .Field("c", &FuzzRecordFields::c)
            .Field("list", &FuzzRecordFields::list)
            .Field("nested", &FuzzRecordFields::nested);
    }
};

// ---- the seam: the bytes become the stored text under `key`

void StoreBytes(const DataManager& data, std::string_view key, std::string_view bytes) {
    Prefs::SetString(data.GetKey(key), bytes);
}

// ----

bool RunRecord(std::string_view bytes) {
    LogCapture log; // quiet: the misfits are logged
    Prefs::DeleteAll();
    bool ok = false;
    {
        Scene scene;
        auto* data = scene.CreateObject("DataManager")->AddComponent<DataManager>();
        StoreBytes(*data, DataManager::POSCHARACTER, bytes);
        const bool position = data->GetPosPlayer().has_value();
        // The same text as the other records the managers read.
        StoreBytes(*data, "RECORD", bytes);
        const bool record = data->GetObject<FuzzRecordFields>("RECORD", "{}").has_value();
        const bool array = data->GetArray<JSONVector3>("RECORD", "[]").has_value();
        ok = position || record || array;
        (void)data->GetArray<std::string>("RECORD", "[]");
        (void)data->GetArray<FuzzRecordFields>("RECORD", "[]");
        (void)JsonUtilityArray<JSONVector3>::FromJson(bytes);
        // A stored text where a number belongs, and the other way round.
        (void)data->GetInt("RECORD", 1);
        (void)data->GetFloat("RECORD", 1);
        (void)data->GetBool("RECORD", true);
        int asInt = 0;
        float asFloat = 0;
        std::memcpy(&asInt, bytes.data(), std::min(bytes.size(), sizeof asInt));
        std::memcpy(&asFloat, bytes.data(), std::min(bytes.size(), sizeof asFloat));
        data->SetInt("NUMBER", asInt);
        (void)data->GetObject<JSONVector3>("NUMBER", "{}");
        data->SetFloat("NUMBER", asFloat);
        (void)data->GetString("NUMBER", "");
        (void)data->GetObject<JSONVector3>("NUMBER", "{}");
        (void)data->GetLevel();
        (void)Prefs::All();
    }
    Prefs::DeleteAll();
    // Clean: one of the readers took it (the others log why they did not).
    return ok;
}

} // namespace

int FuzzRecord(const std::uint8_t* data, std::size_t size) {
    RunRecord(Bytes(data, size));
    return 0;
}

bool RecordLoadsClean(std::string_view bytes) {
    return RunRecord(bytes);
}

} // namespace th::fuzz
