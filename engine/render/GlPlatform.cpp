/*
 * Hides the differences between desktop GL and GLES behind a few functions: reading the context's
 * version, the text that opens a shader, and how multisampled targets are stored, attached and
 * resolved. The flavor parsed from the version string picks the shader prelude and the multisample
 * store, and the store in turn decides which limits cap the sample count. The functions act on the
 * current context, and the attach helpers and DrawNoColor change whichever framebuffer is bound,
 * so the caller binds its own first. The probe and the pixel readback build temporary framebuffers
 * and put the previous bindings back.
 */
#include "engine/render/GlPlatform.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace th::rendering {

// Skips the ES prefix if there is one, then needs "major.minor" right at the start of what is
// left. `out` is written only on success, so a caller's value survives a failed parse.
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
    // %n does not count towards sscanf's result, so 2 means that both numbers were read. "4.5
    // (Core Profile)" gives 4 and 5; text that starts with a letter converts nothing and fails.
    if (std::sscanf(p, "%d.%d%n", &major, &minor, &used) != 2 || used == 0 || major <= 0) return false;
    v.major = major;
    v.minor = minor;
    out = v;
    return true;
}

GlVersion CurrentGlVersion() {
    GlVersion v;
    // glGetString returns null without a current context; the parser rejects that, and the 0.0
    // returned here then fails GlVersionIsEnough.
    if (!ParseGlVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)), v)) return GlVersion{};
    return v;
}

bool GlVersionIsEnough(const GlVersion& v) {
    // Folds the version into one number to compare: 4.5 becomes 45 and passes 33, while desktop
    // 3.2 becomes 32 and fails. This relies on minor versions of one digit.
    const int at = v.major * 10 + v.minor;
    return v.flavor == GlFlavor::Es ? at >= 30 : at >= 33;
}

const char* ShaderPrelude(GlFlavor flavor) {
    // GLSL wants #version before anything but blanks and comments, so this text has to come first
    // in the source.
    if (flavor == GlFlavor::Desktop) return "#version 330 core\n";
    return "#version 300 es\n"
           "precision highp float;\n"
           "precision highp int;\n"
           "precision highp sampler2D;\n"
           "precision highp sampler2DShadow;\n";
}

// Built against GLES 3.0 headers (the web build's), multisampled textures are
// not even named; the renderer then keeps its samples in renderbuffers.
#if defined(GL_TEXTURE_2D_MULTISAMPLE) && defined(GL_MAX_COLOR_TEXTURE_SAMPLES)
bool HasMultisampleTextures(GlFlavor flavor) {
    return flavor == GlFlavor::Desktop;
}

// Needs the target framebuffer bound already. It leaves no multisampled texture bound on the
// active unit.
void AttachMultisampleTexture(GLuint texture, GLenum attachment, GLenum format, int samples, int width, int height) {
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture);
    // GL_TRUE asks for fixed sample locations. The attachments of one framebuffer must agree on
    // this to be complete, so colour and depth both go through here with the same value.
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, format, width, height, GL_TRUE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D_MULTISAMPLE, texture, 0);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
}

void BindMultisampleTexture(GLuint texture) {
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture);
}

static int MaxMultisampleTextureSamples() {
    GLint color = 1, depth = 1;
    glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &color);
    glGetIntegerv(GL_MAX_DEPTH_TEXTURE_SAMPLES, &depth);
    // Colour and depth targets share one sample count, so the smaller limit decides. Both start at
    // 1, which stays if a query writes nothing.
    return std::min(color, depth);
}
#else
bool HasMultisampleTextures(GlFlavor) {
    return false;
}
void AttachMultisampleTexture(GLuint, GLenum, GLenum, int, int, int) {}
void BindMultisampleTexture(GLuint) {}
static int MaxMultisampleTextureSamples() {
    return 1;
}
#endif

MultisampleStore MultisampleStoreFor(GlFlavor flavor) {
    // Follows HasMultisampleTextures, so a build whose headers lack the texture enums falls back
    // to renderbuffers on desktop too.
    return HasMultisampleTextures(flavor) ? MultisampleStore::Textures : MultisampleStore::Renderbuffers;
}

int MaxMultisampleSamples(MultisampleStore store) {
    // ES 3.0 promises every sample count up to GL_MAX_SAMPLES for its
    // renderable non-integer formats, RGBA8 and DEPTH_COMPONENT24 among them.
    GLint samples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    // Textures have limits of their own that may lie below GL_MAX_SAMPLES: 8 in general but 4 for
    // depth textures gives 4.
    if (store == MultisampleStore::Textures) samples = std::min(samples, MaxMultisampleTextureSamples());
    return std::max(1, static_cast<int>(samples));
}

void AttachMultisampleRenderbuffer(GLuint renderbuffer, GLenum attachment, GLenum format, int samples, int width,
                                   int height) {
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

namespace {

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

} // namespace

// Builds a multisampled source and two single-sampled targets, clears the source to a known
// colour, blits colour and depth apart, and reads one pixel back. `why` is set only on failure,
// and every outcome runs through the same cleanup at the end.
bool ResolvesMultisampleRenderbuffers(int samples, std::string& why) {
    constexpr int kSize = 4;
    // Errors left by someone else are not the probe's. (Bounded: a lost
    // context may keep reporting.)
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    // Read and draw bindings are saved separately because they may differ, and binding
    // GL_FRAMEBUFFER below replaces both.
    GLint previousRead = 0, previousDraw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    GLfloat previousClear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previousClear);

    GLuint fbos[3] = {}, renderbuffers[2] = {}, textures[2] = {};
    glGenFramebuffers(3, fbos);
    glGenRenderbuffers(2, renderbuffers);
    glGenTextures(2, textures);
    const GLuint multi = fbos[0], colorInto = fbos[1], depthInto = fbos[2];

    glBindFramebuffer(GL_FRAMEBUFFER, multi);
    AttachMultisampleRenderbuffer(renderbuffers[0], GL_COLOR_ATTACHMENT0, GL_RGBA8, samples, kSize, kSize);
    AttachMultisampleRenderbuffer(renderbuffers[1], GL_DEPTH_ATTACHMENT, GL_DEPTH_COMPONENT24, samples, kSize, kSize);
    const GLenum multiStatus = glCheckFramebufferStatus(GL_FRAMEBUFFER);

    glBindFramebuffer(GL_FRAMEBUFFER, colorInto);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    // Same size and format as the multisampled side: ES 3.0 refuses a multisample resolve between
    // different formats or rectangles.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[0], 0);
    const GLenum colorStatus = glCheckFramebufferStatus(GL_FRAMEBUFFER);

    glBindFramebuffer(GL_FRAMEBUFFER, depthInto);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kSize, kSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, textures[1], 0);
    // This target has no colour attachment. Desktop GL 3.3 would call it incomplete if its draw
    // buffer still named one.
    DrawNoColor();
    const GLenum depthStatus = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindTexture(GL_TEXTURE_2D, 0);

    bool ok = false;
    if (multiStatus != GL_FRAMEBUFFER_COMPLETE) {
        why = "a " + std::to_string(samples) + "x multisampled target is incomplete (status " + Hex(multiStatus) + ")";
    } else if (colorStatus != GL_FRAMEBUFFER_COMPLETE || depthStatus != GL_FRAMEBUFFER_COMPLETE) {
        why = "a target to resolve into is incomplete (status " +
              Hex(colorStatus != GL_FRAMEBUFFER_COMPLETE ? colorStatus : depthStatus) + ")";
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, multi);
        // A scissor box or write mask left by earlier drawing would restrict the clear, and the
        // colour check would then fail for the wrong reason.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        // Full and zero channels come back exactly as 255 and 0, so the check needs no tolerance.
        // `pixel` starts as zeros, so a readback that writes nothing also fails.
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, multi);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, colorInto);
        glBlitFramebuffer(0, 0, kSize, kSize, 0, 0, kSize, kSize, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Read before the depth blit, so that the message can tell which of the two resolves
        // failed.
        const GLenum colorError = glGetError();
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, depthInto);
        glBlitFramebuffer(0, 0, kSize, kSize, 0, 0, kSize, kSize, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        const GLenum depthError = glGetError();
        std::uint8_t pixel[4] = {};
        glBindFramebuffer(GL_READ_FRAMEBUFFER, colorInto);
        glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        if (colorError != GL_NO_ERROR) {
            why = "resolving a " + std::to_string(samples) + "x colour target by a blit fails (GL error " +
                  Hex(colorError) + ")";
        } else if (depthError != GL_NO_ERROR) {
            why = "resolving a " + std::to_string(samples) + "x depth target by a blit fails (GL error " +
                  Hex(depthError) + ")";
        } else if (pixel[0] != 255 || pixel[1] != 0 || pixel[2] != 255) {
            why = "resolving a " + std::to_string(samples) + "x colour target by a blit gives the wrong colour";
        } else {
            ok = true;
        }
    }
    glClearColor(previousClear[0], previousClear[1], previousClear[2], previousClear[3]);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    glDeleteTextures(2, textures);
    glDeleteRenderbuffers(2, renderbuffers);
    glDeleteFramebuffers(3, fbos);
    // Nor are the errors it caused anyone else's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    return ok;
}

// Uses the array call because ES has no glDrawBuffer. The setting is stored in the bound
// framebuffer object, so it lasts for that target and does not touch others.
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
    // Only the read binding is used and restored; the draw framebuffer stays bound throughout.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        GLint previousPack = 0;
        glGetIntegerv(GL_PACK_ALIGNMENT, &previousPack);
        // Rows must follow each other without padding. With an alignment of 8, a row 3 texels wide
        // (12 bytes) would be padded to 16 and shift the rows after it.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glPixelStorei(GL_PACK_ALIGNMENT, previousPack);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glDeleteFramebuffers(1, &fbo);
    return complete;
}

} // namespace th::rendering
