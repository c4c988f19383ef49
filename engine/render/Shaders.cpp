/*
 * Holds the renderer's GLSL as raw strings. The mesh, shadow, particle and UI vertex shaders call
 * BendWorld, and the mesh fragment shader reads uCameraPos; both are declared in kCommon alone, so
 * kCommon has to stand ahead of them in the compiled text. Scene geometry goes from model to world
 * space, is bent there, and only then is projected, which keeps shading, shadows and depth in
 * agreement about where a surface lies. WATER and UNLIT select variants of the mesh pair, so a
 * varying changed in one half must change in the other.
 */
#include "engine/render/Shaders.h"

namespace th::shaders {

// The bend mirrors CurvedWorldController::BendDrop: uBend.x is
// curvatureSize * kCurvatureScale, uBend.y the flat radius.
const char* const kCommon = R"(
uniform vec3 uCameraPos;
uniform vec2 uBend;
vec3 BendWorld(vec3 p) {
    float d = length(p.xz - uCameraPos.xz);
    float k = max(0.0, d - uBend.y);
    p.y -= uBend.x * k * k;
    return p;
}
)";

// The order is model, swell, bend, projection: the swell reads the unbent x and z, so the pattern
// stays fixed to the world as the camera moves. The shadow coordinate comes from the bent position
// because kShadowVertex bends its casters too. With uBend = (0.001, 20), a point 50 units away has
// k = 30 and drops by 0.9. The matrix aModel takes attribute locations 4 to 7.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform float uTime;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out vec4 vShadow;
#ifdef WATER
// A slow swell of three crossing waves; small enough to keep the shore line.
float Wave(vec2 p, float t) {
    return 0.07 * sin(dot(p, vec2(0.21, 0.13)) + t * 1.1)
         + 0.05 * sin(dot(p, vec2(-0.17, 0.29)) + t * 1.7)
         + 0.03 * sin(dot(p, vec2(0.41, -0.37)) + t * 2.3);
}
#endif
void main() {
    vec4 w = aModel * vec4(aPosition, 1.0);
#ifdef WATER
    w.y += Wave(w.xz, uTime);
#endif
    vec3 bw = BendWorld(w.xyz);
    vWorld = bw;
    vNormal = normalize(mat3(aModel) * aNormal);
    vColor = aColor;
    vUv = aUv;
    vShadow = uShadowMatrix * vec4(bw, 1.0);
    gl_Position = uViewProj * vec4(bw, 1.0);
}
)";

// Outside the shadow map a surface counts as lit; the bias triples as the surface turns edge-on to
// the light. Surfaces facing away skip the map and get sh = 0, yet the wrap still leaves them some
// sun: at ndl = 0 it is 0.2 / 1.2 = 0.17 before shadow strength. In water, shallow rises with
// depth: 0 at the shore gives uColor, and 2 units give 1 - exp(-0.6) = 0.45 towards uDeepColor.
// Without a depth texture it stays 0.6, with no foam. Fog from 20 to 60 gives f = 0.25 at distance
// 30, smoothed to 0.16.
const char* const kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in vec4 vShadow;
out vec4 fragColor;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform float uEmission;
uniform vec3 uLightDir;       // the way the light travels
uniform vec3 uLightColor;     // colour x intensity
uniform vec3 uAmbientSky;     // colour x intensity
uniform vec3 uAmbientGround;
uniform sampler2DShadow uShadowMap;
uniform float uShadowOn;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;    // filter step in shadow-map uv
uniform float uShadowBias;
uniform vec3 uFogColor;
uniform vec2 uFog;            // start, end; end <= start: none
uniform float uTime;
#ifdef WATER
uniform sampler2D uDepthTexture;
uniform float uHasDepth;
uniform vec2 uViewport;
uniform vec2 uNearFar;
uniform vec4 uDeepColor;
uniform float uFoamWidth;
uniform vec3 uSkyColor;
float LinearDepth(float d) {
    float z = d * 2.0 - 1.0;
    return 2.0 * uNearFar.x * uNearFar.y / (uNearFar.y + uNearFar.x - z * (uNearFar.y - uNearFar.x));
}
#endif

float Shadow(vec3 n) {
    if (uShadowOn < 0.5) return 1.0;
    vec3 s = vShadow.xyz / vShadow.w;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    float slope = 1.0 - clamp(dot(n, -uLightDir), 0.0, 1.0);
    float ref = s.z - uShadowBias * (1.0 + 2.0 * slope);
    // 3 x 3 taps of the hardware's 2 x 2 comparison: a soft edge.
    float sum = 0.0;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            sum += texture(uShadowMap, vec3(s.xy + vec2(x, y) * uShadowTexel, ref));
        }
    }
    return sum / 9.0;
}

vec3 ApplyFog(vec3 c) {
    if (uFog.y <= uFog.x) return c;
    float d = length(vWorld - uCameraPos);
    float f = clamp((d - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    return mix(c, uFogColor, f * f * (3.0 - 2.0 * f));
}

void main() {
    vec4 albedo = uColor * vColor * texture(uTexture, vUv);
#ifdef WATER
    // Faceted water: the normal of each wave triangle.
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    if (n.y < 0.0) n = -n;
#else
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
#endif

#ifdef UNLIT
    vec3 c = albedo.rgb;
#else
    float ndl = dot(n, -uLightDir);
    // A slightly wrapped terminator keeps the shapes soft and toy-like.
    float sun = clamp((ndl + 0.2) / 1.2, 0.0, 1.0);
    float sh = ndl > 0.0 ? Shadow(n) : 0.0;
    sun *= mix(1.0 - uShadowStrength, 1.0, sh);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 lit = ambient + uLightColor * sun;
#ifdef WATER
    vec3 viewDir = normalize(uCameraPos - vWorld);
    float shallow = 0.6;
    float foam = 0.0;
    if (uHasDepth > 0.5) {
        vec2 suv = gl_FragCoord.xy / uViewport;
        float sceneDepth = LinearDepth(texture(uDepthTexture, suv).r);
        float waterDepth = max(sceneDepth - LinearDepth(gl_FragCoord.z), 0.0);
        shallow = 1.0 - exp(-waterDepth * 0.3);
        float wobble = 0.25 * sin(vWorld.x * 1.7 + uTime * 1.3) * sin(vWorld.z * 1.3 - uTime);
        foam = 1.0 - smoothstep(uFoamWidth * (0.55 + wobble), uFoamWidth * (0.75 + wobble), waterDepth);
    }
    vec3 water = mix(uColor.rgb, uDeepColor.rgb, shallow);
    float fresnel = pow(1.0 - clamp(dot(n, viewDir), 0.0, 1.0), 4.0);
    water = mix(water, uSkyColor, fresnel * 0.45);
    vec3 c = water * lit;
    vec3 h = normalize(viewDir - uLightDir);
    c += uLightColor * pow(max(dot(n, h), 0.0), 90.0) * 0.55 * sh;
    c = mix(c, vec3(1.0), foam * 0.85);
    albedo.a = clamp(mix(uColor.a, uDeepColor.a, shallow) + foam, 0.0, 1.0);
#else
    vec3 c = albedo.rgb * lit;
#endif
#endif
    c += albedo.rgb * uEmission;
    fragColor = vec4(ApplyFog(c), albedo.a);
}
)";

// Here uCameraPos must hold the viewing camera's position, not the light's: the bend depends on
// it, and casters bent differently from the mesh pass would throw displaced shadows. The attribute
// locations match kMeshVertex.
const char* const kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in mat4 aModel;
uniform mat4 uLightViewProj;
void main() {
    vec3 bw = BendWorld((aModel * vec4(aPosition, 1.0)).xyz);
    gl_Position = uLightViewProj * vec4(bw, 1.0);
}
)";

// The body is empty because the rasterizer writes the depth by itself and the pass has no colour
// output.
const char* const kShadowFragment = R"(
void main() {}
)";

// Vertices 0, 1 and 2 land on (-1, -1), (3, -1) and (-1, 3), one triangle that covers the screen
// without a vertex buffer. vHeight runs from 0 at the bottom edge to 1 at the top. With z equal to
// w the depth is 1, the far plane.
const char* const kSkyVertex = R"(
out float vHeight;
void main() {
    vec2 p = vec2(float(gl_VertexID & 1) * 4.0 - 1.0, float(gl_VertexID & 2) * 2.0 - 1.0);
    vHeight = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The smoothstep flattens the gradient at both ends: a quarter of the way up, the mix is 0.16 and
// not 0.25.
const char* const kSkyFragment = R"(
in float vHeight;
out vec4 fragColor;
uniform vec4 uBottom;
uniform vec4 uTop;
void main() {
    float t = clamp(vHeight, 0.0, 1.0);
    fragColor = mix(uBottom, uTop, t * t * (3.0 - 2.0 * t));
}
)";

// Vertex ids 0 to 3 give the corners in triangle-strip order, so both attributes must stay the
// same across the four. The corner is added in view space, after the bend, which makes the quad
// face the camera; w is its full side length.
const char* const kParticleVertex = R"(
layout(location = 0) in vec4 aPositionSize;
layout(location = 1) in vec4 aColor;
uniform mat4 uView;
uniform mat4 uProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) - 0.5;
    vec3 bw = BendWorld(aPositionSize.xyz);
    vec4 v = uView * vec4(bw, 1.0);
    v.xy += corner * aPositionSize.w;
    vUv = corner + 0.5;
    vColor = aColor;
    gl_Position = uProj * v;
}
)";

// Without a texture the quad becomes a round dot, opaque to 0.6 of its radius and gone at the
// edge. The discard threshold lies below 1/255, less than one step of 8-bit alpha.
const char* const kParticleFragment = R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform float uHasTexture;
void main() {
    vec4 c = uColor * vColor;
    if (uHasTexture > 0.5) {
        c *= texture(uTexture, vUv);
    } else {
        float r = length(vUv - 0.5) * 2.0;
        c.a *= 1.0 - smoothstep(0.6, 1.0, r);
    }
    if (c.a <= 0.003) discard;
    fragColor = c;
}
)";

// The same triangle as the sky's, but with no uv output: the resolve shaders find their texel from
// gl_FragCoord.
const char* const kFullScreenVertex = R"(
void main() {
    vec2 p = vec2(float(gl_VertexID & 1) * 4.0 - 1.0, float(gl_VertexID & 2) * 2.0 - 1.0);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Reads the texel at the target's own pixel position, so source and target must match in size.
// uSamples divides the sum and must be at least 1 and no more than the source's sample count.
const char* const kResolveFragment = R"(
out vec4 fragColor;
uniform sampler2DMS uSource;
uniform int uSamples;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 c = vec4(0.0);
    for (int i = 0; i < uSamples; ++i)
        c += texelFetch(uSource, p, i);
    fragColor = c / float(uSamples);
}
)";

// One sample is taken because an average across an edge would be a depth between two surfaces,
// belonging to neither. The depth is written through gl_FragDepth, so the depth test must be
// enabled and depth writes on.
const char* const kDepthResolveFragment = R"(
uniform sampler2DMS uSource;
void main() {
    gl_FragDepth = texelFetch(uSource, ivec2(gl_FragCoord.xy), 0).r;
}
)";

// Only world-space canvases are bent; screen-space positions are pixels, for which a distance to
// the camera means nothing.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform float uWorld;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec4 p = uModel * vec4(aPosition, 0.0, 1.0);
    if (uWorld > 0.5) p.xyz = BendWorld(p.xyz);
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * p;
}
)";

// In alpha-only mode the texture's rgb is ignored, so glyphs take the vertex colour whatever the
// atlas holds there.
const char* const kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uTexture;
uniform float uAlphaOnly;
void main() {
    vec4 t = texture(uTexture, vUv);
    fragColor = uAlphaOnly > 0.5 ? vec4(vColor.rgb, vColor.a * t.a) : vColor * t;
}
)";

} // namespace th::shaders
