#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/ParticleSystem.h"
#include "game/building/AConstruction.h"
#include "game/building/ConstructionSettings.h"
#include "game/persistence/JSONVector3.h"

namespace th {

class UICost;

// A building under construction: its type, what each price line still
// needs, and the cost panel over it. Joins DATAMANAGER's constructionSites
// at its creation; once everything is delivered it is replaced by the
// finished building.
class ConstructionSite : public AConstruction {
public:
    // The saved form of one site (member order is the stored JSON's).
    struct Serializer {
        std::string site; // the site template's name
        std::string name; // the building type's name
        JSONVector3 position;
        JSONVector3 rotation;            // Euler degrees
        std::vector<std::int32_t> costs; // what is still to be delivered, per price line
        static void Reflect(Fields<Serializer>& f) {
            f.Field("site", &Serializer::site)
                .Field("name", &Serializer::name)
                .Field("position", &Serializer::position)
                .Field("rotation", &Serializer::rotation)
                .Field("costs", &Serializer::costs);
        }
    };

    // The building type; set by Init or Load.
    Ref<ConstructionSettings> settings;
    // Played where the site stood when it completes; outlives the site.
    Ref<ParticleSystem> fxBuild;

    // A new site: nothing delivered yet.
    void Init(ConstructionSettings* settings);
    // A site re-created from its record: takes the stored remaining amounts.
    void Load(ConstructionSettings* settings, const Serializer& data);
    // Takes from the stock, at once, what each line still needs and the
    // stock holds; builds when nothing is needed any more.
    void AddResources();
    // Every line paid (0 or less still needed).
    bool CheckFinalResources() const;
    // Replaces the site by the finished building (a fresh GUID, grown in);
    // returns it, or nullptr when the type has no finished template.
    Construction* Build();
    Serializer Serialize() const;

    const std::vector<std::int32_t>& amounts() const { return _amounts; }
    UICost* uICost() const;

    static void Reflect(Fields<ConstructionSite>& f);

protected:
    void Awake() override;

private:
    Ref<UICost> _uICost;
    std::vector<std::int32_t> _amounts;
};

} // namespace th
