// Debug lines: world points through ViewProjMatrix, or screen pixels when
// UserParam0_Float4.x (register 32) is 1; each vertex keeps its colour.
//@bind 29 32 1
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
layout(location = VK2_ATTR_COLOR0) in vec4 inColour;
out vec4 vColour;
void main() {
    if (vk2_VC[32].x > 0.5)
        gl_Position = vk2_ScreenToClip(inPos.xy, 0.0);
    else
        gl_Position = vec4(inPos, 1.0) * VK2_MATRIX(vk2_VC, 0);
    vColour = inColour;
}
