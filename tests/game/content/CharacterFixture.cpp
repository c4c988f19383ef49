/*
 * Spawns the character from its template with a probe beside the animator, so that a clip event
 * calling TriggerActionHarvest leaves the animator's time in the probe's hits while Frames steps
 * the scene.
 */
#include "tests/game/content/CharacterFixture.h"

#include "engine/core/Time.h"
#include "engine/scene/Transform.h"

namespace th::content {

TH_REGISTER_TYPE(SwingProbe, void)

void SwingProbe::TriggerActionHarvest() {
    // Whole loops are counted too: 2.5 means halfway through the third loop.
    hits.push_back(GetComponent<Animator>()->normalizedTime());
}

void SwingProbe::Reflect(Fields<SwingProbe>& f) {
    f.Operation("TriggerActionHarvest", &SwingProbe::TriggerActionHarvest);
}

void CharacterContent::SetUp() {
    Time::SetTimeScale(1);
    Assets::SetRoot(TH_ASSETS_DIR);
}

void CharacterContent::TearDown() {
    Assets::UnloadAll();
}

SceneObject* CharacterContent::Spawn(glm::vec3 position) {
    auto* t = Assets::Load<Template>("templates/Character");
    if (!t) {
        ADD_FAILURE() << "templates/Character does not load";
        return nullptr;
    }
    SceneObject* model = Instantiate(*t, position, glm::quat(1, 0, 0, 0));
    if (model) model->AddComponent<SwingProbe>();
    return model;
}

SceneObject* CharacterContent::Part(SceneObject* model, std::string_view path) {
    Transform* t = model->transform().Find(path);
    return t ? &t->object() : nullptr;
}

void CharacterContent::Frames(int n) {
    for (int i = 0; i < n; ++i)
        scene.Frame(kFrame);
}

void CharacterContent::StartAction(Animator* a, int typeAction) {
    // All three parameters are set with no frame between them, so the animator's next step sees
    // them together.
    a->SetBool("Action", true);
    a->SetTrigger("LaunchAction");
    a->SetInteger("TypeAction", typeAction);
}

} // namespace th::content
