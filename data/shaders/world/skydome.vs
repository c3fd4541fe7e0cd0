// The sky dome round the camera: each vertex's direction from the dome's
// centre (turned by the mesh's bone, BonesTransform from register 32, its
// translation left out) is put at the camera (ViewerPos, register 7), and
// the picture's depth is the far end of the depth range. So the dome covers
// the whole background wherever the camera is, however far out in the
// level and whatever the far plane, and everything opaque stays in front.
//@bind 18 32 3
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
layout(location = VK2_ATTR_TEXCOORD0) in vec2 inUv;
out vec2 vUv;
void main() {
    vec4 r0 = vk2_VC[32];
    vec4 r1 = vk2_VC[33];
    vec4 r2 = vk2_VC[34];
    vec3 d = vec3(dot(r0.xyz, inPos), dot(r1.xyz, inPos), dot(r2.xyz, inPos));
    vec3 world = vk2_VC[7].xyz + d;
    gl_Position = vec4(world, 1.0) * VK2_MATRIX(vk2_VC, 0);
    // A hair inside the far end: an exact w could lose pixels to rounding
    // in the depth test against the cleared depth or the far clip.
    gl_Position.z = gl_Position.w * 0.9999999;
    vUv = inUv;
}
