/*
 * Tells the reflection which members of the test types are read and written and under which names,
 * then registers those types. The order of the Field calls is the key order the tests expect in
 * written JSON. DtProbe::Awake appends to two static lists, which tests compare to see when
 * objects woke and what was already set by then. The lists outlive a test, so FixtureAssets clears
 * them at its start.
 */
#include "DataTestTypes.h"

namespace th::datatest {

void DtSettings::Reflect(Fields<DtSettings>& f) {
    f.Field("value", &DtSettings::value)
        .Field("label", &DtSettings::label)
        .Field("other", &DtSettings::other)
        .Field("prefab", &DtSettings::prefab);
}

void DtOtherSettings::Reflect(Fields<DtOtherSettings>& f) {
    f.Field("weight", &DtOtherSettings::weight);
}

void DtProbe::Reflect(Fields<DtProbe>& f) {
    // Gives the text for each Mood value: Mood::Angry is written as "Angry", and either "Angry" or
    // 5 is accepted on reading.
    f.Enum<Mood>({{"Calm", Mood::Calm}, {"Angry", Mood::Angry}})
        .Field("flag", &DtProbe::flag)
        .Field("count", &DtProbe::count)
        .Field("small", &DtProbe::small)
        .Field("speed", &DtProbe::speed)
        .Field("precise", &DtProbe::precise)
        .Field("title", &DtProbe::title)
        .Field("v2", &DtProbe::v2)
        .Field("v3", &DtProbe::v3)
        .Field("v4", &DtProbe::v4)
        .Field("cell", &DtProbe::cell)
        .Field("turn", &DtProbe::turn)
        .Field("tint", &DtProbe::tint)
        .Field("mood", &DtProbe::mood)
        .Field("numbers", &DtProbe::numbers)
        .Field("switches", &DtProbe::switches)
        .Field("pair", &DtProbe::pair)
        .Field("cost", &DtProbe::cost)
        .Field("costs", &DtProbe::costs)
        .Field("target", &DtProbe::target)
        .Field("buddy", &DtProbe::buddy)
        .Field("targets", &DtProbe::targets)
        .Field("settings", &DtProbe::settings)
        .Field("prefab", &DtProbe::prefab);
}

std::vector<std::string>& DtProbe::AwakeLog() {
    static std::vector<std::string> log;
    return log;
}

std::vector<glm::vec3>& DtProbe::AwakePositions() {
    static std::vector<glm::vec3> log;
    return log;
}

void DtProbe::Awake() {
    // Both lists grow by one entry per call, so the same index in each describes the same Awake.
    AwakePositions().push_back(transform().position());
    AwakeLog().push_back(object().Path() + ":" + std::to_string(count) + ":" +
                         (target ? target->Path() : std::string("-")));
}

void DtBase::Reflect(Fields<DtBase>& f) {
    f.Field("baseValue", &DtBase::baseValue);
}
// Lists only its own members; baseValue comes from DtBase, named as the parent type at
// registration below.
void DtDerived::Reflect(Fields<DtDerived>& f) {
    f.Field("extra", &DtDerived::extra).Field("link", &DtDerived::link);
}

TH_REGISTER_TYPE(DtSettings, void)
TH_REGISTER_TYPE(DtOtherSettings, void)
TH_REGISTER_TYPE(DtProbe, void)
TH_REGISTER_TYPE(DtBase, void)
TH_REGISTER_TYPE(DtDerived, DtBase)

} // namespace th::datatest
