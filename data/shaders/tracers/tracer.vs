// Tracers: the streak's point through bone 0 (BonesTransform, registers 32
// to 34), moved to WorldPosition (register 35), then through
// ViewProjMatrix; the length coordinate goes on for the fade to the tail.
//@bind 18 32 3
//@bind 19 35 1
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
layout(location = VK2_ATTR_NORMAL) in vec4 inNormal;
layout(location = VK2_ATTR_TEXCOORD0) in vec2 inUv;
out float vAlong;
void main() {
    vec4 p = vec4(inPos, 1.0);
    vec3 world = vec3(dot(vk2_VC[32], p), dot(vk2_VC[33], p), dot(vk2_VC[34], p)) + vk2_VC[35].xyz;
    gl_Position = vec4(world, 1.0) * VK2_MATRIX(vk2_VC, 0);
    // The box runs from z -0.5 (its head) to 0.5 (its tail).
    vAlong = clamp(0.5 - inPos.z, 0.0, 1.0) + 0.0 * inNormal.x + 0.0 * inUv.x;
}
