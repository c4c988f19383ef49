/*
 * Fills the effect and music maps from their two folders when the component awakes; the lookups
 * then only search those maps and load nothing.
 */
#include "game/services/SoundResourcesManager.h"

namespace th {

void SoundResourcesManager::Reflect(Fields<SoundResourcesManager>&) {}

void SoundResourcesManager::Awake() {
    AResourcesManager::Awake();
    // Cleared first because emplace keeps an existing entry, so a second Awake would otherwise
    // leave the old clips under their names.
    effects.clear();
    musics.clear();
    for (const auto& [name, clip] : LoadDictionary<AudioClip>(PATH_EFFECTS))
        effects.emplace(name, clip);
    for (const auto& [name, clip] : LoadDictionary<AudioClip>(PATH_MUSICS))
        musics.emplace(name, clip);
}

AudioClip* SoundResourcesManager::Effect(std::string_view name) const {
    auto it = effects.find(name);
    return it == effects.end() ? nullptr : it->second.Get();
}

AudioClip* SoundResourcesManager::Music(std::string_view name) const {
    auto it = musics.find(name);
    return it == musics.end() ? nullptr : it->second.Get();
}

TH_REGISTER_TYPE(SoundResourcesManager, AResourcesManager)

} // namespace th
