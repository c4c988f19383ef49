// The renderer's GL plumbing: programs, render targets, asset uploads and the
// instanced draw every mesh pass uses.
#include <algorithm>
#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/render/GlPlatform.h"
#include "engine/render/Mesh.h"
#include "engine/render/RendererInternal.h"
#include "engine/render/Shaders.h"
#include "engine/render/Texture.h"

namespace th::rendering {
namespace {

// Joins four strings into one shader source, in the order prelude, common code, defines, body, so
// a #define passed in reaches the body but comes too late to switch anything in the common part.
// Returns 0 after logging the driver's message if compilation fails; the caller owns a non-zero
// result and has to delete it.
GLuint Compile(GLenum type, const char* defines, const char* body, const char* what) {
    // Desktop GL 3.3 core or ES 3.0 (WebGL 2): the context says which.
    const char* sources[] = {ShaderPrelude(CurrentGlVersion().flavor), shaders::kCommon, defines, body};
    GLuint s = glCreateShader(type);
    // A null length array tells GL that the strings end at their terminating zero, and the count
    // of 4 has to match the array above.
    glShaderSource(s, 4, sources, nullptr);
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

} // namespace

// Both stages are compiled before either result is checked, so one run reports the errors of both.
// On success id holds the linked program; on failure the surviving shader or the unlinked program
// is deleted and false is returned.
bool Program::Build(const char* vs, const char* fs, const char* defines, const char* what) {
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
    // Deleting a shader that is still attached only marks it. GL frees it together with the
    // program, so nothing has to remember the shader names after this.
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

// Builds one variant of the shared mesh shaders, picked by the defines, then looks up its uniform
// locations once so that the draw loops don't search by name.
bool MeshProgram::Make(const char* defines, const char* what) {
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
    // glUniform1i writes to the program in use, hence the bind first. Sampler units are program
    // state and survive later program switches, so they are set once here: 0 for the material's
    // texture, 1 for the shadow map that DrawOpaque binds, 2 for the depth texture.
    glUseProgram(id);
    glUniform1i(texture, 0);
    glUniform1i(shadowMap, 1);
    glUniform1i(depthTexture, 2);
    return true;
}

// Works on the texture bound to the active unit, so bind it first. The same filter serves both
// directions, which limits it to GL_NEAREST or GL_LINEAR. Setting it also matters for textures
// with a single level: GL's default minifying filter expects mipmaps and would leave them
// incomplete.
void SetSampling(GLint filter, GLint wrap) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// Textures and renderbuffers have separate name spaces, so the flags choose the matching delete
// call; the wrong one could delete an unrelated object with the same number. Ensure depends on the
// reset at the end, because its renderbuffer branches leave the flags as they find them.
void Target::Release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (colorIsTexture && color) glDeleteTextures(1, &color);
    if (!colorIsTexture && color) glDeleteRenderbuffers(1, &color);
    if (depthIsTexture && depth) glDeleteTextures(1, &depth);
    if (!depthIsTexture && depth) glDeleteRenderbuffers(1, &depth);
    *this = Target{};
}

// Makes the framebuffer, or keeps it when size and sample count are unchanged. The colour,
// depthMode and store arguments are not compared, so a given Target has to be asked for with the
// same ones each time. depthMode 0 means no depth, 1 a renderbuffer, 2 a texture that can be
// sampled; with more than one sample, store decides the kind instead.
void Target::Ensure(int w, int h, int s, bool withColor, int depthMode, MultisampleStore store) {
    // On this early return the framebuffer binding is left alone, while a rebuild leaves the new
    // one bound. Callers therefore bind the target themselves before drawing.
    if (fbo && w == width && h == height && s == samples) return;
    Release();
    width = w;
    height = h;
    samples = s;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (withColor) {
        if (s > 1 && store == MultisampleStore::Textures) {
            // A texture, so the resolve can read its samples.
            colorIsTexture = true;
            glGenTextures(1, &color);
            AttachMultisampleTexture(color, GL_COLOR_ATTACHMENT0, GL_RGBA8, s, w, h);
        } else if (s > 1) {
            // Resolved by a blit into a texture of the same format.
            glGenRenderbuffers(1, &color);
            AttachMultisampleRenderbuffer(color, GL_COLOR_ATTACHMENT0, GL_RGBA8, s, w, h);
        } else {
            colorIsTexture = true;
            glGenTextures(1, &color);
            glBindTexture(GL_TEXTURE_2D, color);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            SetSampling(GL_LINEAR, GL_CLAMP_TO_EDGE);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        }
    } else {
        // Desktop GL 3.3 treats a framebuffer as incomplete when its draw buffer names an empty
        // attachment, so a depth-only target such as the shadow map needs colour output turned
        // off.
        DrawNoColor();
    }
    if (depthMode != 0 && s > 1 && store == MultisampleStore::Textures) {
        // A texture, so the camera's depth texture can be copied from its first samples.
        depthIsTexture = true;
        glGenTextures(1, &depth);
        AttachMultisampleTexture(depth, GL_DEPTH_ATTACHMENT, GL_DEPTH_COMPONENT24, s, w, h);
    } else if (depthMode != 0 && s > 1) {
        // The camera's depth texture is resolved from it by a blit: the same format.
        glGenRenderbuffers(1, &depth);
        AttachMultisampleRenderbuffer(depth, GL_DEPTH_ATTACHMENT, GL_DEPTH_COMPONENT24, s, w, h);
    } else if (depthMode == 1) {
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    } else if (depthMode == 2) {
        depthIsTexture = true;
        glGenTextures(1, &depth);
        glBindTexture(GL_TEXTURE_2D, depth);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        // ES 3.0 does not filter depth textures linearly unless they are in comparison mode, so
        // nearest is the default here. DrawShadows switches its map to linear together with the
        // comparison mode.
        SetSampling(GL_NEAREST, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    }
    // An incomplete target is logged but keeps its names and size, so the next Ensure with the
    // same size returns early and the message appears once per rebuild rather than once per frame.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("Renderer: a " + std::to_string(w) + " x " + std::to_string(h) +
                   " render target is incomplete (status " + std::to_string(status) + ")");
    }
}

// Writes to the program in use, so p has to be bound already. The values stay in the program,
// which is why MeshPass::Draw calls this on a program change and not per batch. The material's
// colour, emission, deep colour and foam width are set there instead, and shadowOn is overwritten
// there for each batch.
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

namespace {

// Points attributes 4 to 7 at the four columns of the instance matrices, starting at the batch's
// first one. GL 3.3 and ES 3.0 have no base-instance draw, so the start goes into the pointers:
// with firstInstance 10 the base is 640 bytes, and column 2 begins at 640 + 32 = 672.
void BindInstances(GLuint vbo, std::uint32_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const std::size_t base = static_cast<std::size_t>(firstInstance) * sizeof(glm::mat4);
    for (int c = 0; c < 4; ++c) {
        glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                              reinterpret_cast<void*>(base + static_cast<std::size_t>(c) * sizeof(glm::vec4)));
    }
}

} // namespace

// Draws one batch with whatever program, textures and state are current. The mesh must have been
// through Gpu::MeshBuffers, and instanceVbo must already hold the batch's matrices. The index
// offset is in bytes, 4 per index, so a submesh starting at index 300 is read from byte 1200.
void DrawInstanced(const Batch& b, GLuint instanceVbo) {
    const Mesh::Submesh sm = b.mesh->GetSubmesh(b.submesh);
    // Bound before BindInstances because attribute pointers are stored in the bound vertex array;
    // in the other order they would land in the previous mesh's.
    glBindVertexArray(b.mesh->glVao);
    BindInstances(instanceVbo, b.firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<std::size_t>(sm.firstIndex) * 4),
                            static_cast<GLsizei>(b.instanceCount));
}

// Draws one triangle without vertex attributes into the framebuffer and viewport the caller has
// set. The core profile refuses to draw without a vertex array, hence the empty one. Unit 0 is
// made active again because the texture binds of the other passes rely on it.
void DrawFromSamples(const Renderer::Impl& m, const Program& program, GLuint source) {
    glUseProgram(program.id);
    glActiveTexture(GL_TEXTURE0 + kResolveUnit);
    BindMultisampleTexture(source);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(m.emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// ------------------------------------------------------------------ assets

GLuint Gpu::Texture(Renderer::Impl& m, const th::Texture* t, RenderStats& stats) {
    // With no texture the 1 x 1 white one stands in, so callers can bind the result without a
    // check of their own.
    if (!t) return m.whiteTexture;
    if (t->glName && t->uploadedRevision == t->revision()) return t->glName;
    // When the pixels can't be read or the size is zero, the last upload stays in use if there is
    // one, and white otherwise.
    if (!t->readable() || t->width() <= 0 || t->height() <= 0) return t->glName ? t->glName : m.whiteTexture;
    if (!t->glName) {
        glGenTextures(1, &t->glName);
        // The entry keeps its own copy of the GL name, since Sweep needs it when the texture
        // object itself is gone.
        m.textures.push_back({Ref<th::Texture>(const_cast<th::Texture*>(t)), t->glName});
    }
    glBindTexture(GL_TEXTURE_2D, t->glName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Has to come before the upload: glTexImage2D copies the pixels during the call, so a write
    // that lands later would miss this revision.
    t->AwaitWriters();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t->pixels32().data());
    // Filter and wrap are set together with the pixels, so a change to either reaches GL at the
    // next upload and not before.
    SetSampling(t->filter == th::Texture::Filter::Point ? GL_NEAREST : GL_LINEAR,
                t->wrap == th::Texture::Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    t->uploadedRevision = t->revision();
    // The uploaded size is kept apart from the current one for ReadTexture, which sizes its read
    // by what the GPU holds.
    t->uploadedWidth = t->width();
    t->uploadedHeight = t->height();
    ++stats.textureUploads;
    return t->glName;
}

// Brings a mesh's GL buffers up to its current revision. The vertex array and attribute layout are
// made once; later revisions refill the same buffer names, so the recorded layout stays valid. It
// leaves this mesh's vertex array bound.
void Gpu::MeshBuffers(Renderer::Impl& m, const Mesh& mesh, RenderStats& stats) {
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
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
        glEnableVertexAttribArray(2);
        // Normalised bytes: the shader sees 0 to 255 as 0.0 to 1.0, so a channel of 51 arrives as
        // 0.2.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(GpuVertex, color)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, uv)));
        // The matrix columns are enabled here and advance once per instance. Their pointers are
        // left to BindInstances, because they depend on the batch being drawn.
        for (int c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(4 + c);
            glVertexAttribDivisor(4 + c, 1);
        }
    }
    // The position count decides the vertex count. Shorter arrays are padded and longer ones cut:
    // with 4 positions and 2 normals, vertices 2 and 3 get the up vector (0, 1, 0). The staging
    // array is shared by all meshes, so its memory is reused from one upload to the next.
    const std::size_t n = mesh.positions.size();
    m.staging.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        GpuVertex& v = m.staging[i];
        v.position = mesh.positions[i];
        v.normal = i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0, 1, 0);
        v.color = i < mesh.colors.size() ? mesh.colors[i] : Color32{};
        v.uv = i < mesh.uvs.size() ? mesh.uvs[i] : glm::vec2(0);
    }
    // The index buffer binding belongs to the bound vertex array. Without this line, binding glIbo
    // below would swap the indices of whichever mesh was bound last.
    glBindVertexArray(mesh.glVao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.glVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(GpuVertex)), m.staging.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.glIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    mesh.uploadedRevision = mesh.revision();
    ++stats.meshUploads;
}

// Deletes the GL objects whose mesh or texture no longer exists, using the names stored in the
// entries. It needs the context to be current; DrawFrame runs it before drawing anything.
void Gpu::Sweep(Renderer::Impl& m) {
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

} // namespace th::rendering
