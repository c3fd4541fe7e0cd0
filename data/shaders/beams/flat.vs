// Flat beams: a corner of the shared quads (inCorner in -0.5 .. 0.5) is
// placed on the beam of its register (inIndex.y, InstanceData from
// register 32): along the beam from start to end, across it by the width,
// turned to face the camera. FADE 1 fades the colour to the edges.
//@bind 17 32 216
#ifndef FADE
#define FADE 0
#endif
layout(location = VK2_ATTR_POSITION) in vec2 inCorner;
layout(location = VK2_ATTR_BLENDINDICES) in vec2 inIndex;
out vec4 vColour;
out float vEdge;

void main() {
    int r = int(inIndex.y + 0.5);
    vec4 a = vk2_VC[32 + r];
    vec4 b = vk2_VC[33 + r];
    vec4 c = vk2_VC[34 + r];
    vec3 axis = b.xyz - a.xyz;
    vec3 side = normalize(cross(axis + vec3(0.0, 1e-6, 0.0), vk2_VC[6].xyz));
    vec3 world = a.xyz + axis * (inCorner.y + 0.5) + side * (inCorner.x * a.w);
    vColour = vec4(c.rgb * (b.w * c.a), 1.0);
#if FADE == 1
    vEdge = inCorner.x * 2.0;
#else
    vEdge = 0.0;
#endif
    gl_Position = vec4(world, 1.0) * VK2_MATRIX(vk2_VC, 0);
}
