// Blade trails: the world position through ViewProjMatrix; the age and the
// tip-to-base coordinate go on to the pixel shader.
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
layout(location = VK2_ATTR_TEXCOORD0) in vec2 inUv;
out vec2 vUv;
void main() {
    gl_Position = vec4(inPos, 1.0) * VK2_MATRIX(vk2_VC, 0);
    vUv = inUv;
}
