#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/audio/AudioSource.h"
#include "game/services/BaseManager.h"
#include "game/services/SoundResourcesManager.h"

namespace th {

class Button;
class SceneObject;

// Plays the game's named sound effects and its music from the clips the
// resources manager loaded, honouring the configuration's features and the
// player's switches. Each effect instance (clip name + the caller's key) has
// its own audio source and drops repeats that come within its `delta`.
class SoundManager : public BaseManager {
public:
    // The music played when the game starts ("" for none), and its volume.
    std::string musicOnStart;
    float musicOnStartVolume = 1.0f;
    // The effect every button's click plays ("" for none), and its volume.
    std::string buttonEffect;
    float buttonEffectVolume = 1.0f;

    // The parameters of one effect play.
    struct SoundEffectSetup {
        float delta = 0.03f;
        std::string_view key = "";
        float volume = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
        SceneObject* spacialParent = nullptr;
        float spacialMaxDistance = 10.0f;
    };

    // One effect instance: its source, and the game-clock time before which
    // the same instance key does not play again.
    struct SoundElement {
        Ref<AudioSource> audioSource;
        float time = 0;
    };

    void PlayEffect(std::string_view song, float volume = 1.0f, std::string_view key = "", float delta = 0.03f);
    void PlayEffect(std::string_view song, float volume, float pitch, std::string_view key = "", float delta = 0.03f);
    void PlayEffect(std::string_view song, float volume, float pitch, bool loop, std::string_view key = "",
                    float delta = 0.03f);
    void PlayEffect(std::string_view song, float volume, float pitch, SceneObject* spacialParent,
                    float spacialMaxDistance = 10.0f, bool loop = false, std::string_view key = "",
                    float delta = 0.03f);
    void PlayEffect(std::string_view song, const SoundEffectSetup& setup) { _PlayEffect(song, setup); }

    // Pause or resume the looping effect instance `name` (clip name + key).
    void PauseEffect(std::string_view name);
    void UnPauseEffect(std::string_view name);
    // The source of the effect instance `name`, or nullptr (logged).
    AudioSource* GetEffectAudioSource(std::string_view name);

    void PlayMusic(std::string_view song, float volume = 1.0f);
    void PauseMusic();
    void UnPauseMusic();
    void StopMusic();
    // The configuration offers music and the player's switch is on.
    bool CanMusic() const;
    // Follows the music switch: resumes the music when on, pauses it when off.
    void CheckStartStopMusic();

    // The configuration offers effects and the player's switch is on.
    bool CanEffect() const;

    SoundResourcesManager* resources() const { return _rc.Get(); }
    AudioSource* musicSource() const { return _audioSourceMusics.Get(); }

    static void Reflect(Fields<SoundManager>& f);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnButtonClick(Button& button);
    void _PlayEffect(std::string_view song, const SoundEffectSetup& setup);
    SoundElement* FindEffect(std::string_view name);

    Ref<AudioSource> _audioSourceMusics;
    std::map<std::string, SoundElement, std::less<>> _effects;
    Ref<SoundResourcesManager> _rc;
    std::string _keyBuffer;   // reused, so a throttled repeat allocates nothing
    std::string _musicWanted; // the last music asked for, played once music is allowed
    float _musicWantedVolume = 1.0f;
};

} // namespace th
