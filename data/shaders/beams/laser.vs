// Laser beams: a point of the unit tube (radius 0.5 along y from 0 to 1)
// is carried to the beam of its register (inIndex.x, InstanceData from
// register 32): y runs from start to end, x and z across the beam, scaled
// by the width.
//@bind 17 32 216
layout(location = VK2_ATTR_POSITION) in vec3 inPosition;
layout(location = VK2_ATTR_NORMAL) in vec4 inNormal;
layout(location = VK2_ATTR_BLENDINDICES) in vec4 inIndex;
out vec4 vColour;
out float vEdge;

void main() {
    int r = int(inIndex.x + 0.5);
    vec4 a = vk2_VC[32 + r];
    vec4 b = vk2_VC[33 + r];
    vec4 c = vk2_VC[34 + r];
    vec3 axis = b.xyz - a.xyz;
    vec3 dir = normalize(axis + vec3(0.0, 1e-6, 0.0));
    vec3 ref = abs(dir.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 u = normalize(cross(ref, dir));
    vec3 w = cross(dir, u);
    vec3 world = a.xyz + axis * inPosition.y + (u * inPosition.x + w * inPosition.z) * a.w;
    vColour = vec4(c.rgb * (b.w * c.a), 1.0);
    vEdge = 0.0 * inNormal.x;
    gl_Position = vec4(world, 1.0) * VK2_MATRIX(vk2_VC, 0);
}
