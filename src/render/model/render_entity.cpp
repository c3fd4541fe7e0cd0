/*
 * Keeps what one placed model needs to be drawn: a reference to the shared model, a bone palette,
 * one material instance per mesh, pins, lights and decals. The setters mostly record wishes and
 * raise dirty flags; Draw or PrepareRecordedDraw then applies them in a fixed order: skin,
 * palette, lights, pins, parameters. Material instances point into the entity's own arrays, so
 * later changes to these need no new binding. What a running render job may still read is handed
 * to ReleaseAfterRenderJob instead of being freed at once. SetModel has to precede drawing.
 */
#include "render/model/render_entity.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/kernel/heap.h"
#include "core/kernel/kernel_clock.h"
#include "core/kernel/logger.h"
#include "render/commands/render_commands.h"
#include "render/geometry/geometry.h"
#include "render/geometry/vertex_types.h"
#include "render/material/material_instance.h"
#include "render/material/material_param.h"
#include "render/model/model_manager.h"
#include "render/model/model_materials.h"
#include "render/model/render_scene.h"
#include "render/queue/deferred_release.h"
#include "render/queue/render_queue.h"

namespace vk2::rend {

namespace {

RenderScene* g_scene = nullptr;
GameTimeSource g_gameTime = nullptr;

uint32_t CurrentFrame() { return GetKernelClock().frameCount; }

// Points a parameter at the caller's floats, so they must outlive the binding and may change under
// it. A material that lacks the parameter gives no slot and is skipped; count matters to array
// slots alone.
void BindSlot(MaterialInstance* instance, uint32_t paramId, const float* value, uint32_t count) {
    const ModelMaterialHooks& hooks = GetModelMaterialHooks();
    MaterialParamValue* slot = hooks.instanceParam ? hooks.instanceParam(instance, paramId) : nullptr;
    if (!slot) return;
    if (slot->type == kValueFloat4Array) {
        BorrowMaterialParamFloat4Array(slot, value, count);
    } else {
        ClearMaterialParam(slot);
        slot->data = value;
    }
}

}  // namespace

void SetRenderScene(RenderScene* scene) { g_scene = scene; }

void FillLightBlock(LightBlock& b, const SceneLightRecord* const* lights, int count, bool outerSquaredInW) {
    // Clears everything in front of next and leaves next itself as it is, so a refill does not
    // disturb it.
    std::memset(&b, 0, offsetof(LightBlock, next));
    if (count > 4) count = 4;
    float s[4] = {}, o[4] = {};
    for (int i = 0; i < count; ++i) {
        const SceneLightRecord* l = lights[i];
        if (!l) continue;
        const float pos[4] = {l->x, l->y, l->z, outerSquaredInW ? l->outerRadius * l->outerRadius : 0.0f};
        std::memcpy(b.lightsPos[i], pos, sizeof pos);
        auto colour = [&](uint32_t argb, float* out) {
            const float k = l->intensity * 0.003921569f;
            out[0] = float((argb >> 16) & 255) * k;
            out[1] = float((argb >> 8) & 255) * k;
            out[2] = float(argb & 255) * k;
            out[3] = float(argb >> 24) * k;
        };
        colour(l->colour1, b.lightsColors[i]);
        // The second colours start right after the first ones in use, not at a fixed index 4: with
        // three lights, light 1 has its colours at 1 and 4.
        colour(l->colour2, b.lightsColors[count + i]);
        // An inner radius at or past the outer one keeps a finite slope.
        const float span = l->outerRadius - l->innerRadius;
        // Slope and offset of a line that is 0 at the inner radius and 1 at the outer one. Radii 2
        // and 6 give s = 0.25 and o = -0.5, so distance 4 yields 0.5.
        s[i] = 1.0f / (span > 0.001f ? span : 0.001f);
        o[i] = -l->innerRadius * s[i];
    }
    // The order is not by light: light 0 has its slope at 0 and its offset at 3, light 1 at 1 and
    // 2, light 2 at 5 and 6, light 3 at 4 and 7.
    const float size[8] = {s[0], s[1], o[1], o[0], s[3], s[2], o[2], o[3]};
    std::memcpy(b.lightsSize, size, sizeof size);
}

void BindLightBlock(MaterialInstance* instance, LightBlock* block) {
    if (!instance || !block) return;
    BindSlot(instance, model_param::kLightsPos, &block->lightsPos[0][0], 4);
    BindSlot(instance, model_param::kLightsSize, &block->lightsSize[0][0], 2);
    BindSlot(instance, model_param::kLightsColors, &block->lightsColors[0][0], 8);
}
RenderScene* GetRenderScene() { return g_scene; }
void SetGameTimeSource(GameTimeSource source) { g_gameTime = source; }
float CurrentGameTime() { return g_gameTime ? g_gameTime() : GetKernelClock().frameTime; }

void RenderEntity::Init() {
    // Release must come first: it reads the old pointers, which therefore have to be valid or null
    // already, and may lower the marks pin, which the resets below then wipe.
    Release();
    std::memset(m_irradiance, 0, sizeof m_irradiance);
    // Far enough in the past that the next BlendIrradiance copies its coefficients instead of
    // blending from zeros.
    m_irradianceTime = -100.0f;
    m_position[0] = m_position[1] = m_position[2] = 0.0f;
    m_position[3] = 1.0f;
    m_appliedSkin = -1;
    m_wantedSkin = 0;
    m_pinWord = m_pinMask = m_combinedMask = 0;
    m_framePinWord = m_framePinMask = 0;
    m_frameStamp = -1;
    const float t[4] = {1, 0, 0, 1};
    std::memcpy(m_transparency, t, sizeof t);
    std::memset(m_userParams, 0, sizeof m_userParams);
    std::memset(m_requestedUserParams, 0, sizeof m_requestedUserParams);
    std::memset(m_userParamSet, 0, sizeof m_userParamSet);
    m_paramsDirty = m_pinsDirty = false;
    m_lightCount = 0;
    m_lightsDirty = false;
    m_projected = {};
}

bool RenderEntity::ValidSkin(int skin) const {
    if (!m_model || skin < 0 || skin >= int(m_model->skinCount)) {
        VK2_ERROR("Render model '%s': Invalid skin index %d", m_model ? m_model->name.CStr() : "", skin);
        return false;
    }
    return true;
}

void RenderEntity::ClearDecals() {
    DecalBlock* decals = m_decals;
    // With the block detached, MeshGeometry returns the model's own meshes from now on, while
    // queued draws can still use the copies until the render job is done.
    m_decals = nullptr;
    LowerMarksPin();
    if (!decals) return;
    ReleaseAfterRenderJob([decals] {
        GlobalHeap().Free(decals->masks);
        GlobalHeap().Free(decals->workingMasks);
        for (Geometry* g : decals->copies)
            if (g) ReleaseGeometry(g);
        delete decals;
    });
}

// The palette and the decal block stay readable by a render job that still
// draws with them; they go once it has been waited for.
void RenderEntity::ReleaseModelData() {
    float* palette = m_palette;
    DecalBlock* decals = m_decals;
    m_palette = nullptr;
    m_decals = nullptr;
    // The instances still point into the palette that goes away here. Marking the skin as not
    // applied makes the next draw take new instances and bind them to the new palette.
    m_appliedSkin = -1;
    LowerMarksPin();
    if (!palette && !decals) return;
    ReleaseAfterRenderJob([palette, decals] {
        GlobalHeap().Free(palette);
        if (decals) {
            GlobalHeap().Free(decals->masks);
            GlobalHeap().Free(decals->workingMasks);
            for (Geometry* g : decals->copies)
                if (g) ReleaseGeometry(g);
            delete decals;
        }
    });
}

// The instances go back to their materials once no render job can draw
// them (queued draws point at them and at what they are bound to).
void RenderEntity::ReleaseInstances() {
    const ModelMaterialHooks& hooks = GetModelMaterialHooks();
    if (hooks.releaseInstance && m_instanceCount > 0) {
        // The pointers are copied into a list owned by the callback, because m_instances may be
        // refilled or deleted before it runs.
        std::vector<MaterialInstance*> instances;
        for (int i = 0; i < m_instanceCount; ++i)
            if (m_instances[i]) instances.push_back(m_instances[i]);
        if (!instances.empty())
            ReleaseAfterRenderJob([release = hooks.releaseInstance, instances = std::move(instances)] {
                for (MaterialInstance* instance : instances) release(instance);
            });
    }
    m_instanceCount = 0;
}

void RenderEntity::ReleaseModelLater(RenderModel* model) {
    if (model) ReleaseAfterRenderJob([model] { ReleaseModelReference(model); });
}

void RenderEntity::ReturnLightBlockLater() {
    LightBlock* block = m_lightBlock;
    m_lightBlock = nullptr;
    if (!block || !g_scene) return;
    RenderScene* scene = g_scene;
    ReleaseAfterRenderJob([scene, block] {
        // The scene may have been replaced meanwhile; the block is its own.
        if (scene == g_scene) scene->ReturnLightBlock(block);
    });
}

void RenderEntity::SetModel(RenderModel* model, int skin) {
    ReleaseModelData();
    // The new reference is counted before the old one is given up, so setting the same model again
    // cannot bring its count to zero.
    if (model) ++model->refCount;
    RenderModel* old = m_model;
    m_model = model;
    ReleaseModelLater(old);
    if (!model) return;
    // 48 bytes are three rows of four floats per bone: 20 bones take 960. A model without bones
    // has one entry, filled from the single matrix given to Draw.
    const uint32_t entries = model->skeleton.BoneCount() ? model->skeleton.BoneCount() : 1;
    m_palette = static_cast<float*>(GlobalHeap().Alloc(size_t(entries) * 48));
    std::memset(m_palette, 0, size_t(entries) * 48);
    // -1 keeps the wanted skin, and so does an invalid index. The next line then falls back to 0
    // if the kept one does not exist in the new model.
    if (skin != -1 && ValidSkin(skin)) m_wantedSkin = skin;
    if (m_wantedSkin >= int(model->skinCount)) m_wantedSkin = 0;
    // Marks need a surface with triangles to paint on and a mesh with a second vertex stream to
    // store them in, see MakeMarkedCopies.
    m_decalsAllowed = false;
    if (model->decalSurface.source.triangleCount > 0)
        for (int i = 0; i < int(model->meshCount); ++i)
            if (model->meshes[i] && CountVertexStreams(model->meshes[i]->vertexType) >= 2) m_decalsAllowed = true;
}

void RenderEntity::SetSkin(int skin) {
    if (skin == -1) return;
    if (ValidSkin(skin)) m_wantedSkin = skin;
}

void RenderEntity::Release() {
    ReleaseModelData();
    ReturnLightBlockLater();
    ReleaseInstances();
    delete[] m_instances;
    m_instances = nullptr;
    m_instanceCapacity = 0;
    m_extra.clear();
    m_extraApplied = 0;
    RenderModel* old = m_model;
    m_model = nullptr;
    ReleaseModelLater(old);
}

// The mask records which pins the entity decides, so a value of 0 is also enforced on the
// instances, by the next UpdatePins.
void RenderEntity::SetPin(int pin, uint32_t value) {
    m_pinWord = SetPinMasked(&m_pinMask, value, m_pinWord, pin);
    m_pinsDirty = true;
}

void RenderEntity::LowerMarksPin() {
    static_assert(kMarksPin == kPinUser1, "the marks pin is User1");
    if (m_pinWord & ::vk2::rend::PinMask(kMarksPin)) SetPin(kMarksPin, 0);
}

void RenderEntity::SetFramePin(int pin, uint32_t value) {
    const int32_t frame = int32_t(CurrentFrame());
    // Frame pins last for one frame. The first call in a new frame drops those of the earlier one;
    // without such a call, the next draw does.
    if (m_frameStamp != frame) m_framePinWord = m_framePinMask = 0;
    m_frameStamp = frame;
    m_framePinWord = SetPinMasked(&m_framePinMask, value, m_framePinWord, pin);
    m_pinsDirty = true;
}

void RenderEntity::SetTransparency(float t) {
    const float before = m_transparency[3];
    // The pin changes only when the value crosses 1: going 1, 0.5, 0.3, 1 raises it at 0.5 and
    // lowers it at the last step.
    if (t < 1.0f && !(before < 1.0f)) SetPin(kPinTransparent, 1);
    if (!(t < 1.0f) && before < 1.0f) SetPin(kPinTransparent, 0);
    m_transparency[3] = t;
}

void RenderEntity::SetMaterialParamValue(int slot, float value) {
    if (slot < 0 || slot > 2) {
        VK2_ERROR("Render entity: user parameter %d is not one of 0 to 2", slot);
        return;
    }
    // Only requested here; the next draw copies it to m_userParams, where the instances read it.
    // Binding is therefore needed once, when the parameter is first set.
    m_requestedUserParams[slot] = value;
    if (!m_userParamSet[slot]) m_paramsDirty = true;
    m_userParamSet[slot] = 1;
    // Parameter 1 above 0 raises the User4 pin: materials that spend work
    // on it (the chess shaders' dissolve) keep a variant for it and leave
    // that work out otherwise.
    if (slot == 1) {
        // The mask test makes the first call take control of the pin even when the value is 0 and
        // the pin already reads 0.
        const uint32_t bit = ::vk2::rend::PinMask(kPinUser4), wanted = value > 0.0f ? bit : 0u;
        if (!(m_pinMask & bit) || (m_pinWord & bit) != wanted) SetPin(kPinUser4, wanted ? 1u : 0u);
    }
}

// Keeps the pointer, not the value, so the float must stay valid while the entity draws. The next
// draw binds it.
void RenderEntity::AddParamBinding(uint32_t paramId, const float* value) { m_extra.push_back({paramId, value}); }

void RenderEntity::BlendIrradiance(const float coefficients[28]) {
    const float now = CurrentGameTime();
    // f is the share of the remaining way to go: 0.05 s after the last call it is 0.6, and past a
    // twelfth of a second the target is copied. An f of 0, a second call at the same time, copies
    // too, because blending would ignore it.
    const float f = (now - m_irradianceTime) * 12.0f;
    if (f > 1.0f || f == 0.0f) {
        std::memcpy(m_irradiance, coefficients, sizeof m_irradiance);
    } else {
        for (int i = 0; i < 28; ++i) m_irradiance[i] += (coefficients[i] - m_irradiance[i]) * f;
    }
    m_irradianceTime = now;
}

void RenderEntity::BindInAll(uint32_t paramId, const float* value, uint32_t count) {
    for (int i = 0; i < m_instanceCount; ++i)
        if (m_instances[i]) BindSlot(m_instances[i], paramId, value, count);
}

void RenderEntity::SetProjectedLights(const ProjectedLights& lights) {
    const int count = lights.count < 3 ? (lights.count > 0 ? lights.count : 0) : 3;
    m_projected = lights;
    m_projected.count = count;
    SetFramePin(kPinProjLights, uint32_t(count));
    BindInAll(model_param::kProjLights, lights.matrices, uint32_t(4 * count));
    BindInAll(model_param::kProjColors, lights.colours, uint32_t(count));
    const ModelMaterialHooks& hooks = GetModelMaterialHooks();
    for (int i = 0; i < m_instanceCount; ++i) {
        MaterialParamValue* slot =
            m_instances[i] && hooks.instanceParam ? hooks.instanceParam(m_instances[i], model_param::kProjLightsSamplers)
                                                  : nullptr;
        if (slot) {
            ClearMaterialParam(slot);
            slot->data = lights.samplers;
            slot->inl.textures.count = uint32_t(count);
        }
    }
}

void RenderEntity::SetLights(int count, const uint8_t* indices) {
    m_lightCount = uint8_t(count < 0 ? 0 : (count > 4 ? 4 : count));
    for (int i = 0; i < m_lightCount; ++i) m_lightIndices[i] = indices[i];
    m_lightsDirty = true;
}

// ---------------------------------------------------------------------------
// Skins, lights, pins

void RenderEntity::ApplySkin() {
    // Has to be worked out before ReleaseInstances, which sets m_instanceCount to 0. Projected
    // lights are carried over only if they were set in this frame.
    const bool keepProjected = m_frameStamp == int32_t(CurrentFrame()) && (m_framePinMask & ::vk2::rend::PinMask(kPinProjLights)) &&
                               m_instanceCount > 0 && m_projected.count > 0;
    const ProjectedLights projected = m_projected;
    ReleaseInstances();
    if (!m_model || !m_model->skins) return;
    const int meshes = m_model->meshCount;
    if (meshes > m_instanceCapacity) {
        delete[] m_instances;
        m_instances = new MaterialInstance*[size_t(meshes)];
        m_instanceCapacity = uint16_t(meshes);
    }
    const ModelMaterialHooks& hooks = GetModelMaterialHooks();
    const ModelSkin& skin = m_model->skins[m_wantedSkin];
    const uint32_t bones = m_model->skeleton.BoneCount() ? m_model->skeleton.BoneCount() : 1;
    for (int i = 0; i < meshes; ++i) {
        const ModelMeshInfo& info = m_model->meshInfos[i];
        Material* material = skin.materials ? skin.materials[info.materialSlot] : nullptr;
        MaterialInstance* instance = material && hooks.takeInstance ? hooks.takeInstance(material) : nullptr;
        m_instances[i] = instance;
        if (!instance) continue;
        // A negative first bone means the palette's start, and a count of 0 everything from the
        // first bone on. With 20 bones, first 4 and count 0, 16 bones are bound: 48 rows starting
        // at float 48.
        const uint32_t first = info.firstPaletteBone < 0 ? 0 : uint32_t(info.firstPaletteBone);
        const uint32_t count = info.paletteBoneCount ? info.paletteBoneCount : bones - first;
        BindSlot(instance, model_param::kBonesTransform, m_palette + size_t(first) * 12, 3 * count);
        BindSlot(instance, model_param::kWorldPosition, m_position, 1);
        BindSlot(instance, model_param::kTransparency, m_transparency, 1);
        BindSlot(instance, model_param::kIrradianceCoefs, m_irradiance, 7);
    }
    m_instanceCount = uint16_t(meshes);
    // UpdateLights binds a block only when it takes one. Giving the old block back forces that, so
    // the new instances get their lights.
    ReturnLightBlockLater();
    m_lightsDirty = true;
    m_pinsDirty = true;
    m_paramsDirty = true;
    m_extraApplied = 0;
    if (keepProjected)
        SetProjectedLights(projected);
    else
        SetFramePin(kPinProjLights, 0);
    m_appliedSkin = m_wantedSkin;
}

void RenderEntity::UpdateLights() {
    // An empty list gives its block back.
    if (m_lightCount == 0 && m_lightBlock) ReturnLightBlockLater();
    if (m_lightCount > 0 && !m_lightBlock && g_scene) {
        m_lightBlock = g_scene->TakeLightBlock();
        if (m_lightBlock)
            for (int i = 0; i < m_instanceCount; ++i)
                if (m_instances[i]) BindLightBlock(m_instances[i], m_lightBlock);
    }
    // SetPin raises m_pinsDirty, which is why the draw functions update lights before pins.
    SetPin(kPinLight, m_lightCount);
    if (m_lightBlock && g_scene) {
        const SceneLightRecord* lights[4] = {};
        for (int i = 0; i < m_lightCount; ++i) lights[i] = g_scene->Light(m_lightIndices[i]);
        FillLightBlock(*m_lightBlock, lights, m_lightCount, true);
    }
    m_lightsDirty = false;
}

void RenderEntity::UpdatePins() {
    const uint32_t f = m_framePinMask, w = m_framePinWord, e = m_pinWord, p = m_pinMask, c = m_combinedMask;
    // The masks of the last update count as touched too, so a frame pin that has run out falls
    // back. If the entity sets bit 0 and a frame pin set bit 1, the next frame still touches both
    // but wants only bit 0, which clears bit 1.
    const uint32_t touched = f | p | c;
    const uint32_t wanted = (w & f) | (e & ~f);
    for (int i = 0; i < m_instanceCount; ++i) {
        MaterialInstance* instance = m_instances[i];
        if (!instance) continue;
        // Pins that no mask has named keep the instance's own value. The stamp is written only
        // when the word really changes.
        const uint32_t word = (instance->pinWord & ~touched) | (wanted & touched);
        if (word != instance->pinWord) {
            instance->pinWord = word;
            instance->stamp = 255;
        }
    }
    m_combinedMask = f | p;
    m_pinsDirty = false;
}

void RenderEntity::BindUserParams() {
    const ModelMaterialHooks& hooks = GetModelMaterialHooks();
    for (int k = 0; k < 3; ++k) {
        if (!m_userParamSet[k]) continue;
        for (int i = 0; i < m_instanceCount; ++i) {
            MaterialParamValue* slot = m_instances[i] && hooks.instanceParam
                                           ? hooks.instanceParam(m_instances[i], model_param::kUserParam0Float + k)
                                           : nullptr;
            if (!slot || slot->type == kValueTable) continue;
            ClearMaterialParam(slot);
            slot->data = &m_userParams[k];
        }
    }
    m_paramsDirty = false;
}

// ---------------------------------------------------------------------------
// Drawing

void RenderEntity::Draw(const Matrix44* bones, int renderSlot, bool collect) {
    // bones must hold one matrix per skeleton bone, or a single one for a model without bones.
    // Bone 0 also gives the entity's position.
    if (!m_model || !bones) return;
    if (m_wantedSkin != m_appliedSkin) ApplySkin();
    const Vec3 pos = bones[0].GetTranslation();
    m_position[0] = pos.x;
    m_position[1] = pos.y;
    m_position[2] = pos.z;
    const ModelSkeleton& skeleton = m_model->skeleton;
    const uint32_t boneCount = skeleton.BoneCount();
    for (uint32_t i = 0; i < (boneCount ? boneCount : 1); ++i) {
        const Matrix44 m = boneCount ? Matrix44::Multiply(skeleton.bones[i].inverseBind, bones[i]) : bones[0];
        float* row = m_palette + size_t(i) * 12;
        // Stores the matrix transposed, three rows of four with the translation last, and relative
        // to the position of bone 0, which is bound as a parameter of its own. A translation of
        // 1005 with bone 0 at 1000 is stored as 5.
        for (int c = 0; c < 3; ++c) {
            row[4 * c + 0] = m.m[0][c];
            row[4 * c + 1] = m.m[1][c];
            row[4 * c + 2] = m.m[2][c];
            row[4 * c + 3] = m.m[3][c] - pos[c];
        }
    }
    if (m_lightsDirty) UpdateLights();
    if (m_frameStamp != int32_t(CurrentFrame()) && m_frameStamp != 0) {
        m_framePinWord = m_framePinMask = 0;
        m_frameStamp = 0;
        m_pinsDirty = true;
    }
    if (m_pinsDirty) UpdatePins();
    m_transparency[0] = m_transparency[3];
    if (m_paramsDirty) BindUserParams();
    // Binds just what was added since the last draw; ApplySkin resets the counter so that new
    // instances get all of them.
    for (; m_extraApplied < m_extra.size(); ++m_extraApplied) {
        const ExtraBinding& e = m_extra[m_extraApplied];
        BindInAll(e.paramId, e.value, 1);
    }
    std::memcpy(m_userParams, m_requestedUserParams, sizeof m_userParams);
    // The frame's hits are painted where the bones hold the model now.
    if (m_decals && m_decals->pendingHits) PaintPendingHits(bones);
    const uint32_t hidden = m_model->skins && m_appliedSkin >= 0 ? m_model->skins[m_appliedSkin].hiddenMask : 0;
    const int meshes = m_instanceCount < m_model->meshCount ? m_instanceCount : m_model->meshCount;

    if (collect) {
        if (!g_scene) return;
        for (int i = 0; i < meshes; ++i) {
            SceneDrawRecord r;
            r.geometry = MeshGeometry(i);
            r.instance = m_instances[i];
            g_scene->AppendDraw(r);
        }
        return;
    }
    const SceneRenderSlot* slot = g_scene ? g_scene->RenderSlot(renderSlot) : nullptr;
    if (!slot || !slot->viewMask) return;
    const float d2max = slot->maxViewDistanceSq;
    // Distances are squared, so 0.64 puts the start of the fade at 80 percent of the maximum
    // distance. For a squared maximum of 100, a is 64, and elements 1 and 2 form a line from 1 at
    // 64 through 0.5 at 82 to 0 at 100.
    const float a = 0.64f * d2max;
    const bool fades = d2max > 0.0f;
    m_transparency[1] = fades ? -1.0f / (d2max - a) : 0.0f;
    m_transparency[2] = fades ? a / (d2max - a) + 1.0f : 1.0f;
    const uint32_t transparentMask = ::vk2::rend::PinMask(kPinTransparent);
    const uint32_t transparentValue = ::vk2::rend::SetPin(1, kPinTransparent, 0);
    for (int c = 0; c < 2; ++c) {
        for (int v = 0; v < 4; ++v) {
            if (!((slot->viewMask >> (4 * c + v)) & 1u)) continue;
            const Vec3 eye = g_scene->ViewEye(c, v);
            const float d2 = (pos - eye).LengthSq();
            const bool faded = fades && d2 > a;
            int k = 0;
            // A LOD distance of 0 counts as passed also at distance 0, so an
            // entity at the eye draws like one just beside it.
            while (k < 4 && !(d2 > m_model->lodDistances[k] || m_model->lodDistances[k] <= 0.0f)) ++k;
            // The LOD distances are squared and run from far to near, and the far ranges sit at
            // the end of the mesh list. With 10 meshes, distances 400, 100, 0, 0 and boundaries 8,
            // 5, 0, 0, a d2 of 900 draws meshes 8 to 9, 200 draws 5 to 7 and 50 draws 0 to 4.
            int begin = 0, end = 0;
            if (k < 4) {
                begin = m_model->lodBoundaries[k];
                end = k == 0 ? int(m_model->meshCount) : m_model->lodBoundaries[k - 1];
            } else {
                end = m_model->lodBoundaries[3];
            }
            if (end > meshes) end = meshes;
            for (int i = begin; i < end; ++i) {
                if (hidden && i < 32 && ((hidden >> i) & 1u)) continue;
                QueueGeometryDraw(faded ? &transparentMask : nullptr, MeshGeometry(i), m_instances[i], 0, 0, d2,
                                  faded ? &transparentValue : nullptr, 0, uint32_t(c), uint32_t(v));
            }
        }
    }
}

void RenderEntity::PrepareRecordedDraw(const Matrix44* bones) {
    // Does the state part of Draw without queueing. RecordDraw has already checked model, bones
    // and palette, which are used here unchecked. The steps mirror those of Draw, so a change to
    // their order there belongs here too.
    if (m_wantedSkin != m_appliedSkin) ApplySkin();
    const Vec3 pos = bones[0].GetTranslation();
    m_position[0] = pos.x;
    m_position[1] = pos.y;
    m_position[2] = pos.z;
    const ModelSkeleton& skeleton = m_model->skeleton;
    const uint32_t boneCount = skeleton.BoneCount();
    for (uint32_t i = 0; i < (boneCount ? boneCount : 1); ++i) {
        const Matrix44 m = boneCount ? Matrix44::Multiply(skeleton.bones[i].inverseBind, bones[i]) : bones[0];
        float* row = m_palette + size_t(i) * 12;
        for (int c = 0; c < 3; ++c) {
            row[4 * c + 0] = m.m[0][c];
            row[4 * c + 1] = m.m[1][c];
            row[4 * c + 2] = m.m[2][c];
            row[4 * c + 3] = m.m[3][c] - pos[c];
        }
    }
    if (m_lightsDirty) UpdateLights();
    if (m_frameStamp != int32_t(CurrentFrame()) && m_frameStamp != 0) {
        m_framePinWord = m_framePinMask = 0;
        m_frameStamp = 0;
        m_pinsDirty = true;
    }
    if (m_pinsDirty) UpdatePins();
    m_transparency[0] = m_transparency[3];
    // Slope 0 and offset 1 switch off the distance fade that an earlier Draw may have left here.
    m_transparency[1] = 0.0f;
    m_transparency[2] = 1.0f;
    if (m_paramsDirty) BindUserParams();
    for (; m_extraApplied < m_extra.size(); ++m_extraApplied) {
        const ExtraBinding& e = m_extra[m_extraApplied];
        BindInAll(e.paramId, e.value, 1);
    }
    std::memcpy(m_userParams, m_requestedUserParams, sizeof m_userParams);
}

void RenderEntity::RecordDraw(const Matrix44* bones) {
    if (!m_model || !bones || !m_palette) return;
    PrepareRecordedDraw(bones);
    const uint32_t hidden = m_model->skins && m_appliedSkin >= 0 ? m_model->skins[m_appliedSkin].hiddenMask : 0;
    const int meshes = m_instanceCount < m_model->meshCount ? m_instanceCount : m_model->meshCount;
    // Takes the range that Draw picks once lodDistances[0] is passed, whatever the real distance,
    // and clamps it to the meshes that have an instance entry.
    const int begin = m_model->lodBoundaries[0] < meshes ? m_model->lodBoundaries[0] : meshes;
    const uint32_t mask = ::vk2::rend::PinMask(kPinShadowCast) | ::vk2::rend::PinMask(kPinTransparent) |
                          ::vk2::rend::PinMask(kPinCubepass) | ::vk2::rend::PinMask(kPinNotDraw);
    for (int i = begin < 0 ? 0 : begin; i < meshes; ++i) {
        if (hidden && i < 32 && ((hidden >> i) & 1u)) continue;
        const Geometry* geometry = MeshGeometry(i);
        if (!geometry || !m_instances[i]) continue;
        const uint32_t words[4] = {0, 0, 0, mask};
        const uint32_t entry = AllocFloat4(1);
        Float4* slot = RecordingFloat4(entry);
        if (!slot) return;
        std::memcpy(slot->v, words, sizeof words);
        AppendRenderCommand(kOpDrawGeometryPins, CommandWord(geometry), CommandWord(m_instances[i]), entry);
    }
}

void RenderEntity::DrawIntoCubeMap() {
    // Uses the instances, palette and pins as the last draw left them; before the first draw there
    // are no instances and nothing is queued.
    if (!m_model) return;
    const uint32_t mask = ::vk2::rend::PinMask(kPinCubepass) | ::vk2::rend::PinMask(kPinNotDraw);
    const uint32_t value = ::vk2::rend::SetPin(1, kPinCubepass, ::vk2::rend::SetPin(1, kPinNotDraw, 0));
    const int meshes = m_instanceCount < m_model->meshCount ? m_instanceCount : m_model->meshCount;
    for (uint32_t face = 0; face < 6; ++face) {
        RenderQueueCubeFaceOffset() = face;
        for (int i = 0; i < meshes; ++i)
            QueueGeometryDraw(&mask, MeshGeometry(i), m_instances[i], 0, 0, 0.0f, &value, 0, 0, 0);
    }
    // The face offset is shared state of the render queue. Without this reset, later draws would
    // still carry the offset 5 of the last face.
    RenderQueueCubeFaceOffset() = 0;
}

void RenderEntity::AddDecal(const float point[3], float radius, float strength, int bone, int kind) {
    if (!m_decalsAllowed || !m_model || !point) return;
    if (kind < 0 || kind > 3 || !std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2]) ||
        !std::isfinite(radius) || !(radius > 0.0f) || !std::isfinite(strength))
        return;
    if (bone < 0 || uint32_t(bone) >= m_model->skeleton.BoneCount()) bone = 0;
    if (!m_decals) m_decals = new DecalBlock();
    // At most three hits wait for the next draw; further ones are dropped until PaintPendingHits
    // empties the list.
    if (m_decals->pendingHits >= 3) return;
    DecalHit& h = m_decals->hits[m_decals->pendingHits++];
    std::memcpy(h.point, point, sizeof h.point);
    h.radius = radius;
    h.strength = strength;
    h.bone = bone;
    h.kind = kind;
}

const Geometry* RenderEntity::MeshGeometry(int i) const {
    if (!m_model || i < 0 || i >= int(m_model->meshCount)) return nullptr;
    // A marked copy stands in for the model's mesh, which other entities may share and which
    // therefore must not receive this entity's marks.
    if (m_decals && size_t(i) < m_decals->copies.size() && m_decals->copies[size_t(i)])
        return m_decals->copies[size_t(i)];
    return m_model->meshes[i];
}

namespace {

// The point in the space a row-vector affine matrix maps from (none for a
// singular one).
bool UnmapPoint(const Matrix44& m, const Vec3& p, Vec3* out) {
    const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
    const float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
    const float g = m.m[2][0], h = m.m[2][1], k = m.m[2][2];
    const float det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    // Written as a negated comparison so that a NaN determinant is refused as well.
    if (!(std::fabs(det) > 1e-12f)) return false;
    const float x = p.x - m.m[3][0], y = p.y - m.m[3][1], z = p.z - m.m[3][2];
    // Solve (u v w) M3 = (x y z): (u v w) = (x y z) M3^-1.
    const float i00 = (e * k - f * h) / det, i01 = (c * h - b * k) / det, i02 = (b * f - c * e) / det;
    const float i10 = (f * g - d * k) / det, i11 = (a * k - c * g) / det, i12 = (c * d - a * f) / det;
    const float i20 = (d * h - e * g) / det, i21 = (b * g - a * h) / det, i22 = (a * e - b * d) / det;
    *out = {x * i00 + y * i10 + z * i20, x * i01 + y * i11 + z * i21, x * i02 + y * i12 + z * i22};
    return true;
}

}  // namespace

bool RenderEntity::MakeMarkedCopies() {
    DecalBlock& d = *m_decals;
    if (!d.copies.empty()) return true;
    const uint32_t n = m_model->decalSurface.vertexCount;
    d.masks = static_cast<uint8_t*>(GlobalHeap().Alloc(size_t(n) * 4));
    d.workingMasks = static_cast<uint8_t*>(GlobalHeap().Alloc(size_t(n) * 4));
    if (!d.masks || !d.workingMasks) return false;
    std::memset(d.masks, 0, size_t(n) * 4);
    std::memset(d.workingMasks, 0, size_t(n) * 4);
    d.maskVertexCount = n;
    d.copies.assign(m_model->meshCount, nullptr);
    const uint32_t markType = FindVertexType("C");
    for (uint32_t i = 0; i < m_model->meshCount; ++i) {
        const Geometry* mesh = m_model->meshes[i];
        if (!mesh || CountVertexStreams(mesh->vertexType) < 2 || GetGeometryStreamFormat(mesh->vertexType, 1) != markType)
            continue;
        const uint32_t first = m_model->meshInfos[i].firstVertex;
        // The sum is formed in 64 bits so that it cannot wrap. A mesh that reaches past the mask
        // buffer keeps its original geometry.
        if (uint64_t(first) + mesh->vertexCount > n) continue;
        Geometry* copy = CreateGeometry(mesh->vertexCount, 0, mesh->primitive, mesh->vertexType);
        if (!copy) continue;
        AddGeometryRef(copy);
        // Stream 0 and the indices are shared with the model; only stream 1, which takes the
        // marks, belongs to the copy.
        ShareGeometryVertexRow(0, copy, mesh);
        ShareGeometryIndices(copy, mesh);
        copy->vertexCount = mesh->vertexCount;
        d.copies[i] = copy;
    }
    return true;
}

void RenderEntity::PaintPendingHits(const Matrix44* bones) {
    DecalBlock& d = *m_decals;
    const uint32_t hits = d.pendingHits;
    // Emptied before any return, so hits that cannot be painted are dropped rather than piling up.
    d.pendingHits = 0;
    const DecalSource& surface = m_model->decalSurface.source;
    if (!g_scene || surface.triangleCount == 0 || !MakeMarkedCopies()) return;
    // From the first painted hit on the model draws with the variants that
    // colour its marks, this frame already.
    if (!(m_pinWord & ::vk2::rend::PinMask(kMarksPin))) {
        SetPin(kMarksPin, 1);
        // Draw has already gone through its own pin step by now, so the pin is passed on to the
        // instances here.
        UpdatePins();
    }
    const ModelSkeleton& skeleton = m_model->skeleton;
    const uint32_t boneCount = skeleton.BoneCount();
    const size_t bytes = size_t(d.maskVertexCount) * 4;
    for (uint32_t k = 0; k < hits; ++k) {
        const DecalHit& h = d.hits[k];
        const uint32_t bone = boneCount && uint32_t(h.bone) < boneCount ? uint32_t(h.bone) : 0;
        // This is the matrix that skins the bone, and UnmapPoint takes it backwards to bring the
        // hit into the unposed model. If it moves vertices by 5 along x, a hit at x = 7 maps to 2.
        const Matrix44 m = boneCount ? Matrix44::Multiply(skeleton.bones[bone].inverseBind, bones[bone]) : bones[0];
        Vec3 local;
        if (!UnmapPoint(m, {h.point[0], h.point[1], h.point[2]}, &local)) continue;
        // Painted from the marks so far into the working copy, which then
        // holds them: hits of one frame add up.
        std::memcpy(d.workingMasks, d.masks, bytes);
        g_scene->PaintVertexMask(surface, local, uint32_t(h.kind), h.radius, d.masks, d.workingMasks, h.strength);
        std::memcpy(d.masks, d.workingMasks, bytes);
    }
    const uint32_t markType = FindVertexType("C");
    for (size_t i = 0; i < d.copies.size(); ++i) {
        Geometry* copy = d.copies[i];
        if (!copy) continue;
        const uint32_t first = m_model->meshInfos[i].firstVertex;
        GeometryWriter* w = LockGeometry(copy, int32_t(copy->vertexCount), 0, 1, 0, markType);
        // Each mesh takes its own slice of the common mask array: firstVertex 100 starts at byte
        // 400.
        if (w && w->vertexBase) GeometryWriter::AppendVertices(d.masks + size_t(first) * 4, w, copy->vertexCount);
        UnlockGeometry(copy);
    }
}

// ---------------------------------------------------------------------------
// Save image

void RenderEntity::SaveRuntime(std::vector<uint8_t>* image) const {
    // Writes 31 bytes in native byte order without any tags, so LoadRuntime has to read the same
    // fields in the same order and sizes.
    auto put = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        image->insert(image->end(), b, b + n);
    };
    put(&m_wantedSkin, 4);
    put(&m_pinWord, 4);
    put(&m_pinMask, 4);
    put(&m_transparency[3], 4);
    put(m_requestedUserParams, 12);
    put(m_userParamSet, 3);
}

void RenderEntity::LoadRuntime(const std::vector<uint8_t>& image, size_t* readPosition) {
    size_t& at = *readPosition;
    auto get = [&](void* p, size_t n) {
        // Checked in this order, so the subtraction cannot wrap. A field that does not fit leaves
        // its target and the read position unchanged.
        if (at > image.size() || image.size() - at < n) return false;
        std::memcpy(p, image.data() + at, n);
        at += n;
        return true;
    };
    int32_t skin = 0;
    // A bad index is logged and the wanted skin kept; reading goes on, so the later fields stay in
    // step.
    if (get(&skin, 4) && skin != -1) {
        if (!m_model || skin < 0 || skin >= int(m_model->skinCount))
            VK2_ERROR("Render model '%s': Invalid skin index %d", m_model ? m_model->name.CStr() : "", skin);
        else
            m_wantedSkin = skin;
    }
    get(&m_pinWord, 4);
    get(&m_pinMask, 4);
    get(&m_transparency[3], 4);
    get(m_requestedUserParams, 12);
    get(m_userParamSet, 3);
    m_pinsDirty = true;
    m_paramsDirty = true;
}

}  // namespace vk2::rend
