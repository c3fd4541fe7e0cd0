// The chess models: each vertex blended over up to four bones of the
// palette BonesTransform (three registers a bone from 32, sixteen bones at
// most: the fighters have thirteen), placed at WorldPosition (register 80),
// then through ViewProjMatrix.
// The normal turns with the bones for the pixel shader's lighting; the
// world position goes on for the dynamic lights, and through ShadowMatrix
// (registers 16 to 19) for the sun shadow map.
// The marks of hits (stream 1, "C": dent, scratch, blood) go on to the
// pixel shader; a mesh without them reads 0.
// Built with SHADOW 1 for the shadow-map pass: only the clip position's
// depth and w and the world position (for the dissolve) go on
// (ViewProjMatrix is then the shadow matrix).
//@bind 18 32 48
//@bind 19 80 1
#ifndef SHADOW
#define SHADOW 0
#endif
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
layout(location = VK2_ATTR_NORMAL) in vec4 inNormal;
layout(location = VK2_ATTR_TEXCOORD0) in vec2 inUv;
layout(location = VK2_ATTR_BLENDINDICES) in vec4 inBones;
layout(location = VK2_ATTR_BLENDWEIGHT) in vec4 inWeights;
layout(location = VK2_ATTR_COLOR0) in vec4 inMarks;
#if SHADOW
out vec2 vDepth;
out vec3 vWorld;
#else
out vec3 vNormal;
out vec2 vUv;
out vec3 vWorld;
out vec4 vShadow;
out vec3 vMarks;
#endif
void main() {
    vec4 p = vec4(inPos, 1.0);
    vec3 world = vec3(0.0);
    vec3 n = vec3(0.0);
    for (int k = 0; k < 4; ++k) {
        float weight = inWeights[k];
        if (weight <= 0.0)
            continue;
        int r = 32 + 3 * clamp(int(inBones[k] + 0.5), 0, 15);
        vec4 r0 = vk2_VC[r];
        vec4 r1 = vk2_VC[r + 1];
        vec4 r2 = vk2_VC[r + 2];
        world += weight * vec3(dot(r0, p), dot(r1, p), dot(r2, p));
        n += weight * vec3(dot(r0.xyz, inNormal.xyz), dot(r1.xyz, inNormal.xyz), dot(r2.xyz, inNormal.xyz));
    }
    world += vk2_VC[80].xyz;
    gl_Position = vec4(world, 1.0) * VK2_MATRIX(vk2_VC, 0);
#if SHADOW
    vDepth = gl_Position.zw;
    vWorld = world;
#else
    vNormal = n;
    vUv = inUv;
    vWorld = world;
    vShadow = vec4(world, 1.0) * VK2_MATRIX(vk2_VC, 16);
    // Byte 0 of a colour is its blue.
    vMarks = vec3(inMarks.b, inMarks.g, inMarks.r);
#endif
}
