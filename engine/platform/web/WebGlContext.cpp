// The window asks SDL for the desktop's OpenGL 3.3 core context. In the
// browser the same renderer runs on WebGL 2, which SDL gives as an OpenGL
// ES 3.0 context: the web build links SDL_GL_SetAttribute through this
// wrapper (-Wl,--wrap, cmake/Web.cmake), which turns the desktop request
// into that one and passes every other attribute on as it is.
#include <SDL.h>

extern "C" int __real_SDL_GL_SetAttribute(SDL_GLattr attr, int value);

extern "C" int __wrap_SDL_GL_SetAttribute(SDL_GLattr attr, int value) {
    switch (attr) {
    case SDL_GL_CONTEXT_PROFILE_MASK:
        value = SDL_GL_CONTEXT_PROFILE_ES;
        break;
    case SDL_GL_CONTEXT_MAJOR_VERSION:
        value = 3;
        break;
    case SDL_GL_CONTEXT_MINOR_VERSION:
        value = 0;
        break;
    default:
        break;
    }
    return __real_SDL_GL_SetAttribute(attr, value);
}
