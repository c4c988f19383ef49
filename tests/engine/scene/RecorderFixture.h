#pragma once
// A component that writes every lifecycle call it gets to a shared journal as
// "<object name>.<call>", so tests can assert exact orders across objects.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Scene.h"

namespace th::test {

inline constexpr float kFrame = 0.02f; // one fixed step per frame

class Journal {
public:
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    const std::vector<std::string>& lines() const { return lines_; }
    void Clear() { lines_.clear(); }

    // The lines whose call (the part after the first '.') is one of `calls`.
    std::vector<std::string> Only(std::initializer_list<std::string_view> calls) const {
        std::vector<std::string> out;
        for (const auto& l : lines_) {
            const std::string_view call = std::string_view(l).substr(l.find('.') + 1);
            for (std::string_view c : calls) {
                if (call == c) {
                    out.push_back(l);
                    break;
                }
            }
        }
        return out;
    }
    // The calls one object's recorders got, without the name.
    std::vector<std::string> Of(std::string_view name) const {
        std::vector<std::string> out;
        for (const auto& l : lines_) {
            const std::size_t dot = l.find('.');
            if (std::string_view(l).substr(0, dot) == name) out.push_back(l.substr(dot + 1));
        }
        return out;
    }
    std::size_t Count(std::string_view line) const {
        std::size_t n = 0;
        for (const auto& l : lines_)
            n += l == line ? 1 : 0;
        return n;
    }

private:
    std::vector<std::string> lines_;
};

class Recorder : public Component {
public:
    using Hook = std::function<void(Recorder&)>;
    explicit Recorder(Journal& journal) : journal_(&journal) {}

    // Extra work done inside a call, after it was journaled.
    Hook onAwake, onEnable, onDisable, onStart, onFixedUpdate, onUpdate, onLateUpdate, onDestroy, onQuit;

    void Note(std::string_view what) { journal_->Add(object().name() + "." + std::string(what)); }
    Journal& journal() const { return *journal_; }

protected:
    void Awake() override { Run("Awake", onAwake); }
    void OnEnable() override { Run("OnEnable", onEnable); }
    void OnDisable() override { Run("OnDisable", onDisable); }
    void Start() override { Run("Start", onStart); }
    void FixedUpdate() override { Run("FixedUpdate", onFixedUpdate); }
    void Update() override { Run("Update", onUpdate); }
    void LateUpdate() override { Run("LateUpdate", onLateUpdate); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause(true)" : "Pause(false)"); }
    void OnApplicationQuit() override { Run("Quit", onQuit); }
    void OnDestroy() override { Run(scene().isQuitting() ? "OnDestroy(quitting)" : "OnDestroy", onDestroy); }

private:
    void Run(std::string_view what, const Hook& hook) {
        Note(what);
        if (hook) hook(*this);
    }
    Journal* journal_;
};

using Lines = std::vector<std::string>;

class SceneFixture : public ::testing::Test {
protected:
    // An object with a recorder; an inactive one gets its recorder while
    // inactive, so its creation step waits for the first activation.
    Recorder* Make(std::string name, SceneObject* parent = nullptr, bool active = true) {
        SceneObject* o = scene.CreateObject(std::move(name), parent);
        if (!active) o->SetActive(false);
        return o->AddComponent<Recorder>(journal);
    }
    void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i)
            scene.Frame(dt);
    }

    Journal journal; // outlives the scene: destruction still journals
    Scene scene;
};

} // namespace th::test
