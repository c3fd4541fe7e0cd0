// 2D user interface and debug text: positions in pixels (y down) scaled by
// UserParam0_Float4 {2 / width, -2 / height, 0, 0}; texture coordinates
// stored as texel units x 2048 in normalised shorts; a vertex colour. The
// place on the screen from 0 to 1 (y down) goes to the masks of the pixel
// shader.
//@bind 29 32 1
layout(location = VK2_ATTR_POSITION) in vec2 inPos;
layout(location = VK2_ATTR_TEXCOORD0) in vec2 inUv;
layout(location = VK2_ATTR_COLOR0) in vec4 inColour;
out vec2 vUv;
out vec4 vColour;
out vec2 vScreen;
void main() {
    vec4 scale = vk2_VC[32];
    vec2 clip = vec2(inPos.x * scale.x - 1.0, inPos.y * scale.y + 1.0);
    gl_Position = vec4(clip, 0.0, 1.0);
    vUv = inUv * (32767.0 / 2048.0);
    vColour = inColour;
    vScreen = vec2(clip.x + 1.0, 1.0 - clip.y) * 0.5;
}
