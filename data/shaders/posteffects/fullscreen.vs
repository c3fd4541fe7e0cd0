// The unit quad over the whole screen; quad y = 1 is the top edge.
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
layout(location = VK2_ATTR_TEXCOORD0) in vec2 inUv;
out vec2 vUv;
void main() {
    gl_Position = vec4(inPos.xy * 2.0 - 1.0, 0.0, 1.0);
    vUv = inUv;
}
