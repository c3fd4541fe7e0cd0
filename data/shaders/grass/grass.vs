// Instanced grass: copy k of the blade reads its record from registers
// 32 + 2k and 33 + 2k, turns by its yaw, scales by its size and bends in
// its wind matrix (rows from register 160, ROWS registers a matrix) by the
// vertex's height times the kind's wind intensity (register 187). The fade
// (register 184) falls from 1 to 0 towards the kind's distance.
//@bind 17 32 128
//@bind 18 160 24
//@bind 29 184 1
//@bind 31 187 1
#ifndef ROWS
#define ROWS 3
#endif
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
layout(location = VK2_ATTR_TEXCOORD0) in vec2 inUv;
layout(location = VK2_ATTR_BLENDINDICES) in vec4 inCopy;
out vec2 vUv;
out float vShade;
out float vFade;
void main() {
    int k = clamp(int(inCopy.x + 0.5), 0, 63);
    vec4 r0 = vk2_VC[32 + 2 * k];
    vec4 r1 = vk2_VC[33 + 2 * k];
    float c = cos(r1.x), s = sin(r1.x);
    vec3 local = inPos * r0.w;
    local = vec3(c * local.x + s * local.z, local.y, -s * local.x + c * local.z);
    int slot = ROWS * clamp(int(r1.y + 0.5), 0, 5);
    vec3 bent = local.x * vk2_VC[160 + slot].xyz + local.y * vk2_VC[161 + slot].xyz +
                local.z * vk2_VC[162 + slot].xyz;
    float weight = clamp(inPos.y * vk2_VC[187].x, 0.0, 1.0);
    vec3 world = r0.xyz + mix(local, bent, weight);
    gl_Position = vec4(world, 1.0) * VK2_MATRIX(vk2_VC, 0);
    float d = length(world - vk2_VC[7].xyz);
    vFade = clamp(vk2_VC[184].x - d * vk2_VC[184].y, 0.0, 1.0);
    vUv = inUv;
    vShade = r1.z;
}
