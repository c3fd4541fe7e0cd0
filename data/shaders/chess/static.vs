// The level's static geometry ("XNpTn": position, normal as unsigned bytes,
// texture coordinate as signed shorts), placed in the world as it is, then
// through ViewProjMatrix; the world position and its place in the sun's
// shadow map (ShadowMatrix, registers 16 to 19) go on for the lighting;
// the level's geometry carries no marks.
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
layout(location = VK2_ATTR_NORMAL) in vec4 inNormal;
layout(location = VK2_ATTR_TEXCOORD0) in vec2 inUv;
out vec3 vNormal;
out vec2 vUv;
out vec3 vWorld;
out vec4 vShadow;
out vec3 vMarks;
void main() {
    vec4 world = vec4(inPos, 1.0);
    gl_Position = world * VK2_MATRIX(vk2_VC, 0);
    vNormal = inNormal.xyz * 2.0 - 1.0;
    vUv = inUv;
    vWorld = inPos;
    vShadow = world * VK2_MATRIX(vk2_VC, 16);
    vMarks = vec3(0.0);
}
