// 2D user interface and debug text: positions in pixels (y down) scaled by
// UserParam0_Float4 {2 / width, -2 / height, 0, 0}; texture coordinates
// stored as texel units x 2048 in normalised shorts; a vertex colour.
//@bind 29 32 1
layout(location = VK2_ATTR_POSITION) in vec2 inPos;
layout(location = VK2_ATTR_TEXCOORD0) in vec2 inUv;
layout(location = VK2_ATTR_COLOR0) in vec4 inColour;
out vec2 vUv;
out vec4 vColour;
void main() {
    vec4 scale = vk2_VC[32];
    gl_Position = vec4(inPos.x * scale.x - 1.0, inPos.y * scale.y + 1.0, 0.0, 1.0);
    vUv = inUv * (32767.0 / 2048.0);
    vColour = inColour;
}
