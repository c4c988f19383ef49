#pragma once
// GLSL sources of the renderer (internal to engine/render).
namespace th::shaders {

extern const char* const kCommon;     // the world bend (after rendering::ShaderPrelude)
extern const char* const kMeshVertex; // lit, unlit, transparent, water (by defines)
extern const char* const kMeshFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
// A full-screen triangle, and the multisampled scene's colour averaged (the
// resolve) or its first depth sample copied (the camera's depth texture).
extern const char* const kFullScreenVertex;
extern const char* const kResolveFragment;
extern const char* const kDepthResolveFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

} // namespace th::shaders
