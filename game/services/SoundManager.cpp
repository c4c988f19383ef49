/*
 * Plays sound effects by name and one looping music track, as far as the configuration and the
 * player's stored switches allow. The PlayEffect overloads fill a setup for _PlayEffect, which
 * keeps one audio source per song and key in _effects and drops repeats that come too soon. Music
 * has a single source, made at the first play that is allowed, and _musicWanted remembers the
 * requested song for CheckStartStopMusic. Awake creates the clip holder that both paths look names
 * up in, so it has to run before anything plays.
 */
#include "game/services/SoundManager.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Selectable.h"
#include "game/services/QLManager.h"

namespace th {

void SoundManager::Reflect(Fields<SoundManager>& f) {
    f.Field("musicOnStart", &SoundManager::musicOnStart)
        .Field("musicOnStartVolume", &SoundManager::musicOnStartVolume)
        .Field("buttonEffect", &SoundManager::buttonEffect)
        .Field("buttonEffectVolume", &SoundManager::buttonEffectVolume)
        .Operation("PauseMusic", &SoundManager::PauseMusic)
        .Operation("UnPauseMusic", &SoundManager::UnPauseMusic)
        .Operation("StopMusic", &SoundManager::StopMusic)
        .Operation("CheckStartStopMusic", &SoundManager::CheckStartStopMusic);
}

void SoundManager::Awake() {
    BaseManager::Awake();
    SceneObject* holder = scene().CreateObject("SoundResourcesManager", &object());
    _rc = holder->AddComponent<SoundResourcesManager>();
    // onAnyClick is shared by all buttons and not tied to this object, so OnDestroy has to remove
    // the listener or a later click would reach a destroyed manager.
    Button::onAnyClick.AddListener(this, &SoundManager::OnButtonClick);
}

void SoundManager::Start() {
    if (!musicOnStart.empty()) PlayMusic(musicOnStart, musicOnStartVolume);
}

void SoundManager::OnDestroy() {
    Button::onAnyClick.RemoveListener(this, &SoundManager::OnButtonClick);
    BaseManager::OnDestroy();
}

void SoundManager::OnButtonClick(Button&) {
    if (!buttonEffect.empty()) PlayEffect(buttonEffect, buttonEffectVolume);
}

namespace {
const QLConfig* Config() {
    const QLManager* m = BaseManager::QLMANAGER.Get();
    return m ? m->qlConfig.Get() : nullptr;
}
QLDataManager* Data() {
    const QLManager* m = BaseManager::QLMANAGER.Get();
    return m ? m->dataManager() : nullptr;
}
} // namespace

// Needs both the feature in the configuration and the player's switch. A missing configuration or
// data manager counts as off. Nothing is cached, so a changed switch applies to the next call.
bool SoundManager::CanEffect() const {
    const QLConfig* config = Config();
    const QLDataManager* data = Data();
    return config && config->SoundEffect && data && data->GetSoundEffect();
}

bool SoundManager::CanMusic() const {
    const QLConfig* config = Config();
    const QLDataManager* data = Data();
    return config && config->SoundMusic && data && data->GetSoundMusic();
}

// Setup fields that an overload does not take keep the defaults of SoundEffectSetup.
void SoundManager::PlayEffect(std::string_view song, float volume, std::string_view key, float delta) {
    SoundEffectSetup s;
    s.volume = volume;
    s.key = key;
    s.delta = delta;
    _PlayEffect(song, s);
}

void SoundManager::PlayEffect(std::string_view song, float volume, float pitch, std::string_view key, float delta) {
    SoundEffectSetup s;
    s.volume = volume;
    s.pitch = pitch;
    s.key = key;
    s.delta = delta;
    _PlayEffect(song, s);
}

void SoundManager::PlayEffect(std::string_view song, float volume, float pitch, bool loop, std::string_view key,
                              float delta) {
    SoundEffectSetup s;
    s.volume = volume;
    s.pitch = pitch;
    s.loop = loop;
    s.key = key;
    s.delta = delta;
    _PlayEffect(song, s);
}

void SoundManager::PlayEffect(std::string_view song, float volume, float pitch, SceneObject* spacialParent,
                              float spacialMaxDistance, bool loop, std::string_view key, float delta) {
    SoundEffectSetup s;
    s.volume = volume;
    s.pitch = pitch;
    s.spacialParent = spacialParent;
    s.spacialMaxDistance = spacialMaxDistance;
    s.loop = loop;
    s.key = key;
    s.delta = delta;
    _PlayEffect(song, s);
}

void SoundManager::_PlayEffect(std::string_view song, const SoundEffectSetup& setup) {
    // Checked before the lookup, so with effects off an unknown name is not logged.
    if (!CanEffect()) return;
    AudioClip* clip = _rc ? _rc->Effect(song) : nullptr;
    if (!clip) {
        Log::Error("[SOUNDMANAGER] EFFECT NOT FOUND " + std::string(song));
        return;
    }
    // Song and key are joined into the entry's name: "hit" with the key "A" is "hitA", apart from
    // plain "hit". PauseEffect, UnPauseEffect and GetEffectAudioSource need this joined name.
    _keyBuffer.assign(song);
    _keyBuffer.append(setup.key);
    const float now = Time::time();
    auto it = _effects.find(_keyBuffer);
    // With a delta of 0.1, a play at 5.0 sets the time to 5.1: a call at 5.05 is dropped, one at
    // 5.2 plays. A delta of 0 blocks nothing, not even a second call in the same frame.
    if (it != _effects.end() && now < it->second.time) return;
    if (it == _effects.end()) it = _effects.emplace(_keyBuffer, SoundElement{}).first;
    SoundElement& e = it->second;
    // A source attached to an object that has since gone went with it: the
    // instance gets a new one.
    if (!e.audioSource) {
        SceneObject* holder = scene().CreateObject("AudioSourceEffects-" + std::string(song), &object());
        e.audioSource = holder->AddComponent<AudioSource>();
    }
    AudioSource& source = *e.audioSource;
    e.time = now + setup.delta;
    source.volume = setup.volume;
    source.pitch = setup.pitch;
    if (setup.spacialParent) {
        Transform& t = source.transform();
        // Under the parent at local position zero, the source sits on that object and moves with
        // it.
        t.SetParent(&setup.spacialParent->transform(), false);
        t.SetLocalPosition(glm::vec3(0.0f));
        source.maxDistance = setup.spacialMaxDistance;
        source.spatialBlend = 1.0f;
    }
    // A loop runs as the source's own clip, which lets PauseEffect and UnPauseEffect find it by
    // its loop flag. Other effects go out as one-shots and leave the source's clip alone.
    if (setup.loop) {
        source.clip = clip;
        source.loop = true;
        source.Play();
    } else {
        source.PlayOneShot(*clip);
    }
}

SoundManager::SoundElement* SoundManager::FindEffect(std::string_view name) {
    auto it = _effects.find(name);
    return it == _effects.end() ? nullptr : &it->second;
}

void SoundManager::PauseEffect(std::string_view name) {
    SoundElement* e = FindEffect(name);
    // Three cases end here alike: a name never played, a source that is gone, and an effect that
    // was not started as a loop.
    if (!e || !e->audioSource || !e->audioSource->loop) {
        Log::Error("[SOUNDMANAGER] EFFECT NOT FOUND OR NOT LOOPING " + std::string(name));
        return;
    }
    e->audioSource->Pause();
}

void SoundManager::UnPauseEffect(std::string_view name) {
    SoundElement* e = FindEffect(name);
    if (!e || !e->audioSource || !e->audioSource->loop) {
        Log::Error("[SOUNDMANAGER] EFFECT NOT FOUND OR NOT LOOPING " + std::string(name));
        return;
    }
    e->audioSource->UnPause();
}

// May also return null without a log line, when the entry exists but its source went with the
// object it was attached to.
AudioSource* SoundManager::GetEffectAudioSource(std::string_view name) {
    SoundElement* e = FindEffect(name);
    if (!e) {
        Log::Error("[SOUNDMANAGER] EFFECT NOT FOUND " + std::string(name));
        return nullptr;
    }
    return e->audioSource.Get();
}

void SoundManager::PlayMusic(std::string_view song, float volume) {
    // Kept even when music is off, so switching it on later starts it.
    _musicWanted.assign(song);
    _musicWantedVolume = volume;
    if (!CanMusic()) return;
    if (!_audioSourceMusics) {
        SceneObject* holder = scene().CreateObject("AudioSourceMusics", &object());
        _audioSourceMusics = holder->AddComponent<AudioSource>();
        _audioSourceMusics->loop = true;
    }
    AudioClip* clip = _rc ? _rc->Music(song) : nullptr;
    // An unknown name returns before the source is touched, so music that is already playing goes
    // on.
    if (!clip) {
        Log::Error("[SOUNDMANAGER] MUSIC NOT FOUND " + std::string(song));
        return;
    }
    AudioSource& m = *_audioSourceMusics;
    m.clip = clip;
    m.volume = volume;
    m.Play();
}

void SoundManager::PauseMusic() {
    if (_audioSourceMusics) _audioSourceMusics->Pause();
}

// The switch is checked so that a pause and resume around some other event does not bring back
// music the player has turned off. PauseMusic needs no such check.
void SoundManager::UnPauseMusic() {
    if (_audioSourceMusics && CanMusic()) _audioSourceMusics->UnPause();
}

// Unlike PauseMusic, this also forgets the requested song, so CheckStartStopMusic has nothing to
// start later. Clearing the clip leaves the source with nothing to resume.
void SoundManager::StopMusic() {
    _musicWanted.clear();
    if (!_audioSourceMusics) return;
    _audioSourceMusics->Stop();
    _audioSourceMusics->clip = nullptr;
}

// Call after the stored music switch has changed. If PlayMusic("theme", 0.5) came while music was
// off, the name and volume were kept but no source was made; switching on then plays "theme" at
// 0.5. The name is passed as a copy because PlayMusic writes to _musicWanted while reading its
// argument.
void SoundManager::CheckStartStopMusic() {
    const QLDataManager* data = Data();
    const bool on = data && data->GetSoundMusic();
    if (!_audioSourceMusics) {
        // Music asked for while it was off never got its source: start it now.
        if (on && !_musicWanted.empty()) PlayMusic(std::string(_musicWanted), _musicWantedVolume);
        return;
    }
    // With a source in place, pausing instead of stopping lets the song go on from where it was.
    if (on)
        _audioSourceMusics->UnPause();
    else
        _audioSourceMusics->Pause();
}

TH_REGISTER_TYPE(SoundManager, BaseManager)

} // namespace th
