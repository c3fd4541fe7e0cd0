// GL backend: render and sampler states, shaders and constants, clears and draws.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gpu/gl_device.h"

namespace vk2::plat::gl {

namespace {

// Groups of render states applied together before a draw or a clear.
enum DirtyGroup : uint32_t {
    kDirtyDepth = 1u << 0,
    kDirtyBlend = 1u << 1,
    kDirtyRaster = 1u << 2,
    kDirtyColourWrite = 1u << 3,
    kDirtyStencil = 1u << 4,
    kDirtyScissor = 1u << 5,
    kDirtyMultisample = 1u << 6,
};

uint32_t StateGroup(uint32_t state) {
    switch (state) {
        case RS_ZENABLE:
        case RS_ZWRITEENABLE:
        case RS_ZFUNC: return kDirtyDepth;
        case RS_ALPHABLENDENABLE:
        case RS_SRCBLEND:
        case RS_DESTBLEND:
        case RS_BLENDOP:
        case RS_SEPARATEALPHABLENDENABLE:
        case RS_SRCBLENDALPHA:
        case RS_DESTBLENDALPHA:
        case RS_BLENDOPALPHA:
        case RS_BLENDFACTOR: return kDirtyBlend;
        case RS_CULLMODE:
        case RS_FILLMODE:
        case RS_DEPTHBIAS:
        case RS_SLOPESCALEDEPTHBIAS:
        case RS_POINTSIZE: return kDirtyRaster;
        case RS_COLORWRITEENABLE:
        case RS_COLORWRITEENABLE1:
        case RS_COLORWRITEENABLE2:
        case RS_COLORWRITEENABLE3: return kDirtyColourWrite;
        case RS_STENCILENABLE:
        case RS_STENCILFAIL:
        case RS_STENCILZFAIL:
        case RS_STENCILPASS:
        case RS_STENCILFUNC:
        case RS_STENCILREF:
        case RS_STENCILMASK:
        case RS_STENCILWRITEMASK:
        case RS_TWOSIDEDSTENCILMODE:
        case RS_CCW_STENCILFAIL:
        case RS_CCW_STENCILZFAIL:
        case RS_CCW_STENCILPASS:
        case RS_CCW_STENCILFUNC: return kDirtyStencil;
        case RS_SCISSORTESTENABLE: return kDirtyScissor;
        case RS_MULTISAMPLEANTIALIAS:
        case RS_MULTISAMPLEMASK: return kDirtyMultisample;
        default: return 0;
    }
}

float AsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

GLenum CompareFunc(uint32_t v) {
    switch (v) {
        case CMP_NEVER: return GL_NEVER;
        case CMP_LESS: return GL_LESS;
        case CMP_EQUAL: return GL_EQUAL;
        case CMP_LESSEQUAL: return GL_LEQUAL;
        case CMP_GREATER: return GL_GREATER;
        case CMP_NOTEQUAL: return GL_NOTEQUAL;
        case CMP_GREATEREQUAL: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

GLenum BlendFactor(uint32_t v) {
    switch (v) {
        case BLEND_ZERO: return GL_ZERO;
        case BLEND_ONE: return GL_ONE;
        case BLEND_SRCCOLOR: return GL_SRC_COLOR;
        case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case BLEND_SRCALPHA: return GL_SRC_ALPHA;
        case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case BLEND_DESTALPHA: return GL_DST_ALPHA;
        case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case BLEND_DESTCOLOR: return GL_DST_COLOR;
        case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        case BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
        case BLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
        case BLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
        default: return GL_ONE;
    }
}

GLenum BlendEquation(uint32_t v) {
    switch (v) {
        case BLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
        case BLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
        case BLENDOP_MIN: return GL_MIN;
        case BLENDOP_MAX: return GL_MAX;
        default: return GL_FUNC_ADD;
    }
}

GLenum StencilOp(uint32_t v) {
    switch (v) {
        case STENCILOP_ZERO: return GL_ZERO;
        case STENCILOP_REPLACE: return GL_REPLACE;
        case STENCILOP_INCRSAT: return GL_INCR;
        case STENCILOP_DECRSAT: return GL_DECR;
        case STENCILOP_INVERT: return GL_INVERT;
        case STENCILOP_INCR: return GL_INCR_WRAP;
        case STENCILOP_DECR: return GL_DECR_WRAP;
        default: return GL_KEEP;
    }
}

GLenum AddressMode(uint32_t v) {
    switch (v) {
        case TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        case TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
        case TADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
        case TADDRESS_MIRRORONCE: return api.hasMirrorClampToEdge ? GL_MIRROR_CLAMP_TO_EDGE : GL_CLAMP_TO_EDGE;
        default: return GL_REPEAT;
    }
}

GLenum PrimitiveMode(uint32_t type) {
    switch (type) {
        case PT_POINTLIST: return GL_POINTS;
        case PT_LINELIST: return GL_LINES;
        case PT_LINESTRIP: return GL_LINE_STRIP;
        case PT_TRIANGLELIST: return GL_TRIANGLES;
        case PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
        case PT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
        default: return GL_NONE;
    }
}

uint32_t ElementCount(uint32_t type, uint32_t primitives) {
    switch (type) {
        case PT_POINTLIST: return primitives;
        case PT_LINELIST: return primitives * 2;
        case PT_LINESTRIP: return primitives + 1;
        case PT_TRIANGLELIST: return primitives * 3;
        case PT_TRIANGLESTRIP:
        case PT_TRIANGLEFAN: return primitives + 2;
        default: return 0;
    }
}

struct AttribFormat {
    GLint size;
    GLenum type;
    GLboolean normalised;
};

AttribFormat DeclFormat(uint32_t type) {
    switch (type) {
        case DECLTYPE_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
        case DECLTYPE_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
        case DECLTYPE_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
        case DECLTYPE_FLOAT4: return {4, GL_FLOAT, GL_FALSE};
        // A packed ARGB word: the bytes are B, G, R, A.
        case DECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
        case DECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
        case DECLTYPE_SHORT2: return {2, GL_SHORT, GL_FALSE};
        case DECLTYPE_SHORT4: return {4, GL_SHORT, GL_FALSE};
        case DECLTYPE_UBYTE4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
        case DECLTYPE_SHORT2N: return {2, GL_SHORT, GL_TRUE};
        case DECLTYPE_SHORT4N: return {4, GL_SHORT, GL_TRUE};
        case DECLTYPE_USHORT2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
        case DECLTYPE_USHORT4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
        case DECLTYPE_UDEC3: return {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE};
        case DECLTYPE_DEC3N: return {4, GL_INT_2_10_10_10_REV, GL_TRUE};
        case DECLTYPE_FLOAT16_2: return {2, GL_HALF_FLOAT, GL_FALSE};
        case DECLTYPE_FLOAT16_4: return {4, GL_HALF_FLOAT, GL_FALSE};
        default: return {0, GL_NONE, GL_FALSE};
    }
}

const char kVertexPrologue[] =
    "#version 330 core\n"
    "#define VK2_VERTEX_SHADER 1\n"
    "#define VK2_ATTR_POSITION 0\n"
    "#define VK2_ATTR_BLENDWEIGHT 1\n"
    "#define VK2_ATTR_BLENDINDICES 2\n"
    "#define VK2_ATTR_NORMAL 3\n"
    "#define VK2_ATTR_TANGENT 4\n"
    "#define VK2_ATTR_BINORMAL 5\n"
    "#define VK2_ATTR_COLOR0 6\n"
    "#define VK2_ATTR_COLOR1 7\n"
    "#define VK2_ATTR_COLOR2 8\n"
    "#define VK2_ATTR_COLOR3 9\n"
    "#define VK2_ATTR_TEXCOORD0 10\n"
    "#define VK2_ATTR_TEXCOORD1 11\n"
    "#define VK2_ATTR_TEXCOORD2 12\n"
    "#define VK2_ATTR_TEXCOORD3 13\n"
    "#define VK2_ATTR_TEXCOORD4 14\n"
    "#define VK2_ATTR_TEXCOORD5 15\n"
    "uniform vec4 vk2_VC[256];\n"
    "uniform ivec4 vk2_VI[16];\n"
    "uniform bool vk2_VB[16];\n"
    "uniform vec4 vk2_TargetSize;\n"
    // A row-vector matrix stored one row per register from r: v * VK2_MATRIX(vk2_VC, r).
    "#define VK2_MATRIX(file, r) transpose(mat4(file[r], file[(r) + 1], file[(r) + 2], file[(r) + 3]))\n"
    // Pixel coordinates with pixel centres on whole numbers (x right, y down)
    // to clip space: GL's centres lie half a pixel further on.
    "vec4 vk2_ScreenToClip(vec2 p, float z) {\n"
    "    vec2 q = (p + vec2(0.5)) * vk2_TargetSize.zw;\n"
    "    return vec4(q.x * 2.0 - 1.0, 1.0 - q.y * 2.0, z, 1.0);\n"
    "}\n"
    "#line 1\n";

const char kPixelPrologue[] =
    "#version 330 core\n"
    "#define VK2_PIXEL_SHADER 1\n"
    "uniform vec4 vk2_PC[224];\n"
    "uniform ivec4 vk2_PI[16];\n"
    "uniform bool vk2_PB[16];\n"
    "uniform vec4 vk2_TargetSize;\n"
    "#define VK2_MATRIX(file, r) transpose(mat4(file[r], file[(r) + 1], file[(r) + 2], file[(r) + 3]))\n"
    "uniform int vk2_AlphaFunc;\n"
    "uniform float vk2_AlphaRef;\n"
    "layout(location = 0) out vec4 vk2_Color0;\n"
    "layout(location = 1) out vec4 vk2_Color1;\n"
    "layout(location = 2) out vec4 vk2_Color2;\n"
    "layout(location = 3) out vec4 vk2_Color3;\n"
    "#define main vk2_PixelMain\n"
    "#line 1\n";

// The alpha test runs after the shader's own main.
const char kPixelEpilogue[] =
    "\n#undef main\n"
    "void main() {\n"
    "    vk2_PixelMain();\n"
    "    if (vk2_AlphaFunc != 8) {\n"
    "        float a = floor(clamp(vk2_Color0.a, 0.0, 1.0) * 255.0 + 0.5);\n"
    "        bool pass;\n"
    "        if (vk2_AlphaFunc == 1) pass = false;\n"
    "        else if (vk2_AlphaFunc == 2) pass = a < vk2_AlphaRef;\n"
    "        else if (vk2_AlphaFunc == 3) pass = a == vk2_AlphaRef;\n"
    "        else if (vk2_AlphaFunc == 4) pass = a <= vk2_AlphaRef;\n"
    "        else if (vk2_AlphaFunc == 5) pass = a > vk2_AlphaRef;\n"
    "        else if (vk2_AlphaFunc == 6) pass = a != vk2_AlphaRef;\n"
    "        else if (vk2_AlphaFunc == 7) pass = a >= vk2_AlphaRef;\n"
    "        else pass = true;\n"
    "        if (!pass) discard;\n"
    "    }\n"
    "}\n";

bool IsSamplerType(GLenum type) {
    switch (type) {
        case GL_SAMPLER_1D:
        case GL_SAMPLER_2D:
        case GL_SAMPLER_3D:
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_1D_SHADOW:
        case GL_SAMPLER_2D_SHADOW:
        case GL_SAMPLER_2D_RECT:
        case GL_SAMPLER_CUBE_SHADOW:
        case GL_SAMPLER_2D_ARRAY:
        case GL_INT_SAMPLER_2D:
        case GL_UNSIGNED_INT_SAMPLER_2D: return true;
        default: return false;
    }
}

// Stage named by a sampler uniform "s<N>" or "..._s<N>", or -1.
int NamedStage(const char* name) {
    const char* p = std::strrchr(name, '_');
    const char* s = p ? p + 1 : name;
    if (s[0] != 's' || s[1] < '0' || s[1] > '9') return -1;
    char* end = nullptr;
    long n = std::strtol(s + 1, &end, 10);
    if (*end != 0 || n < 0 || n >= long(kGpuSamplerStages)) return -1;
    return int(n);
}

}  // namespace

void GlDevice::ApplyFixedState() {
    // Row 0 of every target is the top row; clip-space depth runs 0..1.
    if (api.hasClipControl) api.ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // Facing follows the winding on screen with either clip-control origin:
    // clockwise triangles are the front faces.
    api.FrontFace(GL_CW);
    api.Enable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    api.PixelStorei(GL_PACK_ALIGNMENT, 1);
    api.BindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
}

// ---------------------------------------------------------------------------
// States

GpuResult GlDevice::SetRenderState(uint32_t state, uint32_t value) {
    EnsureOwner();
    if (state >= kGpuRenderStateCount) return GPUERR_INVALIDCALL;
    if (m_rs[state] != value) {
        m_rs[state] = value;
        m_dirtyStates |= StateGroup(state);
    }
    return GPU_OK;
}

GpuResult GlDevice::GetRenderState(uint32_t state, uint32_t* value) {
    EnsureOwner();
    if (state >= kGpuRenderStateCount || !value) return GPUERR_INVALIDCALL;
    *value = m_rs[state];
    return GPU_OK;
}

GpuResult GlDevice::SetSamplerState(uint32_t stage, uint32_t state, uint32_t value) {
    EnsureOwner();
    if (stage >= kGpuSamplerStages || state == 0 || state >= kGpuSamplerStateCount) return GPUERR_INVALIDCALL;
    if (m_samplers[stage][state] != value) {
        m_samplers[stage][state] = value;
        m_dirtySamplers |= 1u << stage;
    }
    return GPU_OK;
}

GpuResult GlDevice::SetTexture(uint32_t stage, GpuHandle texture) {
    EnsureOwner();
    if (stage >= kGpuSamplerStages) return GPUERR_INVALIDCALL;
    if (texture && !Find(texture, GpuObjectKind::Texture) && !Find(texture, GpuObjectKind::CubeTexture) &&
        !Find(texture, GpuObjectKind::VolumeTexture))
        return GPUERR_INVALIDCALL;
    if (m_textures[stage] != texture) {
        m_textures[stage] = texture;
        m_dirtyTextures |= 1u << stage;
    }
    return GPU_OK;
}

GpuResult GlDevice::SetViewport(const GpuViewport& v) {
    EnsureOwner();
    if (v.width == 0 || v.height == 0) return GPUERR_INVALIDCALL;
    m_viewport = v;
    m_viewportDirty = true;
    return GPU_OK;
}

GpuResult GlDevice::GetViewport(GpuViewport* v) {
    EnsureOwner();
    if (!v) return GPUERR_INVALIDCALL;
    *v = m_viewport;
    return GPU_OK;
}

GpuResult GlDevice::SetScissorRect(const GpuRect& r) {
    EnsureOwner();
    if (r.left > r.right || r.top > r.bottom) return GPUERR_INVALIDCALL;
    m_scissor = r;
    m_dirtyStates |= kDirtyScissor;
    return GPU_OK;
}

void GlDevice::BindDrawFramebuffer() {
    if (!m_targetsDirty) return;
    m_targetsDirty = false;
    m_timer.Count(EventTimer::kTarget);
    api.BindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    GLenum buffers[4];
    GLsizei count = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        bool attached = Attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, m_targets[i]);
        buffers[i] = attached ? GLenum(GL_COLOR_ATTACHMENT0 + i) : GLenum(GL_NONE);
        if (attached) count = GLsizei(i + 1);
    }
    api.DrawBuffers(count ? count : 1, buffers);
    api.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    m_depthBits = 24;
    if (Object* d = m_objects.Find(m_depthTarget)) {
        Attach(GL_FRAMEBUFFER, d->fmt->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, m_depthTarget);
        m_depthBits = d->fmt->depthBits;
    }
    SurfaceSize(m_targets[0], &m_targetWidth, &m_targetHeight);
    GLenum status = api.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) GpuMessage(8, "render targets are not usable together (0x%X)", status);
    m_dirtyStates |= kDirtyDepth | kDirtyStencil | kDirtyRaster;
}

void GlDevice::FlushStates() {
    uint32_t d = m_dirtyStates;
    m_dirtyStates = 0;
    Object* depth = m_objects.Find(m_depthTarget);
    if (d & kDirtyDepth) {
        if (m_rs[RS_ZENABLE] != ZB_FALSE && depth)
            api.Enable(GL_DEPTH_TEST);
        else
            api.Disable(GL_DEPTH_TEST);
        api.DepthMask(m_rs[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        api.DepthFunc(CompareFunc(m_rs[RS_ZFUNC]));
    }
    if (d & kDirtyBlend) {
        if (m_rs[RS_ALPHABLENDENABLE])
            api.Enable(GL_BLEND);
        else
            api.Disable(GL_BLEND);
        uint32_t src = m_rs[RS_SRCBLEND], dst = m_rs[RS_DESTBLEND];
        if (src == BLEND_BOTHSRCALPHA) src = BLEND_SRCALPHA, dst = BLEND_INVSRCALPHA;
        if (src == BLEND_BOTHINVSRCALPHA) src = BLEND_INVSRCALPHA, dst = BLEND_SRCALPHA;
        uint32_t srcA = src, dstA = dst, opA = m_rs[RS_BLENDOP];
        if (m_rs[RS_SEPARATEALPHABLENDENABLE]) {
            srcA = m_rs[RS_SRCBLENDALPHA];
            dstA = m_rs[RS_DESTBLENDALPHA];
            opA = m_rs[RS_BLENDOPALPHA];
        }
        api.BlendFuncSeparate(BlendFactor(src), BlendFactor(dst), BlendFactor(srcA), BlendFactor(dstA));
        api.BlendEquationSeparate(BlendEquation(m_rs[RS_BLENDOP]), BlendEquation(opA));
        uint32_t f = m_rs[RS_BLENDFACTOR];
        api.BlendColor(float((f >> 16) & 255) / 255.0f, float((f >> 8) & 255) / 255.0f, float(f & 255) / 255.0f,
                       float(f >> 24) / 255.0f);
    }
    if (d & kDirtyRaster) {
        switch (m_rs[RS_CULLMODE]) {
            case CULL_CW:
                api.Enable(GL_CULL_FACE);
                api.CullFace(GL_FRONT);
                break;
            case CULL_CCW:
                api.Enable(GL_CULL_FACE);
                api.CullFace(GL_BACK);
                break;
            default: api.Disable(GL_CULL_FACE); break;
        }
        GLenum fill = m_rs[RS_FILLMODE] == FILL_POINT ? GL_POINT
                      : m_rs[RS_FILLMODE] == FILL_WIREFRAME ? GL_LINE
                                                            : GL_FILL;
        api.PolygonMode(GL_FRONT_AND_BACK, fill);
        // Depth bias is given in depth units (0..1); GL counts steps of the
        // depth buffer's resolution.
        float bias = AsFloat(m_rs[RS_DEPTHBIAS]);
        float slope = AsFloat(m_rs[RS_SLOPESCALEDEPTHBIAS]);
        if (bias != 0.0f || slope != 0.0f) {
            api.Enable(GL_POLYGON_OFFSET_FILL);
            api.Enable(GL_POLYGON_OFFSET_LINE);
            api.Enable(GL_POLYGON_OFFSET_POINT);
            api.PolygonOffset(slope, bias * float(1u << std::min(m_depthBits, 24u)));
        } else {
            api.Disable(GL_POLYGON_OFFSET_FILL);
            api.Disable(GL_POLYGON_OFFSET_LINE);
            api.Disable(GL_POLYGON_OFFSET_POINT);
        }
        float point = AsFloat(m_rs[RS_POINTSIZE]);
        api.PointSize(point > 0.0f && point < 4096.0f ? point : 1.0f);
    }
    if (d & kDirtyColourWrite) {
        const uint32_t masks[4] = {m_rs[RS_COLORWRITEENABLE], m_rs[RS_COLORWRITEENABLE1],
                                   m_rs[RS_COLORWRITEENABLE2], m_rs[RS_COLORWRITEENABLE3]};
        for (GLuint i = 0; i < 4; ++i)
            api.ColorMaski(i, (masks[i] & 1) != 0, (masks[i] & 2) != 0, (masks[i] & 4) != 0, (masks[i] & 8) != 0);
    }
    if (d & kDirtyStencil) {
        bool hasStencil = depth && depth->fmt->stencil;
        if (m_rs[RS_STENCILENABLE] && hasStencil)
            api.Enable(GL_STENCIL_TEST);
        else
            api.Disable(GL_STENCIL_TEST);
        GLint ref = GLint(m_rs[RS_STENCILREF] & 0xFF);
        GLuint mask = m_rs[RS_STENCILMASK];
        api.StencilFuncSeparate(GL_FRONT, CompareFunc(m_rs[RS_STENCILFUNC]), ref, mask);
        api.StencilOpSeparate(GL_FRONT, StencilOp(m_rs[RS_STENCILFAIL]), StencilOp(m_rs[RS_STENCILZFAIL]),
                              StencilOp(m_rs[RS_STENCILPASS]));
        bool two = m_rs[RS_TWOSIDEDSTENCILMODE] != 0;
        api.StencilFuncSeparate(GL_BACK, CompareFunc(two ? m_rs[RS_CCW_STENCILFUNC] : m_rs[RS_STENCILFUNC]), ref, mask);
        api.StencilOpSeparate(GL_BACK, StencilOp(two ? m_rs[RS_CCW_STENCILFAIL] : m_rs[RS_STENCILFAIL]),
                              StencilOp(two ? m_rs[RS_CCW_STENCILZFAIL] : m_rs[RS_STENCILZFAIL]),
                              StencilOp(two ? m_rs[RS_CCW_STENCILPASS] : m_rs[RS_STENCILPASS]));
        api.StencilMaskSeparate(GL_FRONT_AND_BACK, m_rs[RS_STENCILWRITEMASK]);
    }
    if (d & kDirtyScissor) {
        if (m_rs[RS_SCISSORTESTENABLE])
            api.Enable(GL_SCISSOR_TEST);
        else
            api.Disable(GL_SCISSOR_TEST);
        api.Scissor(m_scissor.left, m_scissor.top, m_scissor.right - m_scissor.left, m_scissor.bottom - m_scissor.top);
    }
    if (d & kDirtyMultisample) {
        if (m_rs[RS_MULTISAMPLEANTIALIAS])
            api.Enable(GL_MULTISAMPLE);
        else
            api.Disable(GL_MULTISAMPLE);
        if (m_rs[RS_MULTISAMPLEMASK] != 0xFFFFFFFFu) {
            api.Enable(GL_SAMPLE_MASK);
            api.SampleMaski(0, m_rs[RS_MULTISAMPLEMASK]);
        } else {
            api.Disable(GL_SAMPLE_MASK);
        }
    }
    if (m_viewportDirty) {
        m_viewportDirty = false;
        api.Viewport(GLint(m_viewport.x), GLint(m_viewport.y), GLsizei(m_viewport.width), GLsizei(m_viewport.height));
        api.DepthRange(m_viewport.minZ, m_viewport.maxZ);
    }
}

void GlDevice::FlushTextures() {
    uint32_t samplers = m_dirtySamplers;
    m_dirtySamplers = 0;
    for (uint32_t s = 0; samplers && s < kGpuSamplerStages; ++s) {
        if (!(samplers & (1u << s))) continue;
        const uint32_t* st = m_samplers[s];
        GLuint so = m_samplerObjects[s];
        api.SamplerParameteri(so, GL_TEXTURE_WRAP_S, GLint(AddressMode(st[SAMP_ADDRESSU])));
        api.SamplerParameteri(so, GL_TEXTURE_WRAP_T, GLint(AddressMode(st[SAMP_ADDRESSV])));
        api.SamplerParameteri(so, GL_TEXTURE_WRAP_R, GLint(AddressMode(st[SAMP_ADDRESSW])));
        uint32_t b = st[SAMP_BORDERCOLOR];
        float border[4] = {float((b >> 16) & 255) / 255.0f, float((b >> 8) & 255) / 255.0f, float(b & 255) / 255.0f,
                           float(b >> 24) / 255.0f};
        api.SamplerParameterfv(so, GL_TEXTURE_BORDER_COLOR, border);
        bool magLinear = st[SAMP_MAGFILTER] >= TEXF_LINEAR;
        bool minLinear = st[SAMP_MINFILTER] >= TEXF_LINEAR;
        GLenum minFilter;
        switch (st[SAMP_MIPFILTER]) {
            case TEXF_POINT: minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
            case TEXF_LINEAR: minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
            default: minFilter = minLinear ? GL_LINEAR : GL_NEAREST; break;
        }
        api.SamplerParameteri(so, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
        api.SamplerParameteri(so, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
        api.SamplerParameterf(so, GL_TEXTURE_LOD_BIAS, AsFloat(st[SAMP_MIPMAPLODBIAS]));
        api.SamplerParameterf(so, GL_TEXTURE_MIN_LOD, float(st[SAMP_MAXMIPLEVEL]));
        if (api.hasAnisotropy) {
            bool aniso = st[SAMP_MINFILTER] == TEXF_ANISOTROPIC || st[SAMP_MAGFILTER] == TEXF_ANISOTROPIC;
            float level = aniso ? float(std::clamp(st[SAMP_MAXANISOTROPY], 1u, std::max(1u, m_adapter.caps.maxAnisotropy)))
                                : 1.0f;
            api.SamplerParameterf(so, 0x84FE /* GL_TEXTURE_MAX_ANISOTROPY */, level);
        }
    }
    uint32_t textures = m_dirtyTextures;
    m_dirtyTextures = 0;
    for (uint32_t s = 0; textures && s < kGpuSamplerStages; ++s) {
        if (!(textures & (1u << s))) continue;
        Object* t = m_objects.Find(m_textures[s]);
        GLenum target = t ? t->target : GL_TEXTURE_2D;
        GLuint id = t ? t->texture : 0;
        api.ActiveTexture(GL_TEXTURE0 + s);
        if (m_boundTargets[s] != target) {
            // Another target may still hold a texture on this unit.
            api.BindTexture(GL_TEXTURE_2D, 0);
            api.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
            api.BindTexture(GL_TEXTURE_3D, 0);
        }
        api.BindTexture(target, id);
        m_boundTargets[s] = target;
        m_boundTextures[s] = id;
    }
}

// ---------------------------------------------------------------------------
// Shaders and constants

GLuint CompileGlsl(GLenum type, GLsizei count, const char* const* parts, int level, const char* what) {
    GLuint shader = api.CreateShader(type);
    api.ShaderSource(shader, count, parts, nullptr);
    api.CompileShader(shader);
    GLint ok = 0;
    api.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        api.GetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
        GpuMessage(level, "%s does not compile:\n%s", what, log);
        api.DeleteShader(shader);
        return 0;
    }
    return shader;
}

GpuResult GlDevice::CompileShader(GLenum type, const char* source, GpuHandle* out) {
    if (!source || !out) return GPUERR_INVALIDCALL;
    bool pixel = type == GL_FRAGMENT_SHADER;
    const char* parts[3] = {pixel ? kPixelPrologue : kVertexPrologue, source, pixel ? kPixelEpilogue : "\n"};
    GLuint shader = CompileGlsl(type, 3, parts, 8, pixel ? "pixel shader" : "vertex shader");
    if (!shader) return GPUERR_INVALIDCALL;
    auto o = std::make_unique<Object>();
    o->desc.kind = pixel ? GpuObjectKind::PixelShader : GpuObjectKind::VertexShader;
    o->shader = shader;
    *out = m_objects.Add(std::move(o));
    return *out ? GPU_OK : GPUERR_OUTOFMEMORY;
}

GpuResult GlDevice::CreateVertexShader(const char* source, GpuHandle* out) {
    EnsureOwner();
    return CompileShader(GL_VERTEX_SHADER, source, out);
}

GpuResult GlDevice::CreatePixelShader(const char* source, GpuHandle* out) {
    EnsureOwner();
    return CompileShader(GL_FRAGMENT_SHADER, source, out);
}

GpuResult GlDevice::SetVertexShader(GpuHandle shader) {
    EnsureOwner();
    if (shader && !Find(shader, GpuObjectKind::VertexShader)) return GPUERR_INVALIDCALL;
    m_vs = shader;
    return GPU_OK;
}

GpuResult GlDevice::SetPixelShader(GpuHandle shader) {
    EnsureOwner();
    if (shader && !Find(shader, GpuObjectKind::PixelShader)) return GPUERR_INVALIDCALL;
    m_ps = shader;
    return GPU_OK;
}

namespace {
template <class T>
GpuResult StoreRegisters(T* file, uint32_t limit, uint32_t width, uint32_t first, const T* data, uint32_t count,
                         uint64_t* generation) {
    if (!data || first > limit || count > limit - first) return GPUERR_INVALIDCALL;
    if (count == 0) return GPU_OK;
    std::memcpy(file + size_t(first) * width, data, sizeof(T) * width * count);
    ++*generation;
    return GPU_OK;
}
}  // namespace

GpuResult GlDevice::SetVertexShaderConstantF(uint32_t first, const float* data, uint32_t count4) {
    EnsureOwner();
    return StoreRegisters(m_vc, kVertexFloatRegisters, 4, first, data, count4, &m_vcGen);
}
GpuResult GlDevice::SetPixelShaderConstantF(uint32_t first, const float* data, uint32_t count4) {
    EnsureOwner();
    return StoreRegisters(m_pc, kPixelFloatRegisters, 4, first, data, count4, &m_pcGen);
}
GpuResult GlDevice::SetVertexShaderConstantI(uint32_t first, const int32_t* data, uint32_t count4) {
    EnsureOwner();
    return StoreRegisters(m_vi, kIntRegisters, 4, first, data, count4, &m_viGen);
}
GpuResult GlDevice::SetPixelShaderConstantI(uint32_t first, const int32_t* data, uint32_t count4) {
    EnsureOwner();
    return StoreRegisters(m_pi, kIntRegisters, 4, first, data, count4, &m_piGen);
}
GpuResult GlDevice::SetVertexShaderConstantB(uint32_t first, const int32_t* data, uint32_t count) {
    EnsureOwner();
    return StoreRegisters(m_vb, kBoolRegisters, 1, first, data, count, &m_vbGen);
}
GpuResult GlDevice::SetPixelShaderConstantB(uint32_t first, const int32_t* data, uint32_t count) {
    EnsureOwner();
    return StoreRegisters(m_pb, kBoolRegisters, 1, first, data, count, &m_pbGen);
}

void GlDevice::DeletePrograms(GLuint shader) {
    for (auto it = m_programs.begin(); it != m_programs.end();) {
        if (it->first.first == shader || it->first.second == shader) {
            if (m_program == &it->second) m_program = nullptr;
            if (m_usedProgram == it->second.program) {
                api.UseProgram(0);
                m_usedProgram = 0;
            }
            api.DeleteProgram(it->second.program);
            it = m_programs.erase(it);
        } else {
            ++it;
        }
    }
}

Program* GlDevice::GetProgram(GpuHandle vsHandle, GpuHandle psHandle) {
    Object* vs = Find(vsHandle, GpuObjectKind::VertexShader);
    Object* ps = Find(psHandle, GpuObjectKind::PixelShader);
    if (!vs || !ps) return nullptr;
    auto key = std::make_pair(vs->shader, ps->shader);
    auto it = m_programs.find(key);
    if (it != m_programs.end()) return it->second.program ? &it->second : nullptr;
    Program& p = m_programs[key];
    GLuint prog = api.CreateProgram();
    api.AttachShader(prog, vs->shader);
    api.AttachShader(prog, ps->shader);
    api.LinkProgram(prog);
    GLint ok = 0;
    api.GetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        api.GetProgramInfoLog(prog, sizeof(log) - 1, nullptr, log);
        GpuMessage(8, "shaders do not link:\n%s", log);
        api.DeleteProgram(prog);
        return nullptr;  // the entry stays empty, so the link is not retried every draw
    }
    p.program = prog;
    api.UseProgram(prog);
    m_usedProgram = prog;
    GLint uniforms = 0;
    api.GetProgramiv(prog, GL_ACTIVE_UNIFORMS, &uniforms);
    uint32_t nextStage = 0;
    uint32_t usedStages = 0;
    struct Pending {
        GLint location;
        GLint size;
    };
    std::vector<Pending> unnamed;
    for (GLint i = 0; i < uniforms; ++i) {
        char name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        api.GetActiveUniform(prog, GLuint(i), sizeof(name) - 1, nullptr, &size, &type, name);
        if (char* bracket = std::strchr(name, '[')) *bracket = 0;
        GLint loc = api.GetUniformLocation(prog, name);
        if (std::strcmp(name, "vk2_VC") == 0) p.vcLoc = loc, p.vcSize = size;
        else if (std::strcmp(name, "vk2_VI") == 0) p.viLoc = loc, p.viSize = size;
        else if (std::strcmp(name, "vk2_VB") == 0) p.vbLoc = loc, p.vbSize = size;
        else if (std::strcmp(name, "vk2_PC") == 0) p.pcLoc = loc, p.pcSize = size;
        else if (std::strcmp(name, "vk2_PI") == 0) p.piLoc = loc, p.piSize = size;
        else if (std::strcmp(name, "vk2_PB") == 0) p.pbLoc = loc, p.pbSize = size;
        else if (std::strcmp(name, "vk2_TargetSize") == 0) p.targetSizeLoc = loc;
        else if (std::strcmp(name, "vk2_AlphaFunc") == 0) p.alphaFuncLoc = loc;
        else if (std::strcmp(name, "vk2_AlphaRef") == 0) p.alphaRefLoc = loc;
        else if (IsSamplerType(type)) {
            int stage = NamedStage(name);
            if (stage < 0) {
                unnamed.push_back({loc, size});
                continue;
            }
            for (GLint k = 0; k < size && stage + k < int(kGpuSamplerStages); ++k) {
                api.Uniform1i(loc + k, stage + k);
                usedStages |= 1u << (stage + k);
            }
        }
    }
    for (const Pending& u : unnamed) {
        for (GLint k = 0; k < u.size; ++k) {
            while (nextStage < kGpuSamplerStages && (usedStages & (1u << nextStage))) ++nextStage;
            if (nextStage >= kGpuSamplerStages) break;
            api.Uniform1i(u.location + k, GLint(nextStage));
            usedStages |= 1u << nextStage;
        }
    }
    return &p;
}

bool GlDevice::FlushProgram() {
    Program* p = GetProgram(m_vs, m_ps);
    if (!p) {
        if (!m_warnedNoShader && (!m_vs || !m_ps)) {
            GpuMessage(4, "draw without a vertex and a pixel shader is skipped");
            m_warnedNoShader = true;
        }
        return false;
    }
    if (m_usedProgram != p->program) {
        api.UseProgram(p->program);
        m_usedProgram = p->program;
        m_timer.Count(EventTimer::kProgram);
    }
    m_program = p;
    // Only the registers a program reads are uploaded (GL trims unused array tails).
    if (p->vcLoc >= 0 && p->vcGen != m_vcGen) {
        api.Uniform4fv(p->vcLoc, std::min<GLint>(p->vcSize, kVertexFloatRegisters), m_vc);
        p->vcGen = m_vcGen;
    }
    if (p->pcLoc >= 0 && p->pcGen != m_pcGen) {
        api.Uniform4fv(p->pcLoc, std::min<GLint>(p->pcSize, kPixelFloatRegisters), m_pc);
        p->pcGen = m_pcGen;
    }
    if (p->viLoc >= 0 && p->viGen != m_viGen) {
        api.Uniform4iv(p->viLoc, std::min<GLint>(p->viSize, kIntRegisters), m_vi);
        p->viGen = m_viGen;
    }
    if (p->piLoc >= 0 && p->piGen != m_piGen) {
        api.Uniform4iv(p->piLoc, std::min<GLint>(p->piSize, kIntRegisters), m_pi);
        p->piGen = m_piGen;
    }
    if (p->vbLoc >= 0 && p->vbGen != m_vbGen) {
        api.Uniform1iv(p->vbLoc, std::min<GLint>(p->vbSize, kBoolRegisters), m_vb);
        p->vbGen = m_vbGen;
    }
    if (p->pbLoc >= 0 && p->pbGen != m_pbGen) {
        api.Uniform1iv(p->pbLoc, std::min<GLint>(p->pbSize, kBoolRegisters), m_pb);
        p->pbGen = m_pbGen;
    }
    if (p->targetSizeLoc >= 0) {
        float w = float(std::max(1u, m_targetWidth)), h = float(std::max(1u, m_targetHeight));
        float size[4] = {w, h, 1.0f / w, 1.0f / h};
        if (std::memcmp(size, p->targetSize, sizeof(size)) != 0) {
            api.Uniform4fv(p->targetSizeLoc, 1, size);
            std::memcpy(p->targetSize, size, sizeof(size));
        }
    }
    int func = m_rs[RS_ALPHATESTENABLE] ? int(m_rs[RS_ALPHAFUNC]) : int(CMP_ALWAYS);
    if (p->alphaFuncLoc >= 0 && p->alphaFunc != func) {
        api.Uniform1i(p->alphaFuncLoc, func);
        p->alphaFunc = func;
    }
    float ref = float(m_rs[RS_ALPHAREF] & 0xFF);
    if (p->alphaRefLoc >= 0 && p->alphaRef != ref) {
        api.Uniform1f(p->alphaRefLoc, ref);
        p->alphaRef = ref;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Vertex input and draws

GpuResult GlDevice::SetVertexDeclaration(GpuHandle declaration) {
    EnsureOwner();
    if (declaration && !Find(declaration, GpuObjectKind::VertexDeclaration)) return GPUERR_INVALIDCALL;
    m_declaration = declaration;
    return GPU_OK;
}

GpuResult GlDevice::SetStreamSource(uint32_t stream, GpuHandle buffer, uint32_t offsetBytes, uint32_t stride) {
    EnsureOwner();
    if (stream >= kGpuMaxStreams) return GPUERR_INVALIDCALL;
    Object* o = nullptr;
    if (buffer && !(o = Find(buffer, GpuObjectKind::VertexBuffer))) return GPUERR_INVALIDCALL;
    m_streams[stream] = {o ? o->buffer : 0u, offsetBytes, stride};
    return GPU_OK;
}

GpuResult GlDevice::SetIndices(GpuHandle buffer) {
    EnsureOwner();
    if (buffer && !Find(buffer, GpuObjectKind::IndexBuffer)) return GPUERR_INVALIDCALL;
    m_indices = buffer;
    return GPU_OK;
}

bool GlDevice::FlushVertexInput() {
    Object* decl = Find(m_declaration, GpuObjectKind::VertexDeclaration);
    if (!decl) return false;
    if (m_boundVao != decl->vao) {
        api.BindVertexArray(decl->vao);
        m_boundVao = decl->vao;
    }
    bool changed = !decl->vaoConfigured;
    for (const GpuVertexElement& e : decl->elements)
        if (!(decl->configured[e.stream] == m_streams[e.stream])) changed = true;
    if (changed) {
        for (const GpuVertexElement& e : decl->elements) {
            int loc = GetAttributeLocation(e.usage, e.usageIndex);
            if (loc < 0) continue;
            const Object::StreamBinding& sb = m_streams[e.stream];
            if (!sb.buffer) {
                api.DisableVertexAttribArray(GLuint(loc));
                continue;
            }
            AttribFormat f = DeclFormat(e.type);
            api.BindBuffer(GL_ARRAY_BUFFER, sb.buffer);
            api.VertexAttribPointer(GLuint(loc), f.size, f.type, f.normalised, GLsizei(sb.stride),
                                    reinterpret_cast<const void*>(uintptr_t(sb.offset) + e.offset));
            api.EnableVertexAttribArray(GLuint(loc));
        }
        for (const GpuVertexElement& e : decl->elements) decl->configured[e.stream] = m_streams[e.stream];
        decl->vaoConfigured = true;
    }
    Object* ib = Find(m_indices, GpuObjectKind::IndexBuffer);
    GLuint ibId = ib ? ib->buffer : 0;
    if (decl->configuredIndices != ibId) {
        api.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibId);
        decl->configuredIndices = ibId;
    }
    return true;
}

GpuResult GlDevice::PrepareDraw() {
    FlushPendingClear();
    ForgetUniformTargets();
    BindDrawFramebuffer();
    FlushStates();
    FlushTextures();
    if (!FlushProgram()) return GPUERR_INVALIDCALL;
    if (!FlushVertexInput()) return GPUERR_INVALIDCALL;
    return GPU_OK;
}

GpuResult GlDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
    EnsureOwner();
    GLenum mode = PrimitiveMode(type);
    if (mode == GL_NONE) return GPUERR_INVALIDCALL;
    if (m_lossState || primitiveCount == 0) return GPU_OK;
    GpuResult r = PrepareDraw();
    if (r != GPU_OK) return r;
    api.DrawArrays(mode, GLint(startVertex), GLsizei(ElementCount(type, primitiveCount)));
    m_timer.Count(EventTimer::kDraw);
    return GPU_OK;
}

GpuResult GlDevice::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t, uint32_t,
                                         uint32_t startIndex, uint32_t primitiveCount) {
    EnsureOwner();
    GLenum mode = PrimitiveMode(type);
    Object* ib = Find(m_indices, GpuObjectKind::IndexBuffer);
    if (mode == GL_NONE || !ib || ib->locked) return GPUERR_INVALIDCALL;
    if (m_lossState || primitiveCount == 0) return GPU_OK;
    GpuResult r = PrepareDraw();
    if (r != GPU_OK) return r;
    bool wide = ib->desc.format == FMT_INDEX32;
    api.DrawElementsBaseVertex(mode, GLsizei(ElementCount(type, primitiveCount)),
                               wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(uintptr_t(startIndex) * (wide ? 4 : 2)), baseVertex);
    m_timer.Count(EventTimer::kDraw);
    return GPU_OK;
}

GpuResult GlDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    EnsureOwner();
    if (flags & ~7u) return GPUERR_INVALIDCALL;
    Object* depth = m_objects.Find(m_depthTarget);
    if ((flags & CLEAR_ZBUFFER) && !depth) return GPUERR_INVALIDCALL;
    if ((flags & CLEAR_STENCIL) && (!depth || !depth->fmt->stencil)) return GPUERR_INVALIDCALL;
    if (m_lossState || flags == 0) return GPU_OK;
    // A clear covers the viewport (within the scissor rectangle when the
    // scissor test is on) whatever the write masks say.
    PendingClear c;
    c.x0 = int32_t(m_viewport.x);
    c.y0 = int32_t(m_viewport.y);
    c.x1 = c.x0 + int32_t(m_viewport.width);
    c.y1 = c.y0 + int32_t(m_viewport.height);
    if (m_rs[RS_SCISSORTESTENABLE]) {
        c.x0 = std::max(c.x0, m_scissor.left);
        c.y0 = std::max(c.y0, m_scissor.top);
        c.x1 = std::min(c.x1, m_scissor.right);
        c.y1 = std::min(c.y1, m_scissor.bottom);
    }
    if (c.x1 <= c.x0 || c.y1 <= c.y0) return GPU_OK;
    c.active = true;
    c.flags = flags;
    c.colour = color;
    c.z = z;
    c.stencil = stencil;
    std::copy(std::begin(m_targets), std::end(m_targets), c.targets);
    c.depth = m_depthTarget;
    // A thread that does not hold the device gets its clear made at once,
    // where the thread check sees it; only the holder's clears wait.
    if (m_ownerFast.load(std::memory_order_acquire) != std::this_thread::get_id()) {
        IssueClear(c);
        // Its GL calls reached no context of ours: the state they set is not
        // the device's.
        m_targetsDirty = true;
        m_dirtyStates = ~0u;
        return GPU_OK;
    }
    PendingClear& p = m_pendingClear;
    if (p.active) {
        const bool sameTargets = std::equal(std::begin(p.targets), std::end(p.targets), c.targets) && p.depth == c.depth;
        const bool sameRect = p.x0 == c.x0 && p.y0 == c.y0 && p.x1 == c.x1 && p.y1 == c.y1;
        const bool covers = c.x0 <= p.x0 && c.y0 <= p.y0 && c.x1 >= p.x1 && c.y1 >= p.y1;
        if (sameTargets && sameRect) {
            // One clear of both: the later values win where both clear.
            p.flags |= flags;
            if (flags & CLEAR_TARGET) p.colour = color;
            if (flags & CLEAR_ZBUFFER) p.z = z;
            if (flags & CLEAR_STENCIL) p.stencil = stencil;
            return GPU_OK;
        }
        if (sameTargets && covers && (p.flags & ~flags) == 0) {
            p = c;  // the earlier clear is wholly overwritten
            return GPU_OK;
        }
        FlushPendingClear();
    }
    p = c;
    return GPU_OK;
}

void GlDevice::FlushPendingClear() {
    if (!m_pendingClear.active) return;
    PendingClear c = m_pendingClear;
    m_pendingClear.active = false;
    IssueClear(c);
}

void GlDevice::IssueClear(const PendingClear& c) {
    // The targets are the current ones: every change of target issues the
    // pending clear first.
    ForgetUniformTargets();
    BindDrawFramebuffer();
    FlushStates();
    api.Enable(GL_SCISSOR_TEST);
    api.Scissor(c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0);
    GLbitfield bits = 0;
    if (c.flags & CLEAR_TARGET) {
        api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        api.ClearColor(float((c.colour >> 16) & 255) / 255.0f, float((c.colour >> 8) & 255) / 255.0f,
                       float(c.colour & 255) / 255.0f, float(c.colour >> 24) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (c.flags & CLEAR_ZBUFFER) {
        api.DepthMask(GL_TRUE);
        api.ClearDepth(std::clamp(c.z, 0.0f, 1.0f));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (c.flags & CLEAR_STENCIL) {
        api.StencilMask(0xFF);
        api.ClearStencil(GLint(c.stencil & 0xFF));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    api.Clear(bits);
    m_timer.Count(EventTimer::kClear);
    m_dirtyStates |= kDirtyScissor | kDirtyColourWrite | kDirtyDepth | kDirtyStencil;
}

bool GlDevice::PendingClearTouches(GpuHandle object) {
    if (!m_pendingClear.active || !object) return false;
    Object* o = m_objects.Find(object);
    if (!o) return false;
    auto same = [&](GpuHandle target) {
        if (!target) return false;
        if (target == object) return true;
        Object* t = m_objects.Find(target);
        if (!t) return false;
        if (t->parent && (t->parent == object || t->parent == o->parent)) return true;
        if (o->parent == target) return true;
        if (t->texture && t->texture == o->texture) return true;
        return t->renderbuffer && t->renderbuffer == o->renderbuffer;
    };
    for (GpuHandle t : m_pendingClear.targets)
        if (same(t)) return true;
    return same(m_pendingClear.depth);
}

bool GlDevice::CopyPendingClearColour(GpuHandle source, const GpuRect& a, GpuHandle dest, const GpuRect& b) {
    const PendingClear& p = m_pendingClear;
    if (!p.active || !(p.flags & CLEAR_TARGET)) return false;
    if (std::find(std::begin(p.targets), std::end(p.targets), source) == std::end(p.targets)) return false;
    if (a.left < p.x0 || a.top < p.y0 || a.right > p.x1 || a.bottom > p.y1) return false;
    // Only a source of four channels reads back as the cleared colour.
    Object* so = m_objects.Find(source);
    Object* d = m_objects.Find(dest);
    if (!so || !d || !d->fmt || d->fmt->depth || d->fmt->compressed) return false;
    const uint32_t f = so->desc.format;
    if (f != FMT_A8R8G8B8 && f != FMT_A16B16G16R16F && f != FMT_A16B16G16R16 && f != FMT_A32B32G32R32F) return false;
    if (PendingClearTouches(dest)) return false;
    UniformImage image;
    const bool whole = ImageOf(dest, &image) && b.left == 0 && b.top == 0 && uint32_t(b.right) == d->desc.width &&
                       uint32_t(b.bottom) == d->desc.height;
    if (whole)
        for (const UniformImage& u : m_uniformImages)
            if (u.texture == image.texture && u.renderbuffer == image.renderbuffer && u.face == image.face &&
                u.level == image.level && u.colour == p.colour)
                return true;  // it holds that colour already
    ForgetUniform(dest);
    api.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_blitFbo);
    api.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    api.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, dest);
    GLenum db = GL_COLOR_ATTACHMENT0;
    api.DrawBuffers(1, &db);
    api.Enable(GL_SCISSOR_TEST);
    api.Scissor(b.left, b.top, b.right - b.left, b.bottom - b.top);
    api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    api.ClearColor(float((p.colour >> 16) & 255) / 255.0f, float((p.colour >> 8) & 255) / 255.0f,
                   float(p.colour & 255) / 255.0f, float(p.colour >> 24) / 255.0f);
    api.Clear(GL_COLOR_BUFFER_BIT);
    m_timer.Count(EventTimer::kClear);
    api.BindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    m_dirtyStates = ~0u;
    if (whole) {
        image.colour = p.colour;
        m_uniformImages.push_back(image);
    }
    return true;
}

bool GlDevice::ImageOf(GpuHandle surface, UniformImage* out) {
    Object* o = m_objects.Find(surface);
    if (!o || o->desc.kind != GpuObjectKind::Surface) return false;
    *out = UniformImage{};
    if (o->parent) {
        Object* t = m_objects.Find(o->parent);
        if (!t || !t->texture) return false;
        out->texture = t->texture;
        out->face = o->face;
        out->level = o->level;
        return true;
    }
    out->texture = o->texture;
    out->renderbuffer = o->renderbuffer;
    return o->texture || o->renderbuffer;
}

void GlDevice::ForgetUniform(GpuHandle object) {
    if (m_uniformImages.empty() || !object) return;
    Object* o = m_objects.Find(object);
    if (!o) return;
    GLuint texture = o->texture, renderbuffer = o->renderbuffer;
    if (o->parent)
        if (Object* t = m_objects.Find(o->parent)) texture = t->texture;
    // Every level and face of the texture: a write to any of them may go on
    // through another handle.
    std::erase_if(m_uniformImages, [&](const UniformImage& u) {
        return (texture && u.texture == texture) || (renderbuffer && u.renderbuffer == renderbuffer);
    });
}


}  // namespace vk2::plat::gl
