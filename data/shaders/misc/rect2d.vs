// Screen rectangles: the unit quad stretched over UserParam1_Float4
// {x, y, width, height} in pixels (y down); quad y = 1 is the top edge.
//@bind 30 32 1
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
layout(location = VK2_ATTR_TEXCOORD0) in vec2 inUv;
out vec2 vUv;
void main() {
    vec4 rect = vk2_VC[32];
    vec2 p = rect.xy + vec2(inPos.x, 1.0 - inPos.y) * rect.zw;
    // Edges half a pixel before the centres, so a rectangle from 0 to the
    // width covers whole pixels.
    gl_Position = vk2_ScreenToClip(p - vec2(0.5), 0.0);
    vUv = inUv;
}
