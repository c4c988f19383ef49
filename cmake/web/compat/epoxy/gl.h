// The renderer includes libepoxy's header on the desktop; in the browser the
// GL entry points are emscripten's WebGL 2 (OpenGL ES 3.0) ones.
//
// Until the renderer has its own seam for the few desktop-only calls, the
// web build maps them here so that it compiles: glDrawBuffer(GL_NONE) as
// glDrawBuffers, and texture read-back and sizes as no-ops (a screenshot
// of a texture comes back empty in the browser). Remove these stopgaps
// once the renderer no longer calls them.
#pragma once
#include <GLES3/gl3.h>
#include <GLES3/gl2ext.h>

#ifndef GL_TEXTURE_WIDTH
#define GL_TEXTURE_WIDTH 0x1000
#endif
#ifndef GL_TEXTURE_HEIGHT
#define GL_TEXTURE_HEIGHT 0x1001
#endif

// A WebGL 2 context is what OpenGL 3.3 core gives the renderer, so the
// version check in the window passes with the desktop's minimum.
static inline int epoxy_gl_version(void) { return 33; }

static inline void glDrawBuffer(GLenum buffer) { glDrawBuffers(1, &buffer); }

static inline void glGetTexLevelParameteriv(GLenum, GLint, GLenum, GLint* value) { *value = 0; }
static inline void glGetTexImage(GLenum, GLint, GLenum, GLenum, void*) {}
