/*
 * Turns a trail's vertex list into one queued draw. The first draw creates the render record, and
 * the material instance and geometry follow as they are needed; the trail owns them until
 * ReleaseRenderData. Each draw then binds changed textures or colour, refills the geometry and
 * queues it with its squared distance from the eye. A step that fails ends the draw early, and
 * what was already made is kept for the next attempt.
 */
#include "entity/slash_tail_draw.h"

#include <algorithm>
#include <cstring>

#include "core/kernel/logger.h"
#include "render/device/render_device.h"
#include "render/geometry/geometry.h"
#include "render/geometry/geometry_writer.h"
#include "render/geometry/vertex_types.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/material/material_param.h"
#include "render/model/render_scene.h"
#include "render/queue/render_queue.h"
#include "render/texture/texture.h"
#include "render/texture/texture_ref.h"

namespace vk2::ai {

// Held by one trail through m_render. Each non-null pointer stands for one reference taken here
// and given back in ReleaseRenderData.
struct SlashTailRenderData {
    rend::Geometry* geometry = nullptr;
    rend::MaterialInstance* instance = nullptr;
    // The names and colour the instance holds; a change binds them again.
    FixedString<59> texture1;
    FixedString<59> texture2;
    uint32_t colour = 0;
    bool bound = false;
};

namespace {

// Shared by all trails, so a missing pattern is reported once, although the lookup is repeated on
// later draws.
bool g_patternMissingLogged = false;

uint32_t NormalSamplerParam()
{
    // The static keeps the id, so the lookup by name runs on the first call only.
    static const uint32_t id = rend::FindCommonShaderParam("NormalSampler", 13);
    return id;
}

rend::MaterialInstance* MakeInstance()
{
    rend::MaterialPattern* pattern = rend::FindMaterialPattern(kSlashTailPattern);
    if (!pattern) {
        if (!g_patternMissingLogged)
            VK2_ERROR("Slash tail: no material pattern '%s'; the trails are not drawn", kSlashTailPattern);
        g_patternMissingLogged = true;
        return nullptr;
    }
    rend::MaterialInstance* instance = rend::CreateMaterialInstance(rend::CreateMaterialFromPattern(pattern));
    // This reference is the trail's own, paired with ReleaseInstanceRef in ReleaseRenderData.
    if (instance)
        rend::AddInstanceRef(instance);
    return instance;
}

void BindTexture(rend::MaterialInstance* instance, uint32_t param, const char* name)
{
    rend::MaterialParamValue* slot = instance->GetParam(param);
    if (!slot)
        return;
    // 0: the texture's own mip mode; the default texture stands in for a
    // missing file.
    if (rend::Texture* texture = rend::LoadTextureFromFile(name, 0))
        rend::SetMaterialParamTexture(slot, texture);
}

// Expects data.instance to be set, which DrawSlashTail ensures. The bound flag forces the first
// pass even when a fresh record happens to match the trail's names and colour.
void Bind(SlashTailRenderData& data, const SlashTail& trail)
{
    if (data.bound && data.texture1 == trail.texture1 && data.texture2 == trail.texture2 &&
        data.colour == trail.colour)
        return;
    rend::MaterialInstance* instance = data.instance;
    BindTexture(instance, rend::kParamDiffuseSampler, trail.texture1.CStr());
    BindTexture(instance, NormalSamplerParam(), trail.texture2.CStr());
    if (rend::MaterialParamValue* slot = instance->GetParam(rend::kParamUserParam0Float4)) {
        const uint32_t c = trail.colour;
        // The colour is packed as 0xAARRGGBB while the parameter takes red, green, blue, alpha.
        // 0x80FF4000 becomes about 1.0, 0.25, 0.0, 0.5.
        const float rgba[4] = {float((c >> 16) & 0xFFu) / 255.0f, float((c >> 8) & 0xFFu) / 255.0f,
                               float(c & 0xFFu) / 255.0f, float(c >> 24) / 255.0f};
        rend::SetMaterialParamFloat4(slot, rgba);
    }
    // Remembered even when a slot or texture was missing, so binding is not tried again until a
    // name or the colour changes.
    data.texture1 = trail.texture1;
    data.texture2 = trail.texture2;
    data.colour = trail.colour;
    data.bound = true;
}

}  // namespace

// Can be called repeatedly: the null pointer left behind makes a second call do nothing and lets
// the next draw start afresh. Both members are tested because a draw may have stopped before
// creating them. It is const because m_render is mutable.
void SlashTail::ReleaseRenderData() const
{
    if (!m_render)
        return;
    if (m_render->geometry)
        rend::ReleaseGeometry(m_render->geometry);
    if (m_render->instance)
        rend::ReleaseInstanceRef(m_render->instance);
    delete m_render;
    m_render = nullptr;
}

void DrawSlashTail(const SlashTail& trail, const SlashTailVertex* vertices, int count)
{
    // Fewer than three vertices form no triangle.
    if (!vertices || count < 3 || !rend::GetDevice() || !rend::GetMaterialManager())
        return;
    // The geometry was created with a fixed capacity, so a longer list is cut to fit.
    count = std::min(count, kSlashTailVertexCapacity);
    if (!trail.m_render)
        trail.m_render = new SlashTailRenderData();
    SlashTailRenderData& data = *trail.m_render;
    // A failed creation leaves the instance null, so the next draw tries again with the same
    // record.
    if (!data.instance && !(data.instance = MakeInstance()))
        return;
    if (!data.geometry) {
        data.geometry = rend::CreateDynamicGeometry(kSlashTailVertexCapacity, 0, rend::kPrimTriangleStrip,
                                                    rend::FindVertexType("XT"));
        if (!data.geometry)
            return;
        rend::AddGeometryRef(data.geometry);
    }
    Bind(data, trail);

    rend::GeometryWriter* w = rend::LockGeometry(data.geometry, count, 0, 0, 0, 0);
    // Without room for the whole list nothing is written or queued, so no partly filled strip is
    // drawn.
    if (!w || !w->vertexBase || w->vertexRoom < uint32_t(count)) {
        rend::UnlockGeometry(data.geometry);
        return;
    }
    Vec3 centre;
    for (int i = 0; i < count; ++i) {
        const SlashTailVertex& v = vertices[i];
        rend::WriteVertexElement(w, rend::kWriterPosition, v.position.x, v.position.y, v.position.z, 1.0f);
        rend::WriteVertexElement(w, rend::kWriterTexCoord0, v.u, v.v, 0.0f, 0.0f);
        centre = centre + v.position;
    }
    rend::UnlockGeometry(data.geometry);
    // The mean of the vertices, where repeated ones count again. The division relies on the check
    // for three or more at the top.
    centre = centre * (1.0f / float(count));
    float distance = 0.0f;
    // Stays squared, so a centre 5 units from the eye gives 25. Without a scene the distance is 0.
    if (rend::RenderScene* scene = rend::GetRenderScene())
        distance = (centre - scene->ViewEye(0, 0)).LengthSq();
    rend::QueueGeometryDraw(nullptr, data.geometry, data.instance, 0, uint32_t(count), distance, nullptr, 0, 0, 0);
}

}  // namespace vk2::ai
