// The console background: the unit quad over the full width and the open
// fraction (UserParam0_Float, register 32) of the height, from the top.
//@bind 35 32 1
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
layout(location = VK2_ATTR_TEXCOORD0) in vec2 inUv;
out vec2 vUv;
void main() {
    float fraction = vk2_VC[32].x;
    gl_Position = vec4(inPos.x * 2.0 - 1.0, 1.0 - inPos.y * 2.0 * fraction, 0.0, 1.0);
    vUv = inUv;
}
