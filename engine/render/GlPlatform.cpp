#include "engine/render/GlPlatform.h"

#include <cstdio>
#include <cstring>

namespace th::rendering {

bool ParseGlVersion(const char* text, GlVersion& out) {
    if (!text) return false;
    GlVersion v;
    const char* p = text;
    static constexpr char kEs[] = "OpenGL ES ";
    if (std::strncmp(p, kEs, sizeof kEs - 1) == 0) {
        v.flavor = GlFlavor::Es;
        p += sizeof kEs - 1;
        // "OpenGL ES-CM 1.1" and the like are not ours, and fail below.
    }
    int major = 0, minor = 0, used = 0;
    if (std::sscanf(p, "%d.%d%n", &major, &minor, &used) != 2 || used == 0 || major <= 0) return false;
    v.major = major;
    v.minor = minor;
    out = v;
    return true;
}

GlVersion CurrentGlVersion() {
    GlVersion v;
    if (!ParseGlVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)), v)) return GlVersion{};
    return v;
}

bool GlVersionIsEnough(const GlVersion& v) {
    const int at = v.major * 10 + v.minor;
    return v.flavor == GlFlavor::Es ? at >= 30 : at >= 33;
}

const char* ShaderPrelude(GlFlavor flavor) {
    if (flavor == GlFlavor::Desktop) return "#version 330 core\n";
    return "#version 300 es\n"
           "precision highp float;\n"
           "precision highp int;\n"
           "precision highp sampler2D;\n"
           "precision highp sampler2DShadow;\n";
}

// Built against GLES 3.0 headers (the web build's), multisampled textures are
// not even named; the renderer then never asks for them.
#if defined(GL_TEXTURE_2D_MULTISAMPLE)
bool HasMultisampleTextures(GlFlavor flavor) {
    return flavor == GlFlavor::Desktop;
}

void AttachMultisampleTexture(GLuint texture, GLenum attachment, GLenum format, int samples, int width, int height) {
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture);
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, format, width, height, GL_TRUE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D_MULTISAMPLE, texture, 0);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
}

void BindMultisampleTexture(GLuint texture) {
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture);
}
#else
bool HasMultisampleTextures(GlFlavor) {
    return false;
}
void AttachMultisampleTexture(GLuint, GLenum, GLenum, int, int, int) {}
void BindMultisampleTexture(GLuint) {}
#endif

void DrawNoColor() {
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
}

bool ReadTexturePixels(GLuint texture, int width, int height, void* rgba) {
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        GLint previousPack = 0;
        glGetIntegerv(GL_PACK_ALIGNMENT, &previousPack);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glPixelStorei(GL_PACK_ALIGNMENT, previousPack);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glDeleteFramebuffers(1, &fbo);
    return complete;
}

} // namespace th::rendering
