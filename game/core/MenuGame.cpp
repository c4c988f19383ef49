/*
 * Drives the in-game HUD's two panels, the inventory and the building catalogue. Awake finds both
 * under the HUD and connects four buttons to the open and close handlers; OnDestroy disconnects
 * them. The inventory handlers chain tweens, each step starting the next from its completion
 * callback, and share RoundEffect and the resting position saved by Start. The catalogue handlers
 * switch the player's mode and the interaction button, then hand over to SlideCatalogue, which
 * keeps one tween for both directions.
 */
#include "game/core/MenuGame.h"

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/building/ContructionMenu.h"
#include "game/player/Cam.h"
#include "game/player/Player.h"
#include "game/resources/InventoryResources.h"

namespace th {

void MenuGame::Reflect(Fields<MenuGame>& f) {
    f.Field("bInteraction", &MenuGame::bInteraction)
        .Field("bInventory", &MenuGame::bInventory)
        .Field("bInventoryExit", &MenuGame::bInventoryExit)
        .Field("bConstruction", &MenuGame::bConstruction)
        .Field("bConstructionExit", &MenuGame::bConstructionExit)
        .Field("RoundEffect", &MenuGame::RoundEffect)
        .Operation("OpenInventory", &MenuGame::OpenInventory)
        .Operation("CloseInventory", &MenuGame::CloseInventory)
        .Operation("OpenContruction", &MenuGame::OpenContruction)
        .Operation("CloseConstruction", &MenuGame::CloseConstruction);
}

namespace {

// What the main camera renders at, in pixels: the HUD's targets are fractions
// of it. Without a camera rig (a bare HUD) the screen stands in.
glm::ivec2 RenderedSize() {
    // Read afresh by each caller, so a target follows the size in force when its step begins.
    if (Cam* cam = QLBehaviour::CAM.Get())
        if (const Camera* c = cam->qlCamera.Get()) return {c->scaledPixelWidth(), c->scaledPixelHeight()};
    return {Screen::width(), Screen::height()};
}

void SetActive(const Ref<Button>& b, bool on) {
    if (Button* button = b.Get()) button->object().SetActive(on);
}

} // namespace

InventoryResources* MenuGame::inventory() const {
    return _inventory.Get();
}
ContructionMenu* MenuGame::construction() const {
    return _construction.Get();
}

void MenuGame::Awake() {
    AMenu::Awake();
    // Found by type among the HUD's children, not bound as fields. Either may be absent, which is
    // why the handlers test them before use.
    _inventory = Ref<InventoryResources>(object().GetComponentInChildren<InventoryResources>(true));
    _construction = Ref<ContructionMenu>(object().GetComponentInChildren<ContructionMenu>(true));
    if (bInventory) bInventory->onClick.AddListener(this, &MenuGame::OpenInventory);
    if (bInventoryExit) bInventoryExit->onClick.AddListener(this, &MenuGame::CloseInventory);
    if (bConstruction) bConstruction->onClick.AddListener(this, &MenuGame::OpenContruction);
    if (bConstructionExit) bConstructionExit->onClick.AddListener(this, &MenuGame::CloseConstruction);
}

void MenuGame::OnDestroy() {
    if (bInventory) bInventory->onClick.RemoveListener(this, &MenuGame::OpenInventory);
    if (bInventoryExit) bInventoryExit->onClick.RemoveListener(this, &MenuGame::CloseInventory);
    if (bConstruction) bConstruction->onClick.RemoveListener(this, &MenuGame::OpenContruction);
    if (bConstructionExit) bConstructionExit->onClick.RemoveListener(this, &MenuGame::CloseConstruction);
    AMenu::OnDestroy();
}

void MenuGame::Start() {
    if (RectTransform* effect = RoundEffect.Get()) {
        // At rest the effect is inactive, so no layout pass has placed it yet.
        effect->SyncUp();
        // CloseInventory flies the effect back to this point, so it has to be read before the
        // first opening moves the effect away.
        _initPosRoundEffect = effect->transform().position();
    }
}

void MenuGame::EnableButtonPlayMode(bool on) {
    SetActive(bInteraction, on);
}

// ---- inventory: the effect shrinks, flies to the centre, and the inventory
// grows out of it; closing runs the same steps backwards.

void MenuGame::OpenInventory() {
    RectTransform* effect = RoundEffect.Get();
    InventoryResources* inv = _inventory.Get();
    if (!effect || !inv) {
        Log::Error(object().Path() + "/MenuGame: no " + (inv ? "RoundEffect" : "InventoryResources under the HUD") +
                   "; the inventory does not open");
        return;
    }
    // The bag button stays hidden until the last step of CloseInventory shows it again.
    SetActive(bInventory, false);
    effect->object().SetActive(true);
    // The callbacks run later, when the HUD or a panel may be gone. Each one goes through this
    // reference and looks its objects up again instead of keeping raw pointers.
    const Ref<MenuGame> self(this);
    Tween::Scale(effect->transform(), 0.5f, kEffectShrinkTime).OnComplete([self] {
        RectTransform* effect = self ? self->RoundEffect.Get() : nullptr;
        if (!effect) return;
        const glm::ivec2 size = RenderedSize();
        // Halved as integers, so a width of 1125 gives 562.
        const glm::vec3 centre(static_cast<float>(size.x / 2), static_cast<float>(size.y / 2), 0.0f);
        Tween::Move(effect->transform(), centre, kEffectTravelTime).OnComplete([self] {
            InventoryResources* inv = self ? self->_inventory.Get() : nullptr;
            if (!inv) return;
            // Set while the inventory is still inactive, so it appears at a third of its size and
            // grows from there.
            inv->transform().SetLocalScale(glm::vec3(1.0f / 3.0f));
            if (RectTransform* effect = self->RoundEffect.Get()) effect->object().SetActive(false);
            inv->object().SetActive(true);
            Tween::Scale(inv->transform(), 1.0f, kInventoryScaleTime).OnComplete([self] {
                // Display waits for full size, 0.2 + 0.3 + 0.3 = 0.8 s after the tap.
                if (InventoryResources* inv = self ? self->_inventory.Get() : nullptr) inv->Display();
            });
        });
    });
}

void MenuGame::CloseInventory() {
    InventoryResources* inv = _inventory.Get();
    if (!inv || !RoundEffect) {
        Log::Error(object().Path() + "/MenuGame: no " + (inv ? "RoundEffect" : "InventoryResources under the HUD") +
                   "; the inventory does not close");
        return;
    }
    const Ref<MenuGame> self(this);
    // Hidden at a quarter of its size and left at that scale; the next opening sets its own
    // starting scale.
    Tween::Scale(inv->transform(), 0.25f, kInventoryScaleTime).OnComplete([self] {
        if (!self) return;
        if (InventoryResources* inv = self->_inventory.Get()) inv->Hide();
        RectTransform* effect = self->RoundEffect.Get();
        if (!effect) return;
        // Opening left the effect inactive at the screen centre and at half scale, so the flight
        // home can start as soon as it is shown.
        effect->object().SetActive(true);
        Tween::Move(effect->transform(), self->_initPosRoundEffect, kEffectTravelTime).OnComplete([self] {
            RectTransform* effect = self ? self->RoundEffect.Get() : nullptr;
            if (!effect) return;
            Tween::Scale(effect->transform(), 1.0f, kEffectShrinkTime).OnComplete([self] {
                if (!self) return;
                if (RectTransform* effect = self->RoundEffect.Get()) effect->object().SetActive(false);
                // The bag button returns only once the effect is back at rest and full size, ready
                // for another opening.
                SetActive(self->bInventory, true);
            });
        });
    });
}

// ---- catalogue: it slides up to half the screen's height in builder mode
// and back down to a fifth of it, where it goes.

void MenuGame::OpenContruction() {
    if (Player* p = PLAYER.Get())
        p->SwitchMode(Player::Mode::Build);
    else
        Log::Error(object().Path() + "/MenuGame: no player; the catalogue opens without builder mode");
    // The interaction button goes away even if no catalogue is found; CloseConstruction brings it
    // back.
    EnableButtonPlayMode(false);
    ContructionMenu* menu = _construction.Get();
    if (!menu) {
        Log::Error(object().Path() + "/MenuGame: no ContructionMenu under the HUD; there is no catalogue to open");
        return;
    }
    // Shown before the slide so that it is visible on the way up. At a rendered height of 1920 the
    // target is 960.
    menu->Display();
    SlideCatalogue(static_cast<float>(RenderedSize().y) * 0.5f, false);
}

void MenuGame::CloseConstruction() {
    // The button and the player's mode are restored at once, without waiting for the slide, and
    // also when there is no catalogue.
    EnableButtonPlayMode(true);
    if (Player* p = PLAYER.Get())
        p->SwitchMode(Player::Mode::Base);
    else
        Log::Error(object().Path() + "/MenuGame: no player to bring back from builder mode");
    if (!_construction) return;
    // An integer division: a height of 1920 gives 384, and 1334 gives 266.
    SlideCatalogue(static_cast<float>(RenderedSize().y / 5), true);
}

// The catalogue must exist, as it is used here without a test; both callers return early when it
// does not. The slide starts from the current height, so reversing midway does not jump.
void MenuGame::SlideCatalogue(float y, bool hideAtEnd) {
    ContructionMenu* menu = _construction.Get();
    // A slide still running stops where it is: a close's hide must not land
    // on a catalogue that was opened again meanwhile.
    _catalogueSlide.Kill(false);
    Transform* t = &menu->transform();
    _catalogueSlide = Tween::To(
        &menu->object(), [t] { return t->position().y; },
        [t](const float& v) {
            // The position is read again at each step and only y is replaced, so a change made
            // elsewhere to x or z during the slide is kept.
            const glm::vec3 p = t->position();
            t->SetPosition({p.x, v, p.z});
        },
        y, kCatalogueSlideTime);
    if (hideAtEnd) {
        const Ref<MenuGame> self(this);
        _catalogueSlide.OnComplete([self] {
            if (ContructionMenu* menu = self ? self->_construction.Get() : nullptr) menu->Hide();
        });
    }
}

TH_REGISTER_TYPE(MenuGame, AMenu)

} // namespace th
