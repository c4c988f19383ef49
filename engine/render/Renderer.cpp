#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/ScreenshotProvider.h"
#include "engine/render/Camera.h"
#include "engine/render/CurvedWorldController.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Shaders.h"
#include "engine/render/Window.h"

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
namespace {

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

GLuint Compile(GLenum type, const char* defines, const char* body, const char* what) {
    const char* sources[] = {shaders::kCommon, defines, body};
    GLuint s = glCreateShader(type);
    glShaderSource(s, 3, sources, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error(std::string("Renderer: the ") + what + " shader does not compile: " + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// A linked program with its uniform locations looked up by name once.
struct Program {
    GLuint id = 0;
    bool Build(const char* vs, const char* fs, const char* defines, const char* what) {
        GLuint v = Compile(GL_VERTEX_SHADER, defines, vs, what);
        GLuint f = Compile(GL_FRAGMENT_SHADER, defines, fs, what);
        if (!v || !f) {
            if (v) glDeleteShader(v);
            if (f) glDeleteShader(f);
            return false;
        }
        id = glCreateProgram();
        glAttachShader(id, v);
        glAttachShader(id, f);
        glLinkProgram(id);
        glDeleteShader(v);
        glDeleteShader(f);
        GLint ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetProgramInfoLog(id, sizeof log, nullptr, log);
            Log::Error(std::string("Renderer: the ") + what + " program does not link: " + log);
            glDeleteProgram(id);
            id = 0;
            return false;
        }
        return true;
    }
    GLint U(const char* name) const { return glGetUniformLocation(id, name); }
};

struct MeshProgram : Program {
    GLint viewProj, shadowMatrix, time, cameraPos, bend, color, texture, emission, lightDir, lightColor, ambientSky,
        ambientGround, shadowMap, shadowOn, shadowStrength, shadowTexel, shadowBias, fogColor, fog, depthTexture,
        hasDepth, viewport, nearFar, deepColor, foamWidth, skyColor;
    bool Make(const char* defines, const char* what) {
        if (!Build(shaders::kMeshVertex, shaders::kMeshFragment, defines, what)) return false;
        viewProj = U("uViewProj");
        shadowMatrix = U("uShadowMatrix");
        time = U("uTime");
        cameraPos = U("uCameraPos");
        bend = U("uBend");
        color = U("uColor");
        texture = U("uTexture");
        emission = U("uEmission");
        lightDir = U("uLightDir");
        lightColor = U("uLightColor");
        ambientSky = U("uAmbientSky");
        ambientGround = U("uAmbientGround");
        shadowMap = U("uShadowMap");
        shadowOn = U("uShadowOn");
        shadowStrength = U("uShadowStrength");
        shadowTexel = U("uShadowTexel");
        shadowBias = U("uShadowBias");
        fogColor = U("uFogColor");
        fog = U("uFog");
        depthTexture = U("uDepthTexture");
        hasDepth = U("uHasDepth");
        viewport = U("uViewport");
        nearFar = U("uNearFar");
        deepColor = U("uDeepColor");
        foamWidth = U("uFoamWidth");
        skyColor = U("uSkyColor");
        glUseProgram(id);
        glUniform1i(texture, 0);
        glUniform1i(shadowMap, 1);
        glUniform1i(depthTexture, 2);
        return true;
    }
};

// One drawable piece of the frame: a submesh of a renderer.
struct DrawItem {
    std::uint64_t sortKey; // queue, order, kind; then material/mesh identity below
    const Material* material;
    const Mesh* mesh;
    int submesh;
    bool castShadows;
    bool receiveShadows;
    bool mirrored;
    float distance;
    glm::mat4 model;
};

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
void SetSampling(GLint filter, GLint wrap) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// A colour (and optional depth) target of a given size.
struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0, samples = 0;
    bool colorIsTexture = false, depthIsTexture = false;
    void Release() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (colorIsTexture && color) glDeleteTextures(1, &color);
        if (!colorIsTexture && color) glDeleteRenderbuffers(1, &color);
        if (depthIsTexture && depth) glDeleteTextures(1, &depth);
        if (!depthIsTexture && depth) glDeleteRenderbuffers(1, &depth);
        *this = Target{};
    }
    // samples > 1: renderbuffers; else textures. depthMode: 0 none, 1 renderbuffer, 2 texture.
    void Ensure(int w, int h, int s, bool withColor, int depthMode) {
        if (fbo && w == width && h == height && s == samples) return;
        Release();
        width = w;
        height = h;
        samples = s;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        if (withColor) {
            if (s > 1) {
                glGenRenderbuffers(1, &color);
                glBindRenderbuffer(GL_RENDERBUFFER, color);
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, w, h);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
            } else {
                colorIsTexture = true;
                glGenTextures(1, &color);
                glBindTexture(GL_TEXTURE_2D, color);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
                SetSampling(GL_LINEAR, GL_CLAMP_TO_EDGE);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
            }
        } else {
            glDrawBuffer(GL_NONE);
            glReadBuffer(GL_NONE);
        }
        if (depthMode == 1 || (depthMode == 2 && s > 1)) {
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            if (s > 1)
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, w, h);
            else
                glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        } else if (depthMode == 2) {
            depthIsTexture = true;
            glGenTextures(1, &depth);
            glBindTexture(GL_TEXTURE_2D, depth);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
            SetSampling(GL_NEAREST, GL_CLAMP_TO_EDGE);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
        }
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            Log::Error("Renderer: a " + std::to_string(w) + " x " + std::to_string(h) +
                       " render target is incomplete (status " + std::to_string(status) + ")");
        }
    }
};

glm::vec3 ToVec3(const Color& c) {
    return {c.r, c.g, c.b};
}

Renderer* g_screenshotRenderer = nullptr;

} // namespace

struct Renderer::Impl {
    MeshProgram lit, unlit, transparent, water;
    Program shadow, sky, particle, ui;
    GLint shadowLightViewProj = -1, shadowCameraPos = -1, shadowBend = -1;
    GLint skyBottom = -1, skyTop = -1;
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

    Target frame;     // th::Screen sized: what the window shows and screenshots read
    Target scene;     // the 3D pass at the camera's scaled size (multisampled when asked)
    Target resolve;   // single-sampled copy of `scene` when it is multisampled
    Target depthCopy; // the camera's depth texture
    Target shadowMap;
    int msaa = 4;
    bool depthValid = false;

    // Frame scratch, reused so drawing allocates nothing once warm.
    std::vector<DrawItem> items;
    std::vector<std::uint32_t> order;
    std::vector<Batch> batches;
    std::vector<glm::mat4> instances;
    std::vector<glm::mat4> uploadedInstances;
    std::vector<GpuVertex> staging;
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

Renderer::Renderer(Scene& scene, Window* window) : scene_(&scene), window_(window), impl_(std::make_unique<Impl>()) {
    if (!SDL_GL_GetCurrentContext()) {
        Log::Error("Renderer: no OpenGL context is current; nothing will be drawn");
        return;
    }
    Impl& m = *impl_;
    const DriverAllocations driver;
    bool ok = m.lit.Make("", "lit") && m.unlit.Make("#define UNLIT\n", "unlit") &&
              m.transparent.Make("#define TRANSPARENT\n", "transparent") && m.water.Make("#define WATER\n", "water");
    ok = ok && m.shadow.Build(shaders::kShadowVertex, shaders::kShadowFragment, "", "shadow");
    ok = ok && m.sky.Build(shaders::kSkyVertex, shaders::kSkyFragment, "", "sky");
    ok = ok && m.particle.Build(shaders::kParticleVertex, shaders::kParticleFragment, "", "particle");
    ok = ok && m.ui.Build(shaders::kUiVertex, shaders::kUiFragment, "", "ui");
    if (!ok) return;
    m.shadowLightViewProj = m.shadow.U("uLightViewProj");
    m.shadowCameraPos = m.shadow.U("uCameraPos");
    m.shadowBend = m.shadow.U("uBend");
    m.skyBottom = m.sky.U("uBottom");
    m.skyTop = m.sky.U("uTop");
    m.particleView = m.particle.U("uView");
    m.particleProj = m.particle.U("uProj");
    m.particleCameraPos = m.particle.U("uCameraPos");
    m.particleBend = m.particle.U("uBend");
    m.particleColor = m.particle.U("uColor");
    m.particleHasTexture = m.particle.U("uHasTexture");
    glUseProgram(m.particle.id);
    glUniform1i(m.particle.U("uTexture"), 0);
    m.uiModel = m.ui.U("uModel");
    m.uiViewProj = m.ui.U("uViewProj");
    m.uiWorld = m.ui.U("uWorld");
    m.uiAlphaOnly = m.ui.U("uAlphaOnly");
    m.uiCameraPos = m.ui.U("uCameraPos");
    m.uiBend = m.ui.U("uBend");
    glUseProgram(m.ui.id);
    glUniform1i(m.ui.U("uTexture"), 0);
    glUseProgram(0);

    glGenVertexArrays(1, &m.emptyVao);
    glGenTextures(1, &m.whiteTexture);
    glBindTexture(GL_TEXTURE_2D, m.whiteTexture);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenBuffers(1, &m.instanceVbo);

    glGenVertexArrays(1, &m.particleVao);
    glGenBuffers(1, &m.particleVbo);
    glBindVertexArray(m.particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.particleVbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribDivisor(0, 1);
    glVertexAttribDivisor(1, 1);

    glGenVertexArrays(1, &m.uiVao);
    glGenBuffers(1, &m.uiVbo);
    glGenBuffers(1, &m.uiIbo);
    glBindVertexArray(m.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.uiIbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);

    // The runner's `screenshot` reads this renderer's frames.
    g_screenshotRenderer = this;
    ScreenshotProvider::Set([this](const std::string& file, std::string& error) {
        if (SaveScreenshot(file)) return true;
        error = "cannot write " + file;
        return false;
    });

    m.items.reserve(1024);
    m.order.reserve(1024);
    m.batches.reserve(256);
    m.instances.reserve(1024);
    m.uploadedInstances.reserve(1024);
    ok_ = true;
}

Renderer::~Renderer() {
    if (g_screenshotRenderer == this) {
        g_screenshotRenderer = nullptr;
        ScreenshotProvider::Set({});
    }
    if (!ok_ || !SDL_GL_GetCurrentContext()) return;
    Impl& m = *impl_;
    for (auto& e : m.meshes) {
        glDeleteVertexArrays(1, &e.vao);
        glDeleteBuffers(1, &e.vbo);
        glDeleteBuffers(1, &e.ibo);
        if (Mesh* mesh = e.mesh.Get()) {
            mesh->glVao = mesh->glVbo = mesh->glIbo = 0;
            mesh->uploadedRevision = 0;
        }
    }
    for (auto& e : m.textures) {
        glDeleteTextures(1, &e.name);
        if (Texture* t = e.texture.Get()) {
            t->glName = 0;
            t->uploadedRevision = 0;
        }
    }
    for (Target* t : {&m.frame, &m.scene, &m.resolve, &m.depthCopy, &m.shadowMap})
        t->Release();
    for (Program* p : std::initializer_list<Program*>{&m.lit, &m.unlit, &m.transparent, &m.water, &m.shadow, &m.sky,
                                                      &m.particle, &m.ui}) {
        if (p->id) glDeleteProgram(p->id);
    }
    glDeleteVertexArrays(1, &m.emptyVao);
    glDeleteVertexArrays(1, &m.particleVao);
    glDeleteVertexArrays(1, &m.uiVao);
    glDeleteTextures(1, &m.whiteTexture);
    GLuint buffers[] = {m.instanceVbo, m.particleVbo, m.uiVbo, m.uiIbo};
    glDeleteBuffers(4, buffers);
}

void Renderer::SetMsaaSamples(int samples) {
    impl_->msaa = std::clamp(samples, 1, 8);
}

unsigned Renderer::depthTexture() const {
    return impl_->depthValid ? impl_->depthCopy.depth : 0;
}

void Renderer::RegisterUiSource(UiDrawSource* source) {
    if (source && std::find(uiSources_.begin(), uiSources_.end(), source) == uiSources_.end())
        uiSources_.push_back(source);
}

void Renderer::UnregisterUiSource(UiDrawSource* source) {
    std::erase(uiSources_, source);
}

void Renderer::Render() {
    if (!drawOnDemand_) DrawFrame();
}

// ------------------------------------------------------------------ assets

// Uploads of assets: each only when its revision moved.
struct Gpu {
    static GLuint Texture(Renderer::Impl& m, const th::Texture* t, RenderStats& stats) {
        if (!t) return m.whiteTexture;
        if (t->glName && t->uploadedRevision == t->revision()) return t->glName;
        if (!t->readable() || t->width() <= 0 || t->height() <= 0) return t->glName ? t->glName : m.whiteTexture;
        if (!t->glName) {
            glGenTextures(1, &t->glName);
            m.textures.push_back({Ref<th::Texture>(const_cast<th::Texture*>(t)), t->glName});
        }
        glBindTexture(GL_TEXTURE_2D, t->glName);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t->pixels32().data());
        SetSampling(t->filter == th::Texture::Filter::Point ? GL_NEAREST : GL_LINEAR,
                    t->wrap == th::Texture::Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        t->uploadedRevision = t->revision();
        ++stats.textureUploads;
        return t->glName;
    }

    static void MeshBuffers(Renderer::Impl& m, const Mesh& mesh, RenderStats& stats) {
        if (mesh.glVao && mesh.uploadedRevision == mesh.revision()) return;
        if (!mesh.glVao) {
            glGenVertexArrays(1, &mesh.glVao);
            glGenBuffers(1, &mesh.glVbo);
            glGenBuffers(1, &mesh.glIbo);
            m.meshes.push_back({Ref<Mesh>(const_cast<Mesh*>(&mesh)), mesh.glVao, mesh.glVbo, mesh.glIbo});
            glBindVertexArray(mesh.glVao);
            glBindBuffer(GL_ARRAY_BUFFER, mesh.glVbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.glIbo);
            const GLsizei stride = sizeof(GpuVertex);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offsetof(GpuVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                  reinterpret_cast<void*>(offsetof(GpuVertex, color)));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, uv)));
            for (int c = 0; c < 4; ++c) {
                glEnableVertexAttribArray(4 + c);
                glVertexAttribDivisor(4 + c, 1);
            }
        }
        const std::size_t n = mesh.positions.size();
        m.staging.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            GpuVertex& v = m.staging[i];
            v.position = mesh.positions[i];
            v.normal = i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0, 1, 0);
            v.color = i < mesh.colors.size() ? mesh.colors[i] : Color32{};
            v.uv = i < mesh.uvs.size() ? mesh.uvs[i] : glm::vec2(0);
        }
        glBindVertexArray(mesh.glVao);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.glVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(GpuVertex)), m.staging.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.glIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                     mesh.indices.data(), GL_STATIC_DRAW);
        mesh.uploadedRevision = mesh.revision();
        ++stats.meshUploads;
    }

    // Frees the GPU side of assets that died since the last frame.
    static void Sweep(Renderer::Impl& m) {
        std::erase_if(m.meshes, [](Renderer::Impl::MeshEntry& e) {
            if (e.mesh) return false;
            glDeleteVertexArrays(1, &e.vao);
            glDeleteBuffers(1, &e.vbo);
            glDeleteBuffers(1, &e.ibo);
            return true;
        });
        std::erase_if(m.textures, [](Renderer::Impl::TextureEntry& e) {
            if (e.texture) return false;
            glDeleteTextures(1, &e.name);
            return true;
        });
    }
};

namespace {

// Sort keys: opaque kinds first (by order, kind, material, mesh), then the
// blended ones far to near.
std::uint64_t OpaqueKey(const Material& mat) {
    const std::uint64_t order = static_cast<std::uint64_t>(std::clamp(mat.renderOrder + 32768, 0, 65535));
    return (order << 40) | (static_cast<std::uint64_t>(mat.kind) << 32);
}

} // namespace

// ------------------------------------------------------------------ frame

void Renderer::DrawFrame() {
    if (!ok_) return;
    const DriverAllocations driver;
    Impl& m = *impl_;
    stats_.drawCalls = stats_.sceneDrawCalls = stats_.shadowDrawCalls = stats_.uiDrawCalls = 0;
    stats_.particleDrawCalls = stats_.renderersDrawn = 0;
    stats_.meshUploads = stats_.textureUploads = stats_.instanceUploads = 0;
    stats_.particleUploads = stats_.uiUploads = 0;
    ++stats_.frames;
    m.depthValid = false;

    Gpu::Sweep(m);

    const int W = Screen::width(), H = Screen::height();
    m.frame.Ensure(W, H, 0, true, 0);

    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);

    Camera* cam = Camera::MainOf(*scene_);
    glm::mat4 view(1.0f), proj(1.0f), viewProj(1.0f);
    glm::vec3 camPos(0), camFwd(0, 0, 1);
    glm::vec2 bend(0);
    if (cam) {
        view = cam->worldToCameraMatrix();
        proj = cam->projectionMatrix();
        viewProj = proj * view;
        camPos = cam->transform().position();
        camFwd = cam->transform().forward();
        if (const CurvedWorldController* cw = CurvedWorldController::MainOf(*scene_)) {
            bend = {cw->curvatureSize * CurvedWorldController::kCurvatureScale, cw->curvatureOffset};
        }
        DrawScene(*cam, view, proj, camPos, camFwd, bend);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, m.frame.fbo);
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    DrawUi(viewProj, camPos, bend);

    // An offscreen window shows nothing: the frame target is the picture.
    if (present_ && window_ && !window_->offscreen()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.frame.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        const int dw = window_->drawableWidth(), dh = window_->drawableHeight();
        glViewport(0, 0, dw, dh);
        glBlitFramebuffer(0, 0, W, H, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, (dw == W && dh == H) ? GL_NEAREST : GL_LINEAR);
        window_->Present();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
}

namespace {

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

void SetFrameUniforms(const MeshProgram& p, const FrameUniforms& f) {
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(f.viewProj));
    glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, glm::value_ptr(f.shadowMatrix));
    glUniform3fv(p.cameraPos, 1, glm::value_ptr(f.cameraPos));
    glUniform2fv(p.bend, 1, glm::value_ptr(f.bend));
    glUniform1f(p.time, f.time);
    glUniform3fv(p.lightDir, 1, glm::value_ptr(f.lightDir));
    glUniform3fv(p.lightColor, 1, glm::value_ptr(f.lightColor));
    glUniform3fv(p.ambientSky, 1, glm::value_ptr(f.ambientSky));
    glUniform3fv(p.ambientGround, 1, glm::value_ptr(f.ambientGround));
    glUniform1f(p.shadowOn, f.shadowOn ? 1.0f : 0.0f);
    glUniform1f(p.shadowStrength, f.shadowStrength);
    glUniform1f(p.shadowBias, f.shadowBias);
    glUniform2fv(p.shadowTexel, 1, glm::value_ptr(f.shadowTexel));
    glUniform3fv(p.fogColor, 1, glm::value_ptr(f.fogColor));
    glUniform2fv(p.fog, 1, glm::value_ptr(f.fog));
    glUniform1f(p.hasDepth, f.hasDepth ? 1.0f : 0.0f);
    glUniform2fv(p.viewport, 1, glm::value_ptr(f.viewport));
    glUniform2fv(p.nearFar, 1, glm::value_ptr(f.nearFar));
    glUniform3fv(p.skyColor, 1, glm::value_ptr(f.skyColor));
}

void BindInstances(GLuint vbo, std::uint32_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const std::size_t base = static_cast<std::size_t>(firstInstance) * sizeof(glm::mat4);
    for (int c = 0; c < 4; ++c) {
        glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                              reinterpret_cast<void*>(base + static_cast<std::size_t>(c) * sizeof(glm::vec4)));
    }
}

// One batch's instances of its submesh, as one draw call.
void DrawInstanced(const Batch& b, GLuint instanceVbo) {
    const Mesh::Submesh sm = b.mesh->GetSubmesh(b.submesh);
    glBindVertexArray(b.mesh->glVao);
    BindInstances(instanceVbo, b.firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<std::size_t>(sm.firstIndex) * 4),
                            static_cast<GLsizei>(b.instanceCount));
}

bool SameBatch(const Batch& b, const DrawItem& it) {
    return b.material == it.material && b.mesh == it.mesh && b.submesh == it.submesh &&
           b.castShadows == it.castShadows && b.receiveShadows == it.receiveShadows && b.mirrored == it.mirrored;
}

} // namespace

void Renderer::DrawScene(Camera& cam, const glm::mat4& view, const glm::mat4& proj, glm::vec3 camPos, glm::vec3 camFwd,
                         glm::vec2 bend) {
    Impl& m = *impl_;
    const int W = Screen::width(), H = Screen::height();
    const int sw = cam.scaledPixelWidth(), sh = cam.scaledPixelHeight();
    const int samples = m.msaa > 1 ? m.msaa : 0;
    m.scene.Ensure(sw, sh, samples, true, 1);
    const bool needResolve = samples > 1 && (sw != W || sh != H);
    if (needResolve) m.resolve.Ensure(sw, sh, 0, true, 0);
    const bool wantDepth = (cam.depthTextureMode & (Camera::Depth | Camera::DepthNormals)) != 0;
    if (wantDepth) m.depthCopy.Ensure(sw, sh, 0, false, 2);
    const glm::mat4 viewProj = proj * view;
    const glm::quat camRot = cam.transform().rotation();

    // Frustum planes for culling (a bent object is tested where the bend puts it).
    glm::vec4 planes[6];
    {
        const glm::mat4 t = glm::transpose(viewProj);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (auto& p : planes)
            p /= glm::length(glm::vec3(p));
    }
    const float bendScale = bend.x;
    const float bendOffset = bend.y;

    // Gather.
    m.items.clear();
    for (MeshRenderer* r : MeshRenderer::Enabled()) {
        if (&r->scene() != scene_ || !r->isActiveAndEnabled()) continue;
        const Mesh* mesh = r->mesh.Get();
        if (!mesh || mesh->indices.empty() || mesh->positions.empty()) continue;
        glm::mat4 model = r->transform().localToWorldMatrix();
        if (const Billboard* b = r->billboard(); b && b->isActiveAndEnabled()) {
            glm::quat rot = camRot;
            if (b->mode == Billboard::Mode::Vertical) {
                glm::vec3 f{camFwd.x, 0, camFwd.z};
                rot = glm::length(f) > 1e-4f ? Math::LookRotation(glm::normalize(f)) : glm::quat(1, 0, 0, 0);
            }
            model = glm::translate(glm::mat4(1.0f), r->transform().position()) * glm::mat4_cast(rot) *
                    glm::scale(glm::mat4(1.0f), r->transform().lossyScale());
        }
        // Bounding sphere, lowered by the bend at its distance.
        const Bounds& bb = mesh->bounds();
        glm::vec3 center = glm::vec3(model * glm::vec4(bb.center(), 1.0f));
        const float scale = std::max(
            {glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))});
        float radius = glm::length(bb.extents()) * scale;
        if (bendScale != 0) {
            const float d = std::max(0.0f, glm::length(glm::vec2(center.x - camPos.x, center.z - camPos.z)) - radius);
            const float k = std::max(0.0f, d - bendOffset);
            const float drop = bendScale * k * k;
            center.y -= drop * 0.5f;
            radius += std::abs(drop) * 0.5f;
        }
        bool visible = true;
        for (const auto& p : planes) {
            if (glm::dot(glm::vec3(p), center) + p.w < -radius) {
                visible = false;
                break;
            }
        }
        if (!visible) continue;
        Gpu::MeshBuffers(m, *mesh, stats_);
        ++stats_.renderersDrawn;
        const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
        const float distance = glm::dot(center - camPos, camFwd);
        const int subCount = mesh->submeshCount();
        for (int s = 0; s < subCount; ++s) {
            const Material* mat = nullptr;
            if (!r->materials.empty()) mat = r->materials[std::min<std::size_t>(s, r->materials.size() - 1)].Get();
            if (!mat) mat = m.defaultMaterial.get();
            DrawItem it;
            it.sortKey = mat->transparent() ? (std::uint64_t{1} << 63) : OpaqueKey(*mat);
            it.material = mat;
            it.mesh = mesh;
            it.submesh = s;
            it.castShadows = r->castShadows && !mat->transparent();
            it.receiveShadows = r->receiveShadows;
            it.mirrored = mirrored;
            it.distance = distance;
            it.model = model;
            m.items.push_back(it);
        }
    }

    // Sort: opaque by state, blended far to near; then group runs into batches.
    m.order.resize(m.items.size());
    for (std::uint32_t i = 0; i < m.order.size(); ++i)
        m.order[i] = i;
    std::sort(m.order.begin(), m.order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const DrawItem& x = m.items[a];
        const DrawItem& y = m.items[b];
        if (x.sortKey != y.sortKey) return x.sortKey < y.sortKey;
        const bool blended = x.sortKey >> 63;
        if (blended && x.distance != y.distance) return x.distance > y.distance;
        if (x.material != y.material) return std::less<const Material*>()(x.material, y.material);
        if (x.mesh != y.mesh) return std::less<const Mesh*>()(x.mesh, y.mesh);
        if (x.submesh != y.submesh) return x.submesh < y.submesh;
        if (x.castShadows != y.castShadows) return x.castShadows < y.castShadows;
        if (x.receiveShadows != y.receiveShadows) return x.receiveShadows < y.receiveShadows;
        if (x.mirrored != y.mirrored) return x.mirrored < y.mirrored;
        return a < b;
    });
    m.batches.clear();
    m.instances.clear();
    std::size_t firstBlended = 0;
    bool anyCaster = false;
    for (std::uint32_t idx : m.order) {
        const DrawItem& it = m.items[idx];
        const bool blended = it.material->transparent();
        if (m.batches.empty() || !SameBatch(m.batches.back(), it) ||
            m.batches.back().material->transparent() != blended) {
            if (!blended) firstBlended = m.batches.size() + 1;
            m.batches.push_back({it.material, it.mesh, it.submesh, it.castShadows, it.receiveShadows, it.mirrored,
                                 static_cast<std::uint32_t>(m.instances.size()), 0});
        }
        m.batches.back().instanceCount++;
        m.instances.push_back(it.model);
        anyCaster = anyCaster || it.castShadows;
    }

    // Instance matrices go up only when they differ from what the GPU holds.
    if (!m.instances.empty() &&
        (m.instances.size() != m.uploadedInstances.size() ||
         std::memcmp(m.instances.data(), m.uploadedInstances.data(), m.instances.size() * sizeof(glm::mat4)) != 0)) {
        glBindBuffer(GL_ARRAY_BUFFER, m.instanceVbo);
        const std::size_t bytes = m.instances.size() * sizeof(glm::mat4);
        if (m.instances.size() > m.instanceCapacity) {
            m.instanceCapacity = std::max<std::size_t>(m.instances.size() * 2, 256);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.instanceCapacity * sizeof(glm::mat4)), nullptr,
                         GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m.instances.data());
        m.uploadedInstances.assign(m.instances.begin(), m.instances.end());
        ++stats_.instanceUploads;
    }

    // Frame uniforms.
    FrameUniforms fu{};
    fu.viewProj = viewProj;
    fu.cameraPos = camPos;
    fu.bend = bend;
    fu.time = Time::time();
    fu.fogColor = ToVec3(cam.backgroundColor);
    fu.fog = {cam.fogStart, cam.fogEnd};
    fu.viewport = {static_cast<float>(sw), static_cast<float>(sh)};
    fu.nearFar = {std::max(cam.nearClipPlane, 0.001f), std::max(cam.farClipPlane, cam.nearClipPlane + 0.01f)};
    fu.skyColor = ToVec3(cam.clearMode == Camera::ClearMode::Gradient ? cam.backgroundTopColor : cam.backgroundColor);
    fu.shadowMatrix = glm::mat4(1.0f);
    const Light* light = Light::MainOf(*scene_);
    if (light) {
        fu.lightDir = light->direction();
        fu.lightColor = ToVec3(light->color) * light->intensity;
        fu.ambientSky = ToVec3(light->ambientSkyColor) * light->ambientIntensity;
        fu.ambientGround = ToVec3(light->ambientGroundColor) * light->ambientIntensity;
        fu.shadowStrength = std::clamp(light->shadowStrength, 0.0f, 1.0f);
        fu.shadowBias = light->shadowBias;
    } else {
        fu.lightDir = {0, -1, 0};
        fu.lightColor = glm::vec3(0);
        fu.ambientSky = fu.ambientGround = glm::vec3(1);
    }

    // Shadow map around what the camera looks at.
    const bool shadows = light && light->shadows && fu.shadowStrength > 0 && anyCaster;
    const int shadowRes = shadows ? std::clamp(light->shadowResolution, 256, 4096) : 16;
    if (m.shadowMap.width != shadowRes) {
        m.shadowMap.Ensure(shadowRes, shadowRes, 0, false, 2);
        glBindTexture(GL_TEXTURE_2D, m.shadowMap.depth);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    if (shadows) {
        const float span = std::max(light->shadowDistance, 1.0f);
        glm::vec3 focus = camPos + camFwd * (span * 0.5f);
        if (camFwd.y < -0.05f) focus = camPos + camFwd * std::min(-camPos.y / camFwd.y, span);
        const glm::vec3 L = fu.lightDir;
        const glm::vec3 up = std::abs(L.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        const float back = 100.0f;
        const glm::mat4 lightView = glm::lookAtLH(focus - L * back, focus, up);
        const float half = span * 0.5f;
        glm::mat4 lightProj = glm::orthoLH_NO(-half, half, -half, half, 0.5f, back * 2.0f);
        // Snap to whole texels so edges do not crawl as the camera moves.
        glm::vec4 origin = lightProj * lightView * glm::vec4(0, 0, 0, 1);
        const float texels = shadowRes * 0.5f;
        const glm::vec2 o{origin.x * texels, origin.y * texels};
        const glm::vec2 snapped = glm::round(o);
        lightProj[3][0] += (snapped.x - o.x) / texels;
        lightProj[3][1] += (snapped.y - o.y) / texels;
        const glm::mat4 lightViewProj = lightProj * lightView;
        const glm::mat4 bias =
            glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
        fu.shadowMatrix = bias * lightViewProj;
        fu.shadowOn = true;
        fu.shadowTexel = glm::vec2(std::max(light->shadowSoftness, 0.0f) / shadowRes);

        glBindFramebuffer(GL_FRAMEBUFFER, m.shadowMap.fbo);
        glViewport(0, 0, shadowRes, shadowRes);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(m.shadow.id);
        glUniformMatrix4fv(m.shadowLightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
        glUniform3fv(m.shadowCameraPos, 1, glm::value_ptr(camPos));
        glUniform2fv(m.shadowBend, 1, glm::value_ptr(bend));
        for (std::size_t i = 0; i < firstBlended; ++i) {
            const Batch& b = m.batches[i];
            if (!b.castShadows) continue;
            DrawInstanced(b, m.instanceVbo);
            ++stats_.shadowDrawCalls;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // Camera pass: background.
    glBindFramebuffer(GL_FRAMEBUFFER, m.scene.fbo);
    glViewport(0, 0, sw, sh);
    const Color bg = cam.backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (cam.clearMode == Camera::ClearMode::Gradient) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glUseProgram(m.sky.id);
        glUniform4f(m.skyBottom, cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1);
        glUniform4f(m.skyTop, cam.backgroundTopColor.r, cam.backgroundTopColor.g, cam.backgroundTopColor.b, 1);
        glBindVertexArray(m.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
    }

    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m.shadowMap.depth);
    glActiveTexture(GL_TEXTURE0);

    auto programFor = [&](Material::Kind k) -> const MeshProgram& {
        switch (k) {
        case Material::Kind::Unlit:
        case Material::Kind::Particle:
        case Material::Kind::Additive:
            return m.unlit;
        case Material::Kind::Transparent:
            return m.transparent;
        case Material::Kind::Water:
            return m.water;
        default:
            return m.lit;
        }
    };
    const MeshProgram* current = nullptr;
    auto drawBatch = [&](const Batch& b) {
        const MeshProgram& p = programFor(b.material->kind);
        if (&p != current) {
            current = &p;
            glUseProgram(p.id);
            SetFrameUniforms(p, fu);
        }
        const Material& mat = *b.material;
        glUniform4f(p.color, mat.color.r, mat.color.g, mat.color.b, mat.color.a);
        glUniform1f(p.emission, mat.emission);
        glUniform4f(p.deepColor, mat.deepColor.r, mat.deepColor.g, mat.deepColor.b, mat.deepColor.a);
        glUniform1f(p.foamWidth, mat.foamWidth);
        glUniform1f(p.shadowOn, fu.shadowOn && b.receiveShadows ? 1.0f : 0.0f);
        glBindTexture(GL_TEXTURE_2D, Gpu::Texture(m, mat.texture.Get(), stats_));
        glFrontFace(b.mirrored ? GL_CCW : GL_CW);
        DrawInstanced(b, m.instanceVbo);
        ++stats_.sceneDrawCalls;
    };

    // Opaque.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    for (std::size_t i = 0; i < firstBlended; ++i)
        drawBatch(m.batches[i]);

    // The camera's depth texture, for the blended passes' shaders.
    if (wantDepth) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.scene.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.depthCopy.fbo);
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, m.scene.fbo);
        m.depthValid = true;
        fu.hasDepth = true;
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, m.depthCopy.depth);
        glActiveTexture(GL_TEXTURE0);
        current = nullptr; // frame uniforms again, now with the depth texture
    }

    // Blended, far to near.
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    for (std::size_t i = firstBlended; i < m.batches.size(); ++i) {
        const Batch& b = m.batches[i];
        if (b.material->kind == Material::Kind::Additive)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        drawBatch(b);
    }

    // Particles.
    m.particleData.clear();
    m.particleRanges.clear();
    for (ParticleSystem* ps : ParticleSystem::Enabled()) {
        if (&ps->scene() != scene_ || !ps->isActiveAndEnabled() || ps->particleCount() == 0) continue;
        const int first = static_cast<int>(m.particleData.size());
        m.particleData.resize(first + ps->particleCount());
        const int n = ps->BuildInstances(m.particleData.data() + first);
        m.particleData.resize(first + n);
        m.particleRanges.push_back({ps, first, n, glm::dot(ps->transform().position() - camPos, camFwd)});
    }
    if (!m.particleRanges.empty()) {
        std::sort(m.particleRanges.begin(), m.particleRanges.end(),
                  [](const Impl::ParticleRange& a, const Impl::ParticleRange& b) { return a.distance > b.distance; });
        glBindBuffer(GL_ARRAY_BUFFER, m.particleVbo);
        const std::size_t bytes = m.particleData.size() * sizeof(ParticleSystem::Instance);
        if (m.particleData.size() > m.particleCapacity) {
            m.particleCapacity = std::max<std::size_t>(m.particleData.size() * 2, 512);
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(m.particleCapacity * sizeof(ParticleSystem::Instance)), nullptr,
                         GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m.particleData.data());
        ++stats_.particleUploads;
        glUseProgram(m.particle.id);
        glUniformMatrix4fv(m.particleView, 1, GL_FALSE, glm::value_ptr(view));
        glUniformMatrix4fv(m.particleProj, 1, GL_FALSE, glm::value_ptr(proj));
        glUniform3fv(m.particleCameraPos, 1, glm::value_ptr(camPos));
        glUniform2fv(m.particleBend, 1, glm::value_ptr(bend));
        glDisable(GL_CULL_FACE);
        glBindVertexArray(m.particleVao);
        for (const auto& r : m.particleRanges) {
            const Material* mat = r.system->material.Get();
            const Color c = mat ? mat->color : Color::White();
            const bool additive = mat && mat->kind == Material::Kind::Additive;
            if (additive)
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            else
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glUniform4f(m.particleColor, c.r, c.g, c.b, c.a);
            const Texture* tex = mat ? mat->texture.Get() : nullptr;
            glUniform1f(m.particleHasTexture, tex ? 1.0f : 0.0f);
            glBindTexture(GL_TEXTURE_2D, Gpu::Texture(m, tex, stats_));
            const std::size_t base = static_cast<std::size_t>(r.first) * sizeof(ParticleSystem::Instance);
            glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleSystem::Instance),
                                  reinterpret_cast<void*>(base + offsetof(ParticleSystem::Instance, position)));
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ParticleSystem::Instance),
                                  reinterpret_cast<void*>(base + offsetof(ParticleSystem::Instance, color)));
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, r.count);
            ++stats_.particleDrawCalls;
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CW);

    // Into the frame target (resolving and scaling as needed).
    GLuint source = m.scene.fbo;
    if (needResolve) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.scene.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.resolve.fbo);
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = m.resolve.fbo;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.frame.fbo);
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, W, H, GL_COLOR_BUFFER_BIT, (sw == W && sh == H) ? GL_NEAREST : GL_LINEAR);
    stats_.drawCalls += stats_.sceneDrawCalls + stats_.shadowDrawCalls + stats_.particleDrawCalls;
}

void Renderer::DrawUi(const glm::mat4& viewProj, glm::vec3 camPos, glm::vec2 bend) {
    Impl& m = *impl_;
    const int W = Screen::width(), H = Screen::height();
    m.uiVertices.clear();
    m.uiIndices.clear();
    m.uiDraws.clear();
    for (UiDrawSource* src : uiSources_) {
        m.scratchList.Clear();
        src->BuildDrawList(m.scratchList);
        const UiDrawList& l = m.scratchList;
        // A list that points outside itself is skipped whole rather than read past its end.
        bool valid = true;
        for (std::uint32_t i : l.indices) {
            if (i >= l.vertices.size()) {
                valid = false;
                break;
            }
        }
        for (const UiBatch& b : l.batches) {
            if (static_cast<std::uint64_t>(b.firstIndex) + b.indexCount > l.indices.size()) valid = false;
        }
        if (!valid) {
            Log::Error("Renderer: a UI draw list indexes past its vertices or indices; it is not drawn");
            continue;
        }
        const auto base = static_cast<std::uint32_t>(m.uiVertices.size());
        const auto indexBase = static_cast<std::uint32_t>(m.uiIndices.size());
        m.uiVertices.insert(m.uiVertices.end(), l.vertices.begin(), l.vertices.end());
        for (std::uint32_t i : l.indices)
            m.uiIndices.push_back(i + base);
        for (const UiBatch& b : l.batches) {
            if (b.indexCount > 0) m.uiDraws.push_back({b, indexBase + b.firstIndex});
        }
    }
    if (m.uiDraws.empty()) return;

    glBindVertexArray(m.uiVao);
    const bool vertsChanged =
        m.uiVertices.size() != m.uploadedUiVertices.size() ||
        std::memcmp(m.uiVertices.data(), m.uploadedUiVertices.data(), m.uiVertices.size() * sizeof(UiVertex)) != 0;
    const bool indicesChanged =
        m.uiIndices.size() != m.uploadedUiIndices.size() ||
        std::memcmp(m.uiIndices.data(), m.uploadedUiIndices.data(), m.uiIndices.size() * sizeof(std::uint32_t)) != 0;
    if (vertsChanged) {
        glBindBuffer(GL_ARRAY_BUFFER, m.uiVbo);
        if (m.uiVertices.size() > m.uiVboCapacity) {
            m.uiVboCapacity = std::max<std::size_t>(m.uiVertices.size() * 2, 1024);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.uiVboCapacity * sizeof(UiVertex)), nullptr,
                         GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m.uiVertices.size() * sizeof(UiVertex)),
                        m.uiVertices.data());
        m.uploadedUiVertices.assign(m.uiVertices.begin(), m.uiVertices.end());
        ++stats_.uiUploads;
    }
    if (indicesChanged) {
        if (m.uiIndices.size() > m.uiIboCapacity) {
            m.uiIboCapacity = std::max<std::size_t>(m.uiIndices.size() * 2, 2048);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.uiIboCapacity * sizeof(std::uint32_t)),
                         nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m.uiIndices.size() * sizeof(std::uint32_t)),
                        m.uiIndices.data());
        m.uploadedUiIndices.assign(m.uiIndices.begin(), m.uiIndices.end());
        ++stats_.uiUploads;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, m.frame.fbo);
    glViewport(0, 0, W, H);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(m.ui.id);
    glUniform3fv(m.uiCameraPos, 1, glm::value_ptr(camPos));
    glUniform2fv(m.uiBend, 1, glm::value_ptr(bend));
    const glm::mat4 ortho = glm::ortho(0.0f, static_cast<float>(W), 0.0f, static_cast<float>(H), -1.0f, 1.0f);
    const glm::mat4 identity(1.0f);
    const bool haveCamera = Camera::MainOf(*scene_) != nullptr;
    glActiveTexture(GL_TEXTURE0);
    for (const Impl::UiDraw& d : m.uiDraws) {
        const UiBatch& b = d.batch;
        if (b.worldSpace && !haveCamera) continue;
        if (b.clip.z >= 0 && b.clip.w >= 0) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(b.clip.x, b.clip.y, b.clip.z, b.clip.w);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glUniformMatrix4fv(m.uiModel, 1, GL_FALSE, glm::value_ptr(b.worldSpace ? b.model : identity));
        glUniformMatrix4fv(m.uiViewProj, 1, GL_FALSE, glm::value_ptr(b.worldSpace ? viewProj : ortho));
        glUniform1f(m.uiWorld, b.worldSpace ? 1.0f : 0.0f);
        glUniform1f(m.uiAlphaOnly, b.alphaOnlyTexture ? 1.0f : 0.0f);
        glBindTexture(GL_TEXTURE_2D, Gpu::Texture(m, b.texture, stats_));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::size_t>(d.indexOffset) * 4));
        ++stats_.uiDrawCalls;
    }
    stats_.drawCalls += stats_.uiDrawCalls;
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

bool Renderer::ReadPixels(Texture& out) {
    if (!ok_) {
        Log::Error("Renderer: cannot read the frame: the renderer has no GL context");
        return false;
    }
    Impl& m = *impl_;
    if (drawOnDemand_ || !m.frame.fbo || m.frame.width != Screen::width() || m.frame.height != Screen::height()) {
        DrawFrame();
    }
    const int W = m.frame.width, H = m.frame.height;
    out.Resize(W, H);
    const DriverAllocations driver;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.frame.fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels32().data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The window shows no alpha; neither does a screenshot.
    for (Color32& p : out.pixels32())
        p.a = 255;
    out.SetReadable(true);
    out.Apply();
    return true;
}

bool Renderer::ReadTexture(const Texture& texture, Texture& out) {
    const std::string what = texture.name().empty() ? std::string("a texture") : "the texture " + texture.name();
    if (!SDL_GL_GetCurrentContext()) {
        Log::Error("Renderer: cannot read " + what + ": no GL context is current");
        return false;
    }
    const DriverAllocations driver;
    if (!texture.glName || !glIsTexture(texture.glName)) {
        Log::Error("Renderer: cannot read " + what + ": it was never sent to the GPU");
        return false;
    }
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    // The GPU copy keeps the size of its last upload, whatever the CPU side says now.
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    out.Resize(w, h);
    if (w > 0 && h > 0) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels32().data());
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    out.SetReadable(true);
    out.Apply();
    return true;
}

bool Renderer::SaveScreenshot(const std::string& file) {
    Texture shot;
    if (!ReadPixels(shot)) return false;
    return shot.SavePng(file);
}

} // namespace th
