/*
 * Registers the probe components and ties the operation names used by animation events to their
 * methods; both types answer to "Step".
 */
#include "AnimFixture.h"

namespace th::animtest {

TH_REGISTER_TYPE(AnimProbe, void)
TH_REGISTER_TYPE(AnimProbeTwin, void)

void AnimProbe::Kick() {
    Calls().push_back("Kick");
    if (auto* a = GetComponent<Animator>()) a->SetTrigger("Go");
}

void AnimProbe::Vanish() {
    Calls().push_back("Vanish");
    // Must stay last: this destroys the object that owns the component, so no member may be used
    // afterwards.
    scene().DestroyImmediate(&object());
}

void AnimProbe::Reflect(Fields<AnimProbe>& f) {
    f.Operation("Step", &AnimProbe::Step)
        .Operation("A", &AnimProbe::A)
        .Operation("B", &AnimProbe::B)
        .Operation("C", &AnimProbe::C)
        .Operation("Tally", &AnimProbe::Tally)
        .Operation("Kick", &AnimProbe::Kick)
        .Operation("Vanish", &AnimProbe::Vanish);
}

void AnimProbeTwin::Reflect(Fields<AnimProbeTwin>& f) {
    f.Operation("Step", &AnimProbeTwin::Step);
}

} // namespace th::animtest
