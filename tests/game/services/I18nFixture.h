#pragma once
// The services object with the localisation (its own translation folders in
// a temporary asset root), the consent screen and the settings screen built
// widget by widget as the main scene has them.
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/data/Assets.h"
#include "engine/device/SystemLanguage.h"
#include "engine/ui/Text.h"
#include "game/services/I18nElement.h"
#include "tests/game/GameFixture.h"

namespace th::test {

class LocaleTest : public ServicesEnvironment {
protected:
    void SetUp() override {
        ServicesEnvironment::SetUp();
        root_ =
            std::filesystem::temp_directory_path() / ("th_locale_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "I18n");
        std::filesystem::create_directories(root_ / "I18nBase");
        Assets::SetRoot(root_.string());
        SystemLocale::SetLanguageOverride(SystemLanguage::English);
        config->Name = "Timberholm";
    }
    void TearDown() override {
        ServicesEnvironment::TearDown();
        SystemLocale::SetLanguageOverride(std::nullopt);
        Assets::SetRoot(TH_ASSETS_DIR);
        std::filesystem::remove_all(root_);
    }

    void WriteFile(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << text;
    }
    // Two languages, the French one completed by its base file.
    void WriteEnFr() {
        WriteFile("I18n/EN.json", R"({"PLAY": "Play", "QUIT": "Quit"})");
        WriteFile("I18n/FR.json", R"({"PLAY": "Jouer", "QUIT": "Quitter"})");
    }

    // The services object with the localisation under it; call inside or
    // outside a deferred creation.
    QLManager* BuildServices() {
        scene().BeginDeferAwake();
        QLManager* m = AddServices();
        SceneObject* i18nObject = scene().CreateObject("I18nManager", &m->object());
        i18n = i18nObject->AddComponent<I18nManager>();
        resources = scene().CreateObject("I18nResourcesManager", i18nObject)->AddComponent<I18nResourcesManager>();
        i18n->i18NResourcesManager = resources;
        scene().EndDeferAwake();
        return m;
    }

    // A text widget written `key` in the scene, translated by an element.
    Text* AddText(const std::string& key, SceneObject* parent = nullptr) {
        SceneObject* o = scene().CreateObject("Text-" + key, parent);
        o->AddComponent<RectTransform>();
        Text* t = o->AddComponent<Text>();
        t->SetText(key);
        o->AddComponent<I18nElement>();
        return t;
    }

    QLDataManager* data() const { return BaseManager::QLMANAGER->dataManager(); }

    I18nManager* i18n = nullptr;
    I18nResourcesManager* resources = nullptr;

private:
    std::filesystem::path root_;
};

} // namespace th::test
