// The occluder of a lens flare: a square of the edge length (register 32:
// position, edge) around the flare in the view plane.
//@bind 29 32 1
layout(location = VK2_ATTR_POSITION) in vec3 inCorner;
layout(location = VK2_ATTR_TEXCOORD0) in vec2 inUv;
out vec2 vUv;
void main() {
    vec4 place = vk2_VC[32];
    vec3 world = place.xyz + (vk2_VC[4].xyz * inCorner.x + vk2_VC[5].xyz * inCorner.y) * (place.w * 0.5);
    gl_Position = vec4(world, 1.0) * VK2_MATRIX(vk2_VC, 0);
    vUv = inUv;
}
