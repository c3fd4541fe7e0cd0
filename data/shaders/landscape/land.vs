// The landscape's one position function, for the near and the far
// geometry alike: the grid position (column, row) of TEXCOORD3 moved by
// the sector origin (register 34), the height of TEXCOORD0. The grid
// constants are registers 32 and 33; the map coordinates run over the
// whole landscape, the tiled ones over world cells.
//@bind 35 32 2
//@bind 29 34 1
layout(location = VK2_ATTR_TEXCOORD0) in float inHeight;
layout(location = VK2_ATTR_TEXCOORD3) in vec2 inGrid;
layout(location = VK2_ATTR_NORMAL) in vec4 inNormal;
out vec2 vMapUv;
out vec2 vTileUv;
out vec3 vNormal;
out float vSurface;
void main() {
    vec4 g0 = vk2_VC[32];
    vec4 g1 = vk2_VC[33];
    vec2 cell = vk2_VC[34].xy + inGrid;
    vec3 world = vec3(cell.x * g0.z - g0.x, inHeight, cell.y * g0.z - g0.y);
    gl_Position = vec4(world, 1.0) * VK2_MATRIX(vk2_VC, 0);
    vMapUv = vec2(cell.x * g1.x, 1.0 - cell.y * g1.y);
    vTileUv = vMapUv * max(g1.z, 1.0);
    vNormal = inNormal.xyz * 2.0 - 1.0;
    vSurface = inNormal.w;
}
