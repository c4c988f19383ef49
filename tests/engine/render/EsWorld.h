#pragma once
// What the ES-context tests share: Mesa's headless OpenGL ES 3.0 context (the
// path a browser's WebGL 2 takes) and a small world drawn on it and on the
// desktop context.
#include <memory>

#include "GlFixture.h"
#include "engine/core/Math.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/UiDrawList.h"

namespace th::test {

inline Window* SharedEsWindow() {
    static std::unique_ptr<Window> window = SmallOffscreenWindow(true);
    return window.get();
}

// One textured quad in the interface, in screen pixels.
struct TextureQuad : UiDrawSource {
    const Texture* texture = nullptr;
    void BuildDrawList(UiDrawList& list) override {
        for (const glm::vec2 p : {glm::vec2{10, 10}, {60, 10}, {60, 40}, {10, 40}})
            list.vertices.push_back({p, (p - glm::vec2(10, 10)) / glm::vec2(50, 30), Color32{255, 255, 255, 255}});
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            list.indices.push_back(i);
        UiBatch b;
        b.indexCount = 6;
        b.texture = texture;
        list.batches.push_back(b);
    }
};

// A small world using every pass: a gradient sky, lit ground and a turned box
// (slanted edges) with the sun's shadow, a transparent box, a pool of water
// over the camera's depth texture with a stone standing in it (its shallows
// and the foam at the stone), particles, and a textured interface quad. Draws
// on whichever context is current when it is made.
struct World {
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 200;

    std::unique_ptr<Mesh> box = Mesh::Box(glm::vec3(1.0f));
    std::unique_ptr<Mesh> plane = Mesh::Plane({30, 30});
    std::unique_ptr<Mesh> pool = Mesh::Plane({5, 5});
    std::unique_ptr<Material> lit = Material::Create(Material::Kind::Lit, Color(0.9f, 0.8f, 0.6f));
    std::unique_ptr<Material> glass = Material::Create(Material::Kind::Transparent, Color(0.2f, 0.4f, 1.0f, 0.5f));
    std::unique_ptr<Material> water = Material::Create(Material::Kind::Water, Color(0.3f, 0.8f, 0.9f, 0.5f));
    std::unique_ptr<Texture> checker = std::make_unique<Texture>(4, 2);
    TextureQuad quad;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Renderer* renderer = nullptr;

    explicit World(int msaa) {
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                checker->SetPixel(x, y, (x + y) % 2 ? Color(1, 0.2f, 0.1f) : Color(0.1f, 0.9f, 0.3f, 0.5f));
        checker->Apply();
        Screen::SetSize(kWidth, kHeight);
        renderer = scene->AddSystem(std::make_unique<Renderer>(*scene));
        renderer->SetMsaaSamples(msaa);
        SceneObject* cam = scene->CreateObject("Camera");
        Camera* camera = cam->AddComponent<Camera>();
        camera->clearMode = Camera::ClearMode::Gradient;
        camera->depthTextureMode = Camera::Depth;
        cam->transform().SetPositionAndRotation({0, 10, -8}, Math::Euler(45, 0, 0));
        Add(plane.get(), lit.get(), {0, 0, 0}, glm::vec3(1), 0);
        Add(box.get(), lit.get(), {0, 1.5f, 0}, glm::vec3(2), 30);
        Add(box.get(), glass.get(), {-1.5f, 1, -2}, glm::vec3(1.5f), 0);
        Add(pool.get(), water.get(), {2.5f, 0.6f, -3}, glm::vec3(1), 0);
        Add(box.get(), lit.get(), {2.5f, 0.5f, -3}, glm::vec3(1.2f), 20);
        Light* sun = scene->CreateObject("Sun")->AddComponent<Light>();
        sun->transform().SetRotation(Math::LookRotation({0.5f, -1, 0.3f}));
        auto* ps = scene->CreateObject("Dust")->AddComponent<ParticleSystem>();
        ps->playOnAwake = false;
        ps->shapeRadius = 0; // the same particle in both worlds
        ps->startSpeed = 0;
        ps->gravity = 0;
        ps->startLifetime = 100;
        ps->lifetimeRandomness = 0;
        ps->transform().SetPosition({2, 2, -1});
        ps->Emit(1);
        quad.texture = checker.get();
        renderer->RegisterUiSource(&quad);
    }
    ~World() {
        renderer->UnregisterUiSource(&quad);
        scene.reset(); // before the assets it draws
        Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    void Add(Mesh* mesh, Material* material, glm::vec3 at, glm::vec3 scale, float yaw) {
        SceneObject* o = scene->CreateObject("Thing");
        o->transform().SetPositionAndRotation(at, Math::Euler(0, yaw, 0));
        o->transform().SetLocalScale(scale);
        auto* r = o->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->materials = {material};
    }
    std::unique_ptr<Texture> Draw() {
        scene->Frame(0); // no time passes: both contexts draw the same instant
        auto t = std::make_unique<Texture>();
        EXPECT_TRUE(renderer->ReadPixels(*t));
        return t;
    }
};

} // namespace th::test
