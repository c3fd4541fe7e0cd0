// Lens flares: the sprite's corner (inCorner, -1..1) is placed around the
// flare (UserParam0_Float4, register 32: position, base size) in the view
// plane; its half-size grows with the camera distance D as
// base size / 2 x (D / 10) ^ size warp. Register 33 packs two colour bytes
// in each of x and y (32768 + a + b / 256): red and blue, green and the
// visibility (0..253); z the size warp, w the squared view distance past
// which the flare is not drawn.
//@bind 29 32 1
//@bind 30 33 1
layout(location = VK2_ATTR_POSITION) in vec3 inCorner;
layout(location = VK2_ATTR_TEXCOORD0) in vec2 inUv;
out vec2 vUv;
out vec4 vColour;

vec2 Unpack(float p) {
    float v = p - 32768.0;
    float a = floor(v);
    return vec2(a, floor((v - a) * 256.0 + 0.5));
}

void main() {
    vec4 place = vk2_VC[32];
    vec4 code = vk2_VC[33];
    vec3 toCamera = place.xyz - vk2_VC[7].xyz;
    float d2 = dot(toCamera, toCamera);
    float d = sqrt(d2);
    vec2 rb = Unpack(code.x);
    vec2 gv = Unpack(code.y);
    float visibility = gv.y / 253.0;
    if (d2 > code.w) visibility = 0.0;
    float halfSize = place.w * 0.5 * pow(max(d, 0.0001) * 0.1, code.z);
    vec3 world = place.xyz + (vk2_VC[4].xyz * inCorner.x + vk2_VC[5].xyz * inCorner.y) * halfSize;
    gl_Position = vec4(world, 1.0) * VK2_MATRIX(vk2_VC, 0);
    vUv = inUv;
    vColour = vec4(vec3(rb.x, gv.x, rb.y) / 255.0 * visibility, 1.0);
}
