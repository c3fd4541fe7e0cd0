// The level's static geometry ("XNpTn") drawn again for the texture
// projectors that reach it: the world position and the normal go on to
// the pixel shader, which works out where each projector's image falls.
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
layout(location = VK2_ATTR_NORMAL) in vec4 inNormal;
layout(location = VK2_ATTR_TEXCOORD0) in vec2 inUv;
out vec3 vNormal;
out vec2 vUv;
out vec3 vWorld;
void main() {
    gl_Position = vec4(inPos, 1.0) * VK2_MATRIX(vk2_VC, 0);
    vNormal = inNormal.xyz * 2.0 - 1.0;
    vUv = inUv;
    vWorld = inPos;
}
