#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Event.h"
#include "game/core/Singleton.h"
#include "game/resources/RES.h"
#include "game/resources/RESSettings.h"

namespace th {

// The catalogue of resources and the player's stock. The counts are
// restored from the store at the manager's creation and written back when
// the application pauses or quits (never on each change). Static operations
// act on the one instance.
class RESManager : public Singleton<RESManager> {
public:
    // The catalogue, in the order the inventory and the stored list use.
    std::vector<Ref<RESSettings>> Resources;

    // Adds `amount` (any sign) to the count of `res`.
    static void Add(const std::string& res, int amount);
    // Add(res, -amount); the count may go below zero.
    static void Remove(const std::string& res, int amount);
    // Removes `amount` only when at least that much is held.
    static bool TryRemove(const std::string& res, int amount);
    // nullptr when the catalogue has no such resource.
    static RESSettings* GetSetting(const std::string& resource);
    // Every definition, in catalogue order.
    static std::vector<RESSettings*> GetSettings();
    // Whether the count is not zero (a count of 0 is "locked").
    bool IsUnlock(const std::string& nameRessource) const;

    // Listeners of every resource's change, added and removed by reference.
    template <class C> static void AddListener(C* target, void (C::*action)(int, int)) {
        if (RESManager* m = Instance())
            for (RESSettings* s : m->_order)
                s->onUpdate().AddListener(target, action);
    }
    template <class C> static void RemoveListener(C* target, void (C::*action)(int, int)) {
        if (RESManager* m = Instance())
            for (RESSettings* s : m->_order)
                s->onUpdate().RemoveListener(target, action);
    }
    template <class C> static void AddListener(const std::string& resource, C* target, void (C::*action)(int, int)) {
        if (RESSettings* s = GetSetting(resource)) s->onUpdate().AddListener(target, action);
    }
    // Lambda listeners: one token per resource, in catalogue order; give the
    // same list back to remove them.
    static std::vector<ListenerToken> AddListener(const std::function<void(int, int)>& action);
    static void RemoveListener(const std::vector<ListenerToken>& tokens);

    // A pickup of `res` at the parent's position and rotation, under it.
    static RES* Instantiate(const std::string& res, SceneObject* parent);
    // A copy of the resource's pickup named after the resource; nullptr
    // (logged) when the catalogue has no such resource.
    static RES* Instantiate(const std::string& res, const glm::vec3& position, const glm::quat& rotation,
                            SceneObject* parent);

    // The catalogue keyed by name.
    const std::unordered_map<std::string, RESSettings*>& resouces() const { return _resources; }

    // Writes the stock under RESOURCES: catalogue order, zero counts left out.
    void Save();

    static void Reflect(Fields<RESManager>& f);

protected:
    void AwakeInstance() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    static constexpr std::string_view RESOURCES = "RESOURCES";

    void Setup();
    void _Add(const std::string& res, int amount);
    bool _TryRemove(const std::string& res, int amount);
    RES* _Instantiate(const std::string& res, const glm::vec3& position, const glm::quat& rotation,
                      SceneObject* parent);
    RESSettings* _GetSetting(const std::string& resource) const;
    std::vector<RESSettings*> _GetSettings() const;
    static void NoResource(const std::string& res);

    std::unordered_map<std::string, RESSettings*> _resources;
    std::vector<RESSettings*> _order; // _resources in insertion order
};

} // namespace th
