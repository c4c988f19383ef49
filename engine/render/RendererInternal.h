#pragma once
// What the renderer's passes share: GL programs and targets, the asset
// uploads, the frame's batches and the scratch they are built in. Only the
// renderer's own sources (engine/render/Render*.cpp) include this.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <epoxy/gl.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Color.h"
#include "engine/render/GlPlatform.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/UiDrawList.h"
#include "engine/scene/Object.h"

#if defined(__SANITIZE_ADDRESS__)
#define TH_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TH_LSAN 1
#endif
#endif
#ifdef TH_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace th {

class Camera;
class Light;
class Mesh;
class MeshRenderer;
class Texture;

namespace rendering {

// Mesa's llvmpipe keeps some of what its shader compiler allocates only in
// its JIT memory, which the leak checker does not scan, so every process that
// draws would report those blocks at exit. Under the sanitizers, allocations
// made while the renderer calls into GL are left out of leak checking (every
// other check still runs).
struct DriverAllocations {
#ifdef TH_LSAN
    DriverAllocations() {
        __lsan_disable();
    }
    ~DriverAllocations() {
        __lsan_enable();
    }
#else
    DriverAllocations() {} // user-provided: no unused-variable warning
#endif
    DriverAllocations(const DriverAllocations&) = delete;
    DriverAllocations& operator=(const DriverAllocations&) = delete;
};

struct GpuVertex {
    glm::vec3 position;
    glm::vec3 normal;
    Color32 color;
    glm::vec2 uv;
};
static_assert(sizeof(GpuVertex) == 36);

// A linked program with its uniform locations looked up by name once.
struct Program {
    GLuint id = 0;
    bool Build(const char* vs, const char* fs, const char* defines, const char* what);
    GLint U(const char* name) const { return glGetUniformLocation(id, name); }
};

struct MeshProgram : Program {
    GLint viewProj, shadowMatrix, time, cameraPos, bend, color, texture, emission, lightDir, lightColor, ambientSky,
        ambientGround, shadowMap, shadowOn, shadowStrength, shadowTexel, shadowBias, fogColor, fog, depthTexture,
        hasDepth, viewport, nearFar, deepColor, foamWidth, skyColor;
    bool Make(const char* defines, const char* what);
};

// The draw list kept between frames (RenderDrawList.cpp): one slot per
// renderer of the scene, one entry per submesh it draws. Entries are sorted
// only when the set of renderers, a mesh or a material changes; each opaque
// batch owns the instance buffer positions of its entries, the blended ones
// share the positions after them.
struct DrawSlot {
    MeshRenderer* renderer;
    const Mesh* mesh;
    std::uint64_t meshRevision;
    std::uint64_t transformVersion; // of the transform `model` was computed from
    std::uint64_t stamp;            // names `model`: a new one for every change of it
    glm::mat4 model;
    float distance;                             // of the (bent) bounding sphere's centre along the camera's forward
    std::uint32_t firstMaterial, materialCount; // into slotMaterials, one per submesh drawn
    bool castShadows, receiveShadows, mirrored, billboard;
    bool visible;
    bool boundsChanged; // cull again even if the camera did not move
};
struct SlotMaterial {
    const Material* material;
    std::uint64_t key;
};
struct DrawEntry {
    std::uint64_t sortKey; // queue, order, kind; then material/mesh identity
    const Material* material;
    const Mesh* mesh;
    std::uint32_t slot;
    int submesh;
    bool castShadows;
};

// One instanced draw: instances [firstInstance, firstInstance + instanceCount)
// of the instance buffer, all of one submesh with one material.
struct Batch {
    const Material* material;
    const Mesh* mesh;
    int submesh;
    bool castShadows;
    bool receiveShadows;
    bool mirrored;
    std::uint32_t firstInstance;
    std::uint32_t instanceCount;
};

// Filtering and edge handling of the texture bound to GL_TEXTURE_2D.
void SetSampling(GLint filter, GLint wrap);

// A colour (and optional depth) target of a given size.
struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0, samples = 0;
    bool colorIsTexture = false, depthIsTexture = false;
    void Release();
    // samples > 1: multisampled, in STORE (textures or renderbuffers); else
    // textures. depthMode: 0 none, 1 renderbuffer (multisampled in STORE when
    // samples > 1), 2 texture.
    void Ensure(int w, int h, int s, bool withColor, int depthMode,
                MultisampleStore store = MultisampleStore::Textures);
};

inline glm::vec3 ToVec3(const Color& c) {
    return {c.r, c.g, c.b};
}

// What the camera pass knows of its view.
struct SceneView {
    Camera* camera;
    glm::mat4 view, proj, viewProj;
    glm::vec3 cameraPos, cameraForward;
    glm::vec2 bend;    // scale, offset
    int width, height; // the camera's scaled pixel size
};

// The uniforms every mesh program takes once per frame.
struct FrameUniforms {
    glm::mat4 viewProj, shadowMatrix;
    glm::vec3 cameraPos;
    glm::vec2 bend;
    float time;
    glm::vec3 lightDir, lightColor, ambientSky, ambientGround;
    bool shadowOn;
    float shadowStrength, shadowBias;
    glm::vec2 shadowTexel;
    glm::vec3 fogColor;
    glm::vec2 fog;
    bool hasDepth;
    glm::vec2 viewport, nearFar;
    glm::vec3 skyColor;
};

void SetFrameUniforms(const MeshProgram& p, const FrameUniforms& f);
// One batch's instances of its submesh, as one draw call.
void DrawInstanced(const Batch& b, GLuint instanceVbo);

} // namespace rendering

struct Renderer::Impl {
    rendering::MeshProgram lit, unlit, transparent, water;
    rendering::Program shadow, sky, particle, ui, resolveProgram, depthResolveProgram;
    GLint shadowLightViewProj = -1, shadowCameraPos = -1, shadowBend = -1;
    GLint skyBottom = -1, skyTop = -1;
    GLint resolveSamples = -1;
    GLint particleView = -1, particleProj = -1, particleCameraPos = -1, particleBend = -1, particleColor = -1,
          particleHasTexture = -1;
    GLint uiModel = -1, uiViewProj = -1, uiWorld = -1, uiAlphaOnly = -1, uiCameraPos = -1, uiBend = -1;

    GLuint emptyVao = 0;
    GLuint whiteTexture = 0;
    GLuint instanceVbo = 0;
    std::size_t instanceCapacity = 0;
    GLuint particleVao = 0, particleVbo = 0;
    std::size_t particleCapacity = 0;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    std::size_t uiVboCapacity = 0, uiIboCapacity = 0;

    rendering::Target frame;     // th::Screen sized: what the window shows and screenshots read
    rendering::Target scene;     // the 3D pass at the camera's scaled size (multisampled when asked)
    rendering::Target resolve;   // single-sampled copy of `scene` when it is multisampled
    rendering::Target depthCopy; // the camera's depth texture
    rendering::Target shadowMap;
    int msaa = 4;
    // Where the 3D pass keeps its samples (renderbuffers on ES 3.0), and the
    // most the context gives it (1: drawn single-sampled).
    rendering::MultisampleStore msaaStore = rendering::MultisampleStore::Textures;
    int maxSamples = 1;
    bool depthValid = false;

    // The frame's batches: opaque ones first, then from `firstBlended` the
    // blended ones far to near. `anyCaster`: some opaque batch casts shadows.
    std::vector<rendering::Batch> batches;
    std::size_t firstBlended = 0;
    bool anyCaster = false;

    // The draw list (see DrawSlot). `instances` is what the instance buffer
    // holds, `instanceStamps` the stamp of the matrix at each position.
    struct ListBatch {
        rendering::Batch batch;
        std::uint32_t firstEntry, entryCount;
    };
    std::vector<rendering::DrawSlot> slots, previousSlots;
    std::vector<rendering::SlotMaterial> slotMaterials;
    std::vector<rendering::DrawEntry> entries; // opaque in state order, then blended
    std::vector<ListBatch> opaqueBatches;
    std::size_t firstBlendedEntry = 0;
    std::vector<std::uint32_t> blendedOrder; // blended entries, far to near as of the last frame
    std::vector<glm::mat4> instances;
    std::vector<std::uint64_t> instanceStamps;
    std::uint64_t listGeneration = 0;
    std::uint64_t nextStamp = 0;
    bool haveView = false;
    glm::mat4 lastViewProj{1.0f};
    glm::vec2 lastBend{0};
    glm::vec3 lastCameraPos{0};
    glm::quat lastCameraRotation{1, 0, 0, 0};

    // Frame scratch, reused so drawing allocates nothing once warm.
    std::vector<rendering::GpuVertex> staging;
    std::vector<ParticleSystem::Instance> particleData;
    struct ParticleRange {
        const ParticleSystem* system;
        int first, count;
        float distance;
    };
    std::vector<ParticleRange> particleRanges;
    std::vector<UiVertex> uiVertices, uploadedUiVertices;
    std::vector<std::uint32_t> uiIndices, uploadedUiIndices;
    struct UiDraw {
        UiBatch batch;
        std::uint32_t indexOffset;
    };
    std::vector<UiDraw> uiDraws;
    UiDrawList scratchList;

    // GPU objects of assets, freed when the asset is gone.
    struct MeshEntry {
        Ref<Mesh> mesh;
        GLuint vao, vbo, ibo;
    };
    struct TextureEntry {
        Ref<Texture> texture;
        GLuint name;
    };
    std::vector<MeshEntry> meshes;
    std::vector<TextureEntry> textures;

    std::unique_ptr<Material> defaultMaterial = Material::Create(Material::Kind::Lit, Color::White());
};

namespace rendering {

// Uploads of assets: each only when its revision moved.
struct Gpu {
    static GLuint Texture(Renderer::Impl& m, const th::Texture* t, RenderStats& stats);
    static void MeshBuffers(Renderer::Impl& m, const Mesh& mesh, RenderStats& stats);
    // Frees the GPU side of assets that died since the last frame.
    static void Sweep(Renderer::Impl& m);
};

// The passes of a frame, in the order DrawScene runs them.

// Culls and batches the scene's renderers into m.batches and sends the
// instance matrices that changed (RenderDrawList.cpp).
void BuildDrawList(Renderer::Impl& m, RenderStats& stats, const Scene& scene, const SceneView& view);

// Sets the light's part of `fu` and, when the light casts shadows onto
// something, draws the shadow map (RenderShadows.cpp).
void DrawShadows(Renderer::Impl& m, RenderStats& stats, const Light* light, const SceneView& view, FrameUniforms& fu);

// Draws mesh batches with their material's program; the frame uniforms go to
// a program when it is first used (RenderOpaque.cpp).
struct MeshPass {
    Renderer::Impl& m;
    RenderStats& stats;
    FrameUniforms& fu;
    const MeshProgram* current = nullptr;
    void Draw(const Batch& b);
};

// Clears the camera's target, draws the opaque batches, then the camera's
// sky gradient where they left the far plane (RenderOpaque.cpp).
void DrawBackground(Renderer::Impl& m, const Camera& camera, int width, int height);
void DrawOpaque(MeshPass& pass);
void DrawSky(Renderer::Impl& m, RenderStats& stats, const Camera& camera);

// The camera's depth texture when asked for, then the transparent and water
// batches far to near (RenderBlended.cpp).
void DrawBlended(MeshPass& pass, bool wantDepth, int width, int height);

// Draws a full-screen triangle with `program`, the multisampled `source`
// texture bound to kResolveUnit (the resolve and the depth copy).
constexpr int kResolveUnit = 3;
void DrawFromSamples(const Renderer::Impl& m, const Program& program, GLuint source);

// Every particle system of the scene, far to near (RenderParticles.cpp).
void DrawParticles(Renderer::Impl& m, RenderStats& stats, const Scene& scene, const SceneView& view);

} // namespace rendering
} // namespace th
