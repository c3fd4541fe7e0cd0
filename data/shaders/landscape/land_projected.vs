// The landscape drawn again for the texture projectors that reach its
// sector: the position function of land.vs, with the world position handed
// on to the pixel shader, which works out where each projector's image
// falls. The grid constants are registers 32 and 33, the sector origin 34.
//@bind 35 32 2
//@bind 29 34 1
layout(location = VK2_ATTR_TEXCOORD0) in float inHeight;
layout(location = VK2_ATTR_TEXCOORD3) in vec2 inGrid;
out vec2 vMapUv;
out vec3 vWorld;
void main() {
    vec4 g0 = vk2_VC[32];
    vec4 g1 = vk2_VC[33];
    vec2 cell = vk2_VC[34].xy + inGrid;
    vec3 world = vec3(cell.x * g0.z - g0.x, inHeight, cell.y * g0.z - g0.y);
    gl_Position = vec4(world, 1.0) * VK2_MATRIX(vk2_VC, 0);
    vMapUv = vec2(cell.x * g1.x, 1.0 - cell.y * g1.y);
    vWorld = world;
}
