#pragma once
#include <map>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "game/util/AResourcesManager.h"

namespace th {

// The services layer's sound clips, loaded once at creation from the
// resource folders of effects and musics, keyed by clip name.
class SoundResourcesManager : public AResourcesManager {
public:
    static constexpr std::string_view PATH_EFFECTS = "Sounds/Effects";
    static constexpr std::string_view PATH_MUSICS = "Sounds/Musics";

    std::map<std::string, Ref<AudioClip>, std::less<>> effects;
    std::map<std::string, Ref<AudioClip>, std::less<>> musics;

    // The loaded clip of that name, or nullptr.
    AudioClip* Effect(std::string_view name) const;
    AudioClip* Music(std::string_view name) const;

    static void Reflect(Fields<SoundResourcesManager>& f);

protected:
    void Awake() override;
};

} // namespace th
