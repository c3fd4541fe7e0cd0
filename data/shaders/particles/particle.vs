// The particles of one visualizer kind (KIND, the Type pin): each quad
// corner reads its particle's registers from InstanceData (register 32 on)
// and rebuilds a camera-facing quad, a streak along the velocity, or a quad
// turned in the view plane. The encodings put integers into the low
// mantissa bits of floats of a fixed exponent:
//   colour pair  32768 + (256 a + b) / 256      size  8192 + size
//   twist        8224 + angle                   frame 128 + fraction
//   size+frame   65536 + v + f / 128            pair  16384 + a + b / 512
//@bind 17 32 216
//@bind 35 248 1
#ifndef KIND
#define KIND 0
#endif
#if KIND == 5
// Models: copies of a mesh ("XNTI"), each vertex carrying its copy's first
// register; the particle gives the place, a uniform scale and a rotation.
//   scale     4096 + (scaleX >> 4) + ((scaleY + 32768) >> 5) / 2048
//   rotation  2048 + a + b / 4096, a in 1/1024 steps, b in 1/2048 steps
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
layout(location = VK2_ATTR_NORMAL) in vec4 inNormal;
layout(location = VK2_ATTR_TEXCOORD0) in vec2 inUv;
layout(location = VK2_ATTR_BLENDINDICES) in vec4 inIndex;
#else
layout(location = VK2_ATTR_POSITION) in vec2 inCorner;
layout(location = VK2_ATTR_BLENDINDICES) in vec2 inIndex;
#endif
out vec2 vUv;
out vec4 vColour;

vec2 Pair(float p) {
    float v = floor((p - 32768.0) * 256.0 + 0.5);
    float a = floor(v / 256.0);
    return vec2(a, v - a * 256.0) / 255.0;
}
vec2 SizeFrame(float g) {
    float v = floor(g - 65536.0);
    return vec2(v / 1024.0, (g - 65536.0 - v));
}
vec2 Split512(float p) {
    float a = floor(p - 16384.0);
    return vec2(a, floor((p - 16384.0 - a) * 512.0 + 0.5));
}

#if KIND == 5
// Two quaternion components in [-1, 1].
vec2 QuatPair(float p) {
    float v = p - 2048.0;
    float a = floor(v);
    return vec2(a * 32.0, floor((v - a) * 4096.0 + 0.5) * 16.0) / 32768.0 - 1.0;
}
vec3 Rotate(vec4 q, vec3 v) {
    return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v);
}

void main() {
    int first = int(inIndex.x + 0.5);
    vec4 r0 = vk2_VC[32 + first];
    vec4 r1 = vk2_VC[33 + first];
    vec2 rb = Pair(r1.x), ga = Pair(r1.y);
    vec2 xz = QuatPair(r1.z), yw = QuatPair(r1.w);
    vec4 q = vec4(xz.x, yw.x, xz.y, yw.y);
    float len = length(q);
    q = len > 0.0 ? q / len : vec4(0.0, 0.0, 0.0, 1.0);
    // The size in 1/64 steps (scaleX is 1024 a unit).
    float scale = floor(r0.w - 4096.0) / 64.0;
    vec3 world = r0.xyz + Rotate(q, inPos * scale);
    // Lit from the eye so that the shape reads without scene lights.
    vec3 n = Rotate(q, inNormal.xyz);
    float shade = 0.6 + 0.4 * abs(dot(normalize(n + vec3(0.0, 1e-6, 0.0)), vk2_VC[6].xyz));
    vColour = vec4(vec3(rb.x, ga.x, rb.y) * shade, ga.y);
    vUv = inUv;
    gl_Position = vec4(world, 1.0) * VK2_MATRIX(vk2_VC, 0);
}
#else
void main() {
    int first = KIND == 1 ? int(inIndex.y + 0.5) : int(inIndex.x + 0.5);
    vec4 r0 = vk2_VC[32 + first];
    vec4 r1 = vk2_VC[33 + first];
    vec3 right = vk2_VC[4].xyz;
    vec3 up = vk2_VC[5].xyz;
    vec2 rb = Pair(r1.x), ga = Pair(r1.y);
    vColour = vec4(rb.x, ga.x, rb.y, ga.y);
    float sx = r1.z - 8192.0, sy = sx, angle = 0.0, frame = 0.0;
    vec3 world;
#if KIND == 1
    // Streaks: a quad from the particle back along its velocity.
    vec4 r2 = vk2_VC[34 + first];
    vColour = r1;
    sx = r0.w - 8192.0;
    vec3 tail = r2.xyz;
    vec3 side = normalize(cross(tail + vec3(0.0, 1e-6, 0.0), vk2_VC[6].xyz)) * sx * 0.5;
    world = r0.xyz + side * inCorner.x * 2.0 - tail * (inCorner.y + 0.5);
    vUv = inCorner + 0.5;
#else
#if KIND == 3 || KIND == 4 || KIND == 8 || KIND == 9
    sy = r1.w - 8192.0;
#endif
#if KIND == 2 || KIND == 7
    angle = r1.w - 8224.0;
#endif
#if KIND == 4 || KIND == 9
    angle = r0.w - 8224.0;
#endif
#if KIND == 6
    frame = r1.w - 128.0;
#endif
#if KIND == 7 || KIND == 8
    frame = r0.w - 128.0;
#endif
#if KIND == 9
    vec2 gf = SizeFrame(r1.w);
    sy = gf.x;
    frame = gf.y;
#endif
#if KIND == 10 || KIND == 11
    // Turned along the velocity's direction on the screen.
#if KIND == 10
    sx = r0.w - 8192.0;
#else
    vec2 g = SizeFrame(r0.w);
    sx = g.x;
    frame = g.y;
#endif
    vec2 xy = Split512(r1.z), yz = Split512(r1.w);
    vec3 dir = (vec3(xy.x, xy.y, yz.y) - 256.0) / 256.0;
    sy = yz.x * 4.0 / 1024.0;
    right = normalize(dir - dot(dir, vk2_VC[6].xyz) * vk2_VC[6].xyz + vec3(1e-6, 0.0, 0.0));
    up = cross(vk2_VC[6].xyz, right);
#endif
    float c = cos(angle), s = sin(angle);
    vec2 corner = vec2(c * inCorner.x - s * inCorner.y, s * inCorner.x + c * inCorner.y);
    world = r0.xyz + right * corner.x * sx + up * corner.y * sy;
    vUv = vec2(frame + (inCorner.x + 0.5) * vk2_VC[248].x, 0.5 - inCorner.y);
#endif
    gl_Position = vec4(world, 1.0) * VK2_MATRIX(vk2_VC, 0);
}
#endif
