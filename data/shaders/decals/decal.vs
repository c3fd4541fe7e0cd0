// Decal geometry ("XNpApBpTTn"), already in world space. T packs the
// decal's texture coordinates with its fade: T.x is U plus the spawn time
// code (the game time modulo 1024 s in sixteenths) for a decal that
// expires, or -U (sign bit set) for one that stays; T.y is
// 16 * floor(1024 * (V + 1)) + alpha + 8. UserParam0_Float4 (register 32)
// holds the lifetime, 1 / the fade length and the game time modulo 1024:
// an expiring decal fades out over the end of its life.
//@bind 29 32 1
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
layout(location = VK2_ATTR_NORMAL) in vec4 inNormal;
layout(location = VK2_ATTR_TEXCOORD0) in vec2 inT;
out vec3 vNormal;
out vec2 vUv;
out vec3 vWorld;
out vec4 vShadow;
out float vAlpha;
void main() {
    vec4 world = vec4(inPos, 1.0);
    gl_Position = world * VK2_MATRIX(vk2_VC, 0);
    vNormal = inNormal.xyz * 2.0 - 1.0;
    vWorld = inPos;
    vShadow = world * VK2_MATRIX(vk2_VC, 16);
    vec4 fadeParams = vk2_VC[32];
    float u;
    float fade = 1.0;
    if ((floatBitsToUint(inT.x) & 0x80000000u) != 0u) {
        u = -inT.x;
    } else {
        float code = floor(inT.x);
        u = inT.x - code;
        float age = mod(fadeParams.z * 16.0 - code, 16384.0) / 16.0;
        fade = clamp((fadeParams.x - age) * fadeParams.y, 0.0, 1.0);
    }
    float packedV = floor(inT.y / 16.0);
    float alpha = inT.y - packedV * 16.0 - 8.0;
    vUv = vec2(u, packedV / 1024.0 - 1.0);
    vAlpha = clamp(alpha, 0.0, 1.0) * fade;
}
