#pragma once
// What differs between desktop OpenGL 3.3 core and OpenGL ES 3.0 (WebGL 2),
// kept in one place so the renderer has one code path. Where both have the
// same call (glDrawBuffers, reading a texture through a framebuffer) that call
// is the only one used, so the desktop runs and tests what a browser runs.
#include <string>

#include <epoxy/gl.h>

namespace th::rendering {

enum class GlFlavor { Desktop, Es };

struct GlVersion {
    GlFlavor flavor = GlFlavor::Desktop;
    int major = 0;
    int minor = 0;
};

// Reads a GL_VERSION string: "4.5 (Core Profile) Mesa 22.3.6" or
// "OpenGL ES 3.0 (WebGL 2.0 (OpenGL ES 3.0 Chromium))". False when it is neither.
bool ParseGlVersion(const char* text, GlVersion& out);

// The current context's version; {Desktop, 0, 0} when it cannot be read.
GlVersion CurrentGlVersion();

// Whether the renderer runs on it: desktop 3.3 or newer, ES 3.0 or newer.
bool GlVersionIsEnough(const GlVersion& v);

// The text every shader starts with: the version line, and for ES the default
// precisions (ES has none for float in fragment shaders, nor for shadow samplers).
const char* ShaderPrelude(GlFlavor flavor);

// Multisampled textures (desktop 3.2, ES 3.1): the resolve programs read their samples.
bool HasMultisampleTextures(GlFlavor flavor);

// What carries the renderer's MSAA. Textures: the 3D pass draws into
// multisampled textures, resolved by a draw of its own (the colour's average,
// the depth copy's first sample). Renderbuffers (ES 3.0, WebGL 2): it draws
// into multisampled renderbuffers, resolved by glBlitFramebuffer into
// single-sampled targets of the same size and format (colour and depth).
enum class MultisampleStore { Textures, Renderbuffers };
MultisampleStore MultisampleStoreFor(GlFlavor flavor);

// The most samples the current context gives a target of the renderer's
// formats (RGBA8 colour, 24-bit depth) in STORE; 1 when it has none.
int MaxMultisampleSamples(MultisampleStore store);

// Whether the current context resolves a SAMPLES x target of the renderer's
// formats from renderbuffers, colour and depth, by blits (a small one is made,
// cleared, resolved and dropped; the bound framebuffers are kept). False with
// the reason in WHY when it does not: a browser may refuse what the standard
// allows.
bool ResolvesMultisampleRenderbuffers(int samples, std::string& why);

// A multisampled renderbuffer (made with glGenRenderbuffers) of SAMPLES x
// FORMAT, WIDTH x HEIGHT, attached to the bound framebuffer at ATTACHMENT.
void AttachMultisampleRenderbuffer(GLuint renderbuffer, GLenum attachment, GLenum format, int samples, int width,
                                   int height);

// A multisampled TEXTURE (made with glGenTextures) of SAMPLES x FORMAT, WIDTH
// x HEIGHT, attached to the bound framebuffer at ATTACHMENT; and binding one
// (0: none) to the active texture unit. Only where HasMultisampleTextures.
void AttachMultisampleTexture(GLuint texture, GLenum attachment, GLenum format, int samples, int width, int height);
void BindMultisampleTexture(GLuint texture);

// The bound draw framebuffer draws no colour (a depth-only target).
void DrawNoColor();

// Level 0 of a 2D RGBA texture of WIDTH x HEIGHT texels (the size it was
// uploaded at: ES cannot ask a texture its size) into RGBA (tightly packed,
// bottom row first), through a framebuffer of its own and glReadPixels. Keeps
// the bound framebuffers. False, with nothing written, when the texture cannot
// be attached.
bool ReadTexturePixels(GLuint texture, int width, int height, void* rgba);

} // namespace th::rendering
