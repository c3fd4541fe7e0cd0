// Particle trails: a corner of one segment quad reads its point (register
// inIndex.x) and the chain's header (inIndex.y) from InstanceData (register
// 32 on), and widens the ribbon across the view. The header packs the
// colour pairs 32768 + (256 a + b) / 256 and the width 8192 + width.
//@bind 17 32 216
layout(location = VK2_ATTR_POSITION) in vec2 inCorner;
layout(location = VK2_ATTR_BLENDINDICES) in vec2 inIndex;
out vec2 vUv;
out vec4 vColour;

vec2 Pair(float p) {
    float v = floor((p - 32768.0) * 256.0 + 0.5);
    float a = floor(v / 256.0);
    return vec2(a, v - a * 256.0) / 255.0;
}

void main() {
    int point = int(inIndex.x + 0.5);
    int header = int(inIndex.y + 0.5);
    vec4 h = vk2_VC[32 + header];
    vec4 p = vk2_VC[32 + point];
    // The neighbour towards the tip (or back from it) gives the direction.
    vec4 q = vk2_VC[32 + (point < header + 8 ? point + 1 : point - 1)];
    vec3 along = point < header + 8 ? q.xyz - p.xyz : p.xyz - q.xyz;
    vec3 side = normalize(cross(along + vec3(0.0, 1e-6, 0.0), vk2_VC[6].xyz));
    float width = h.z - 8192.0;
    vec3 world = p.xyz + side * inCorner.y * width * 0.5;
    vec2 rb = Pair(h.x), ga = Pair(h.y);
    vColour = vec4(rb.x, ga.x, rb.y, ga.y);
    vUv = vec2(p.w, inCorner.y * 0.5 + 0.5);
    gl_Position = vec4(world, 1.0) * VK2_MATRIX(vk2_VC, 0);
}
