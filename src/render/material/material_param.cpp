/*
 * Gives material parameter slots their values, shares values between slots and writes them to
 * shader registers, beside the fixed table that names the common parameters. Readers go through a
 * slot's data pointer, interpreted by its type; comparing data with the slot's inline heap pointer
 * tells an owned array from one that belongs elsewhere. Setters drop the old value or reuse its
 * storage, then set type and data to match. CopyMaterialParam shares rather than duplicates, so
 * OwnTextureArray has to split a shared texture array before one element changes. Table-driven
 * slots also depend on the render time and the evaluate function kept here as global state.
 */
#include "render/material/material_param.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "render/device/render_device.h"
#include "render/texture/texture.h"

namespace vk2::rend {

namespace {

// Counts the name's length in a constant expression, so that FindCommonShaderParam can compare
// lengths before characters.
constexpr CommonShaderParam P(const char* name, bool global, uint32_t type) {
    uint32_t n = 0;
    while (name[n]) ++n;
    return {name, n, global, type};
}

// The row index is the parameter id, so the order must match CommonShaderParamId: DiffuseSampler
// stands at index 39, as kParamDiffuseSampler says. Inserting or moving a row shifts the ids
// behind it. The extra row at index 51 answers for ids out of range.
constexpr CommonShaderParam kCommonParams[kCommonShaderParamCount + 1] = {
    P("ViewMatrixInv", true, kValueFloat4Array),   P("ViewProjMatrix", true, kValueFloat4Array),
    P("ViewerPos", true, kValueFloat4),            P("GlobalTime", true, kValueFloat4),
    P("ScreenSize", true, kValueFloat4),           P("FogTerm", true, kValueFloat4),
    P("FogColor", true, kValueFloat4),             P("LightDir", true, kValueFloat4),
    P("SpecularColor", true, kValueFloat4),        P("ProjectionData", true, kValueFloat4),
    P("FalloffDist", true, kValueFloat4),          P("ShadowMatrix", true, kValueFloat4Array),
    P("ShadowProps", true, kValueFloat4),          P("DepthSampler", true, kValueTexture),
    P("ShadowMapSampler", true, kValueTexture),    P("ShadowMapSampler2", false, kValueTexture),
    P("BackBufferSampler", false, kValueTexture),  P("InstanceData", false, kValueFloat4Array),
    P("BonesTransform", false, kValueFloat4Array), P("WorldPosition", false, kValueFloat4),
    P("LightsPos", false, kValueFloat4Array),      P("LightsColors", false, kValueFloat4Array),
    P("LightsSize", false, kValueFloat4Array),     P("SpecPower", false, kValueFloat4),
    P("ParallaxScaleBias", false, kValueFloat4),   P("ProjLights", false, kValueFloat4Array),
    P("ProjColors", false, kValueFloat4Array),     P("IrradianceCoefs", false, kValueFloat4Array),
    P("Transparency", false, kValueFloat),         P("UserParam0_Float4", false, kValueFloat4),
    P("UserParam1_Float4", false, kValueFloat4),   P("UserParam2_Float4", false, kValueFloat4),
    P("UserParam3_Float4", false, kValueFloat4),   P("UserParam4_Float4", false, kValueFloat4),
    P("UserParam5_Float4", false, kValueFloat4),   P("UserParam0_Float", false, kValueFloat),
    P("UserParam1_Float", false, kValueFloat),     P("UserParam2_Float", false, kValueFloat),
    P("UserParam3_Float", false, kValueFloat),     P("DiffuseSampler", false, kValueTexture),
    P("Diffuse2Sampler", false, kValueTexture),    P("DetailSampler", false, kValueTexture),
    P("Detail2Sampler", false, kValueTexture),     P("NormalSampler", false, kValueTexture),
    P("EnvSampler", false, kValueTexture),         P("AmbOcclSampler", false, kValueTexture),
    P("LightmapSampler", false, kValueTexture),    P("ColormapSampler", false, kValueTexture),
    P("ProjLightsSamplers", false, kValueTextureArray), P("UserSampler1", false, kValueTexture),
    P("UserSampler2", false, kValueTexture),       P("UNDEF_PARAM", false, kValueBool),
};

float g_renderTime = 0.0f;
ValueTableLink g_tables;

// Counts float4 elements, not floats. When data equals the inline values pointer the slot owns the
// array and inl.array.count holds; otherwise the elements are someone else's and borrowedCount
// gives their number.
uint32_t ArrayCount(const MaterialParamValue& s) {
    if (!s.data) return 0;
    return s.data == s.inl.array.values ? s.inl.array.count : s.borrowedCount;
}

// The count is in registers of four floats, so data must hold 4 * count floats, even for a single
// scalar.
void SetFloatRegister(bool vertex, uint32_t reg, const float* data, uint32_t count) {
    if (vertex)
        SetVertexConstants(reg, data, count);
    else
        SetPixelConstants(reg, data, count);
}

const Texture* const* TextureElements(const MaterialParamValue& s) {
    return static_cast<const Texture* const*>(s.data);
}

// A texture array whose elements are shared with another slot gets its own
// copy (with references) before a setter changes it.
void OwnTextureArray(MaterialParamValue* slot) {
    auto& t = slot->inl.textures;
    // After CopyMaterialParam, t.elements is null while data points at the source's array; the
    // last test tells that shared state from an owned array.
    if (slot->type != kValueTextureArray || !slot->data || slot->data == t.elements) return;
    auto* shared = static_cast<Texture* const*>(slot->data);
    uint32_t count = t.count;
    auto* own = static_cast<Texture**>(std::calloc(std::max(count, 1u), sizeof(Texture*)));
    if (!own) return;
    for (uint32_t i = 0; i < count; ++i) {
        own[i] = shared[i];
        // The shared view held no references, but ClearMaterialParam releases one for each owned
        // element, so they have to be taken here.
        AddTextureRef(own[i]);
    }
    t.elements = own;
    t.capacity = std::max(count, 1u);
    slot->data = own;
}

}  // namespace

// An id of 51 or above yields the UNDEF_PARAM row, so the result can be read without a range
// check.
const CommonShaderParam& GetCommonShaderParam(uint32_t id) {
    return kCommonParams[id < kCommonShaderParamCount ? id : kCommonShaderParamCount];
}

// The name needs no terminator, since the length is compared first: "UserParam0_Float" (16) cannot
// match the row "UserParam0_Float4" (17). The loop stops before the terminator row, so
// "UNDEF_PARAM" itself is not found.
uint32_t FindCommonShaderParam(const char* name, uint32_t length) {
    if (!name) return kCommonShaderParamCount;
    for (uint32_t i = 0; i < kCommonShaderParamCount; ++i)
        if (kCommonParams[i].nameLength == length && std::memcmp(kCommonParams[i].name, name, length) == 0) return i;
    return kCommonShaderParamCount;
}

float& RenderTime() { return g_renderTime; }
ValueTableLink& GetValueTableLink() { return g_tables; }

void SetMaterialParamFloat(MaterialParamValue* slot, float value) {
    ClearMaterialParam(slot);
    slot->type = kValueFloat;
    slot->inl.f4[0] = value;
    // The upload sends a whole four-float register even for a scalar, so the other three
    // components need defined values.
    slot->inl.f4[1] = slot->inl.f4[2] = slot->inl.f4[3] = 0.0f;
    // The slot now points into itself. A plain struct assignment would leave the new slot reading
    // this one's memory, so a slot must not be moved or copied bytewise without resetting data.
    slot->data = &slot->inl;
}

void SetMaterialParamFloat4(MaterialParamValue* slot, const float value[4]) {
    ClearMaterialParam(slot);
    slot->type = kValueFloat4;
    std::memcpy(slot->inl.f4, value, sizeof(slot->inl.f4));
    slot->data = &slot->inl;
}

void SetMaterialParamFloat4Array(MaterialParamValue* slot, const float* values, uint32_t count) {
    // Entered unless the slot already reads from its own array. The stride is carried over only
    // from a slot that was a float4 array before; for other types those union bytes belong to a
    // different member, and the stride becomes 1.
    if (slot->type != kValueFloat4Array || slot->data != slot->inl.array.values || !slot->data) {
        uint32_t stride = slot->type == kValueFloat4Array ? slot->inl.array.stride : 1;
        bool own = slot->type == kValueFloat4Array && slot->inl.array.values;
        float* keep = own ? slot->inl.array.values : nullptr;
        uint32_t capacity = own ? slot->inl.array.capacity : 0;
        if (!own) ClearMaterialParam(slot);
        slot->type = kValueFloat4Array;
        slot->borrowedCount = 0;
        slot->inl.array = {keep, 0, capacity, stride ? stride : 1};
    }
    // The old contents need no copy, because the setter replaces the whole array. A large enough
    // buffer is reused: capacity 8 with count 3 keeps the allocation and sets the count to 3.
    if (slot->inl.array.capacity < count) {
        std::free(slot->inl.array.values);
        slot->inl.array.values = static_cast<float*>(std::malloc(size_t(count) * 16));
        slot->inl.array.capacity = slot->inl.array.values ? count : 0;
    }
    // If the allocation failed, capacity is 0, so n is 0 and data becomes null; the upload then
    // skips the slot.
    uint32_t n = std::min(count, slot->inl.array.capacity);
    if (n && values) std::memcpy(slot->inl.array.values, values, size_t(n) * 16);
    slot->inl.array.count = n;
    slot->data = slot->inl.array.values;
}

void BorrowMaterialParamFloat4Array(MaterialParamValue* slot, const float* values, uint32_t count) {
    ClearMaterialParam(slot);
    slot->type = kValueFloat4Array;
    slot->data = values;
    slot->borrowedCount = count;
}

void SetMaterialParamTexture(MaterialParamValue* slot, Texture* texture) {
    // The new reference is taken before the old one is dropped. Setting the texture the slot
    // already holds would otherwise let its count reach zero in between.
    AddTextureRef(texture);
    if (slot->type == kValueTexture) {
        ReleaseTexture(const_cast<Texture*>(static_cast<const Texture*>(slot->data)));
    } else {
        ClearMaterialParam(slot);
    }
    slot->type = kValueTexture;
    slot->data = texture;
}

void SetMaterialParamTextureElement(MaterialParamValue* slot, Texture* texture, uint32_t index) {
    if (slot->type != kValueTextureArray) {
        ClearMaterialParam(slot);
        slot->type = kValueTextureArray;
        slot->inl.textures = {nullptr, 0, 0, 1};
    }
    // Must come before the growth and the write below, which change t.elements in place and would
    // lose the elements seen through a shared pointer.
    OwnTextureArray(slot);
    auto& t = slot->inl.textures;
    if (index >= t.capacity || !t.elements) {
        // Grows to at least double: capacity 4 and index 4 give max(5, 8) = 8, while an empty
        // array and index 2 give 3. The zeroed allocation makes the elements behind the copied
        // ones null.
        uint32_t capacity = std::max(index + 1, t.capacity * 2);
        auto* grown = static_cast<Texture**>(std::calloc(capacity, sizeof(Texture*)));
        // Leaving before the texture gains a reference keeps the slot and the reference counts as
        // they were.
        if (!grown) return;
        if (t.elements) std::memcpy(grown, t.elements, size_t(std::min(t.count, t.capacity)) * sizeof(Texture*));
        std::free(t.elements);
        t.elements = grown;
        t.capacity = capacity;
    }
    AddTextureRef(texture);
    // An index at or beyond the count holds no reference of this slot yet, so there is nothing to
    // release.
    if (index < t.count) ReleaseTexture(t.elements[index]);
    t.elements[index] = texture;
    t.count = std::max(t.count, index + 1);
    slot->data = t.elements;
}

void SetMaterialParamTextureArray(MaterialParamValue* slot, Texture* const* textures, uint32_t count) {
    // All new references come first, since the old and the new array may name the same textures.
    for (uint32_t i = 0; i < count; ++i) AddTextureRef(textures[i]);
    if (slot->type != kValueTextureArray) {
        ClearMaterialParam(slot);
        slot->type = kValueTextureArray;
        slot->inl.textures = {nullptr, 0, 0, 1};
    }
    auto& t = slot->inl.textures;
    // Only an owned array holds references to give back. A shared one is just forgotten, so that
    // the free below cannot hit the source's memory.
    if (slot->data && slot->data == t.elements) {
        for (uint32_t i = 0; i < t.count; ++i) ReleaseTexture(t.elements[i]);
    } else {
        t.elements = nullptr;  // shared elements belong to the source
        t.capacity = 0;
    }
    if (t.capacity < count || !t.elements) {
        std::free(t.elements);
        t.elements = static_cast<Texture**>(std::calloc(std::max(count, 1u), sizeof(Texture*)));
        t.capacity = t.elements ? std::max(count, 1u) : 0;
    }
    uint32_t n = std::min(count, t.capacity);
    for (uint32_t i = 0; i < n; ++i) t.elements[i] = textures[i];
    // Reached when the allocation failed: the references taken at the top for textures that found
    // no place are returned.
    for (uint32_t i = n; i < count; ++i) ReleaseTexture(textures[i]);
    t.count = n;
    slot->data = t.elements;
}

// The type stays as it was and only the value goes, so a setter called next still sees the old
// type, now with null data. Value tables and borrowed float4 data are not freed, because the slot
// does not own them.
void ClearMaterialParam(MaterialParamValue* slot) {
    switch (slot->type) {
        case kValueFloat4Array:
            if (slot->inl.array.values) {
                std::free(slot->inl.array.values);
                slot->inl.array.values = nullptr;
                slot->inl.array.count = slot->inl.array.capacity = 0;
            }
            slot->borrowedCount = 0;
            break;
        case kValueTexture: ReleaseTexture(const_cast<Texture*>(static_cast<const Texture*>(slot->data))); break;
        case kValueTextureArray:
            if (slot->inl.textures.elements) {
                // References belong to the owner of the element array; a slot that merely shares
                // it took none and releases none.
                if (slot->data == slot->inl.textures.elements)
                    for (uint32_t i = 0; i < slot->inl.textures.count; ++i)
                        ReleaseTexture(slot->inl.textures.elements[i]);
                std::free(slot->inl.textures.elements);
                slot->inl.textures.elements = nullptr;
                slot->inl.textures.capacity = 0;
            }
            slot->inl.textures.count = 0;
            break;
        default: break;
    }
    slot->data = nullptr;
}

void CopyMaterialParam(MaterialParamValue* destination, const MaterialParamValue& source) {
    // Clearing the destination first would destroy the value that is about to be copied.
    if (destination == &source) return;
    ClearMaterialParam(destination);
    destination->id = source.id;
    destination->type = source.type;
    destination->storage = source.storage;
    destination->inl = {};
    destination->borrowedCount = 0;
    // For inline values too, this points at the source's own storage. The source must therefore
    // stay at its address and keep that storage while the destination reads it, and a later change
    // of an inline value in the source shows in both.
    destination->data = source.data;
    switch (source.type) {
        case kValueFloat4Array:
            // ArrayCount works for owned and borrowed sources alike, so a copy of a copy keeps the
            // right count. inl.array.values stays null here, which marks the data as not owned.
            destination->borrowedCount = ArrayCount(source);
            destination->inl.array.stride = std::max(1u, source.inl.array.stride);
            break;
        case kValueTexture: AddTextureRef(const_cast<Texture*>(static_cast<const Texture*>(source.data))); break;
        case kValueTextureArray:
            destination->inl.textures.count = source.data ? source.inl.textures.count : 0;
            destination->inl.textures.stride = std::max(1u, source.inl.textures.stride);
            break;
        case kValueTable:
            destination->inl.table.scale = source.inl.table.scale;
            destination->inl.table.offset = source.inl.table.offset;
            destination->inl.table.start = RenderTime();
            break;
        default: break;
    }
}

void EnsureMaterialParamTextures(MaterialParamValue* slot) {
    if (!slot || !slot->data) return;
    if (slot->type == kValueTexture) {
        EnsureTextureLoaded(const_cast<Texture*>(static_cast<const Texture*>(slot->data)));
    } else if (slot->type == kValueTextureArray) {
        const Texture* const* e = TextureElements(*slot);
        for (uint32_t i = 0; i < slot->inl.textures.count; ++i)
            if (e[i]) EnsureTextureLoaded(const_cast<Texture*>(e[i]));
    }
}

Texture* MaterialParamTexture(const MaterialParamValue& slot) {
    return slot.type == kValueTexture ? const_cast<Texture*>(static_cast<const Texture*>(slot.data)) : nullptr;
}

// Serves the vertex side, then the pixel side, each only if bound. A slot without data leaves the
// registers with whatever they held before.
void UploadMaterialParam(const TechniqueBinding& binding, const MaterialParamValue& slot, uint32_t k) {
    if (!slot.data) return;
    plat::GpuDevice* device = GetDevice();
    if (!device) return;
    for (int side = 0; side < 2; ++side) {
        bool vertex = side == 0;
        uint32_t reg = vertex ? binding.vertexRegister : binding.pixelRegister;
        // 0xFFFF and 0xFF are the defaults of TechniqueBinding and mean that this side does not
        // use the parameter.
        if (vertex ? binding.vertexRegister == 0xFFFF : binding.pixelRegister == 0xFF) continue;
        switch (slot.type) {
            case kValueBool: {
                int32_t b = *static_cast<const uint8_t*>(slot.data) ? 1 : 0;
                DeviceLastResult() = vertex ? device->SetVertexShaderConstantB(reg, &b, 1)
                                            : device->SetPixelShaderConstantB(reg, &b, 1);
                break;
            }
            case kValueInt: {
                int32_t i[4] = {*static_cast<const int32_t*>(slot.data), 0, 0, 0};
                DeviceLastResult() = vertex ? device->SetVertexShaderConstantI(reg, i, 1)
                                            : device->SetPixelShaderConstantI(reg, i, 1);
                break;
            }
            case kValueFloat:
            case kValueFloat4: SetFloatRegister(vertex, reg, static_cast<const float*>(slot.data), 1); break;
            case kValueFloat4Array: {
                uint32_t count = ArrayCount(slot);
                // k selects a group of stride elements. With stride 3, k = 2 and 8 elements, first
                // is 6; with registerCount 4 then min(8 - 6, 4) = 2 registers are written, from
                // float 24 on. The test below also keeps count - first from wrapping around.
                uint32_t first = std::max(1u, slot.inl.array.stride) * k;
                if (first >= count) break;
                uint32_t n = std::min(count - first, uint32_t(binding.registerCount));
                if (n) SetFloatRegister(vertex, reg, static_cast<const float*>(slot.data) + size_t(first) * 4, n);
                break;
            }
            case kValueTexture: BindTextureToSampler(reg, static_cast<const Texture*>(slot.data)); break;
            case kValueTextureArray: {
                const Texture* const* e = TextureElements(slot);
                uint32_t count = slot.inl.textures.count;
                uint32_t first = std::max(1u, slot.inl.textures.stride) * k;
                // Stops at the end of the array or of the bound registers. Where binding reports
                // failure the sampler is set to no texture, so it does not keep one from an
                // earlier draw.
                for (uint32_t i = 0; first + i < count && i < binding.registerCount; ++i)
                    if (!BindTextureToSampler(reg + i, e[first + i])) SetTextureCached(reg + i, plat::kNoGpuHandle);
                break;
            }
            case kValueTable: {
                float v[4] = {0, 0, 0, 0};
                // Time counts from the slot's own start: with start 10, render time 12, scale 0.5
                // and offset 1 the table is read at x = 2. Without an evaluate function the value
                // uploaded is 0.
                float x = (RenderTime() - slot.inl.table.start) * slot.inl.table.scale + slot.inl.table.offset;
                if (g_tables.evaluate) v[0] = g_tables.evaluate(static_cast<const ValueTable*>(slot.data), x);
                SetFloatRegister(vertex, reg, v, 1);
                break;
            }
            default: break;
        }
    }
}

}  // namespace vk2::rend
