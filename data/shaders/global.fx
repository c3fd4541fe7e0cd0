// Registers of the global shader parameters, the same in every program.
// The engine reads the section between the two markers: each line names a
// parameter and its (vertex register, pixel register or sampler stage,
// register count); 1024 means none. Vertex registers from 32, pixel
// registers from 16 and sampler stages 0 to 7 are free for materials.
// The chess shaders read ViewProjMatrix and LightDir (the way the light
// travels, from g_lightDir and g_lightDirVert).
/**BEGIN_GLOBAL_PARAMS**/
ViewProjMatrix : VSPS_REG(0, 1024, 4)
ViewMatrixInv : VSPS_REG(4, 1024, 3)
ViewerPos : VSPS_REG(7, 0, 1)
GlobalTime : VSPS_REG(8, 1, 1)
ScreenSize : VSPS_REG(9, 2, 1)
FogTerm : VSPS_REG(10, 3, 1)
FogColor : VSPS_REG(11, 4, 1)
LightDir : VSPS_REG(12, 5, 1)
SpecularColor : VSPS_REG(13, 6, 1)
ProjectionData : VSPS_REG(14, 7, 1)
FalloffDist : VSPS_REG(15, 8, 1)
ShadowMatrix : VSPS_REG(16, 1024, 4)
ShadowProps : VSPS_REG(20, 9, 1)
DepthSampler : VSPS_SAMP(1024, 8, 1)
ShadowMapSampler : VSPS_SAMP(1024, 9, 1)
/**END_GLOBAL_PARAMS**/
