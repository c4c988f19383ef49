/*
 * Holds the player's stock at run time by joining the catalogue's shared RESSettings assets with
 * the stored list of counts. Setup fills a name map and an ordered vector from the catalogue and
 * gives each definition its count; Save walks the same vector to write the counts back. The static
 * operations find the instance and hand over to the underscore members, which look names up in
 * that map and so depend on Setup having run. Count changes here go through RESSettings::Set,
 * which is what tells the listeners.
 */
#include "game/resources/RESManager.h"

#include <optional>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "game/persistence/DataManager.h"

namespace th {

void RESManager::Reflect(Fields<RESManager>& f) {
    f.Field("Resources", &RESManager::Resources).Operation("Save", &RESManager::Save);
}

void RESManager::AwakeInstance() {
    Setup();
}

// `stored` stays empty when there is no DataManager, which is a different case from a list that
// was read and has no records: the first keeps counts already held in this process, the second
// resets them to 0.
void RESManager::Setup() {
    std::optional<std::vector<RES::Data>> stored;
    if (DataManager* data = DATAMANAGER.Get())
        stored = data->GetArray<RES::Data>(RESOURCES, "[]");
    else
        Log::Error("RESManager: no DataManager registered; the stock is not restored");
    // An unreadable stored list (logged and kept aside by the read) applies
    // nothing: a definition that already had a count in this process keeps it.
    std::vector<RES::Data> list = stored.value_or(std::vector<RES::Data>{});
    _resources.clear();
    _order.clear();
    for (const Ref<RESSettings>& ref : Resources) {
        RESSettings* s = ref.Get();
        if (!s) continue;
        // emplace leaves the first entry in place and reports false for a repeated name. Skipping
        // here, before the push to _order, keeps the map and the vector holding the same
        // definitions, so Save writes one record per name.
        if (!_resources.emplace(s->name(), s).second) {
            Log::Error("RESManager: the catalogue holds " + s->name() + " twice; the second is left out");
            continue;
        }
        _order.push_back(s);
        const bool keep = !stored && s->initialised();
        // The count has to be read before Init, which sets it to 0. With 7 held and no stored
        // list, Init clears it and Set(7) puts it back; with a readable list lacking this name it
        // ends at 0.
        const int held = s->initialised() ? s->GetAmount() : 0;
        // Init also replaces the change event, so listeners added before Setup are lost and the
        // Set calls below reach nobody.
        s->Init();
        if (keep) {
            s->Set(held);
            continue;
        }
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->name == s->name()) {
                s->Set(it->amount);
                // Erasing invalidates `it`, so the loop must end here. The first record of a name
                // wins; a second one stays in `list` and is ignored.
                list.erase(it);
                break;
            }
        }
    }
    // Records left in `list` name resources the catalogue no longer has:
    // they are dropped, and the next save leaves them out.
}

void RESManager::Save() {
    DataManager* data = DATAMANAGER.Get();
    if (!data) {
        Log::Error("RESManager: no DataManager registered; the stock is not saved");
        return;
    }
    std::vector<RES::Data> list;
    // Walks _order because the unordered map has no dependable order. A negative count is not
    // zero, so it is stored too.
    for (RESSettings* s : _order) {
        if (s->GetAmount() != 0) list.push_back(RES::Data{s->name(), s->GetAmount()});
    }
    data->SetArray(RESOURCES, list);
}

void RESManager::OnApplicationPause(bool paused) {
    // Coming back from a pause writes nothing.
    if (paused) Save();
}

// Saves without marking the manager as quitting.
void RESManager::OnApplicationQuit() {
    Save();
}

void RESManager::NoResource(const std::string& res) {
    Log::Error("Error: " + res + " no resource with this name exist.");
}

void RESManager::Add(const std::string& res, int amount) {
    // Without an instance the caller gets the same log message as for an unknown name, and the
    // amount is lost.
    if (RESManager* m = Instance())
        m->_Add(res, amount);
    else
        NoResource(res);
}

void RESManager::Remove(const std::string& res, int amount) {
    // There is no floor: with 2 held, removing 5 leaves -3. Callers that must not overdraw use
    // TryRemove.
    Add(res, -amount);
}

bool RESManager::TryRemove(const std::string& res, int amount) {
    if (RESManager* m = Instance()) return m->_TryRemove(res, amount);
    NoResource(res);
    return false;
}

RESSettings* RESManager::GetSetting(const std::string& resource) {
    RESManager* m = Instance();
    return m ? m->_GetSetting(resource) : nullptr;
}

std::vector<RESSettings*> RESManager::GetSettings() {
    RESManager* m = Instance();
    return m ? m->_GetSettings() : std::vector<RESSettings*>{};
}

bool RESManager::IsUnlock(const std::string& nameRessource) const {
    RESSettings* s = _GetSetting(nameRessource);
    // Only 0 counts as locked, so a negative count reads as unlocked; an unknown name gives false.
    return s && s->GetAmount() != 0;
}

// Token i belongs to _order[i]. RemoveListener pairs them up by index again, so the list must come
// back whole and in the same order.
std::vector<ListenerToken> RESManager::AddListener(const std::function<void(int, int)>& action) {
    std::vector<ListenerToken> tokens;
    if (RESManager* m = Instance())
        for (RESSettings* s : m->_order)
            tokens.push_back(s->onUpdate().AddListener(action));
    return tokens;
}

void RESManager::RemoveListener(const std::vector<ListenerToken>& tokens) {
    RESManager* m = Instance();
    if (!m) return;
    for (std::size_t i = 0; i < tokens.size() && i < m->_order.size(); ++i)
        m->_order[i]->onUpdate().RemoveListener(tokens[i]);
}

RES* RESManager::Instantiate(const std::string& res, SceneObject* parent) {
    // Without a parent the pickup lands at the world origin with the identity rotation (glm takes
    // w first).
    const glm::vec3 p = parent ? parent->transform().position() : glm::vec3(0);
    const glm::quat r = parent ? parent->transform().rotation() : glm::quat(1, 0, 0, 0);
    return Instantiate(res, p, r, parent);
}

RES* RESManager::Instantiate(const std::string& res, const glm::vec3& position, const glm::quat& rotation,
                             SceneObject* parent) {
    if (RESManager* m = Instance()) return m->_Instantiate(res, position, rotation, parent);
    NoResource(res);
    return nullptr;
}

void RESManager::_Add(const std::string& res, int amount) {
    auto it = _resources.find(res);
    if (it == _resources.end()) return NoResource(res);
    // At 2147483647, adding 1 wraps to -2147483648. Negative amounts work through the same wrap: 5
    // plus -3 gives 2.
    RESSettings* s = it->second;
    // 32-bit arithmetic without bounds, wrapping rather than undefined.
    s->Set(static_cast<int>(static_cast<unsigned>(s->GetAmount()) + static_cast<unsigned>(amount)));
}

bool RESManager::_TryRemove(const std::string& res, int amount) {
    auto it = _resources.find(res);
    if (it == _resources.end()) {
        NoResource(res);
        return false;
    }
    RESSettings* s = it->second;
    // With 5 held, removing 5 leaves 0, while removing 6 returns false before Set, so neither the
    // count nor the listeners notice.
    if (s->GetAmount() < amount) return false;
    s->Set(static_cast<int>(static_cast<unsigned>(s->GetAmount()) - static_cast<unsigned>(amount)));
    return true;
}

RES* RESManager::_Instantiate(const std::string& res, const glm::vec3& position, const glm::quat& rotation,
                              SceneObject* parent) {
    auto it = _resources.find(res);
    if (it == _resources.end()) {
        NoResource(res);
        return nullptr;
    }
    RES* prefab = it->second->prefab.Get();
    if (!prefab) {
        Log::Error("RESManager: " + res + " has no pickup template");
        return nullptr;
    }
    // The th:: is needed: inside the class the plain name finds the static members called
    // Instantiate, which hide the engine's function.
    RES* copy = th::Instantiate(*prefab, position, rotation, parent);
    if (copy) copy->object().SetName(res);
    return copy;
}

RESSettings* RESManager::_GetSetting(const std::string& resource) const {
    auto it = _resources.find(resource);
    return it == _resources.end() ? nullptr : it->second;
}

std::vector<RESSettings*> RESManager::_GetSettings() const {
    return _order;
}

TH_REGISTER_TYPE(RESManager, QLBehaviour)

} // namespace th
