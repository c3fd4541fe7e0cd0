#include "render/material/material_param.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "render/device/render_device.h"
#include "render/texture/texture.h"

namespace vk2::rend {

namespace {

uint32_t ArrayCount(const MaterialParamValue& s) {
    if (!s.data) return 0;
    return s.data == s.inl.array.values ? s.inl.array.count : s.borrowedCount;
}

void SetFloatRegister(bool vertex, uint32_t reg, const float* data, uint32_t count) {
    if (vertex)
        SetVertexConstants(reg, data, count);
    else
        SetPixelConstants(reg, data, count);
}

}  // namespace

void SetMaterialParamFloat(MaterialParamValue* slot, float value) {
    ClearMaterialParam(slot);
    slot->type = kValueFloat;
    slot->inl.f4[0] = value;
    slot->inl.f4[1] = slot->inl.f4[2] = slot->inl.f4[3] = 0.0f;
    slot->data = &slot->inl;
}

void SetMaterialParamFloat4(MaterialParamValue* slot, const float value[4]) {
    ClearMaterialParam(slot);
    slot->type = kValueFloat4;
    std::memcpy(slot->inl.f4, value, sizeof(slot->inl.f4));
    slot->data = &slot->inl;
}

void SetMaterialParamFloat4Array(MaterialParamValue* slot, const float* values, uint32_t count) {
    if (slot->type != kValueFloat4Array || slot->data != slot->inl.array.values) {
        ClearMaterialParam(slot);
        slot->type = kValueFloat4Array;
        slot->inl.array = {nullptr, 0, 0, 1};
    }
    if (slot->inl.array.capacity < count) {
        std::free(slot->inl.array.values);
        slot->inl.array.values = static_cast<float*>(std::malloc(size_t(count) * 16));
        slot->inl.array.capacity = slot->inl.array.values ? count : 0;
    }
    uint32_t n = std::min(count, slot->inl.array.capacity);
    if (n) std::memcpy(slot->inl.array.values, values, size_t(n) * 16);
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
    AddTextureRef(texture);
    if (slot->type == kValueTexture) ReleaseTexture(const_cast<Texture*>(static_cast<const Texture*>(slot->data)));
    else ClearMaterialParam(slot);
    slot->type = kValueTexture;
    slot->data = texture;
}

void SetMaterialParamTextureElement(MaterialParamValue* slot, Texture* texture, uint32_t index) {
    if (slot->type != kValueTextureArray) {
        ClearMaterialParam(slot);
        slot->type = kValueTextureArray;
        slot->inl.textures = {nullptr, 0, 0, 1};
    }
    auto& t = slot->inl.textures;
    if (index >= t.capacity) {
        uint32_t capacity = std::max(index + 1, t.capacity * 2);
        auto* grown = static_cast<Texture**>(std::calloc(capacity, sizeof(Texture*)));
        if (!grown) return;
        if (t.elements) std::memcpy(grown, t.elements, size_t(t.count) * sizeof(Texture*));
        std::free(t.elements);
        t.elements = grown;
        t.capacity = capacity;
    }
    AddTextureRef(texture);
    if (index < t.count) ReleaseTexture(t.elements[index]);
    t.elements[index] = texture;
    t.count = std::max(t.count, index + 1);
    slot->data = t.elements;
}

void ClearMaterialParam(MaterialParamValue* slot) {
    switch (slot->type) {
        case kValueFloat4Array:
            if (slot->data == slot->inl.array.values) {
                std::free(slot->inl.array.values);
                slot->inl.array.values = nullptr;
                slot->inl.array.count = slot->inl.array.capacity = 0;
            }
            slot->borrowedCount = 0;
            break;
        case kValueTexture: ReleaseTexture(const_cast<Texture*>(static_cast<const Texture*>(slot->data))); break;
        case kValueTextureArray:
            if (slot->inl.textures.elements) {
                for (uint32_t i = 0; i < slot->inl.textures.count; ++i) ReleaseTexture(slot->inl.textures.elements[i]);
                std::free(slot->inl.textures.elements);
                slot->inl.textures.elements = nullptr;
                slot->inl.textures.count = slot->inl.textures.capacity = 0;
            }
            break;
        default: break;
    }
    slot->data = nullptr;
}

void UploadMaterialParam(const TechniqueBinding& binding, const MaterialParamValue& slot, uint32_t k) {
    if (!slot.data) return;
    for (int side = 0; side < 2; ++side) {
        bool vertex = side == 0;
        uint32_t reg = vertex ? binding.vertexRegister : binding.pixelRegister;
        if (vertex ? binding.vertexRegister == 0xFFFF : binding.pixelRegister == 0xFF) continue;
        plat::GpuDevice* device = GetDevice();
        if (!device) return;
        switch (slot.type) {
            case kValueBool: {
                int32_t b = slot.inl.b ? 1 : 0;
                DeviceLastResult() = vertex ? device->SetVertexShaderConstantB(reg, &b, 1)
                                            : device->SetPixelShaderConstantB(reg, &b, 1);
                break;
            }
            case kValueInt: {
                int32_t i[4] = {slot.inl.i, 0, 0, 0};
                DeviceLastResult() = vertex ? device->SetVertexShaderConstantI(reg, i, 1)
                                            : device->SetPixelShaderConstantI(reg, i, 1);
                break;
            }
            case kValueFloat:
            case kValueFloat4: SetFloatRegister(vertex, reg, static_cast<const float*>(slot.data), 1); break;
            case kValueFloat4Array: {
                uint32_t count = ArrayCount(slot);
                uint32_t stride = slot.data == slot.inl.array.values ? std::max(1u, slot.inl.array.stride) : 1;
                uint32_t first = stride * k;
                if (first >= count) break;
                uint32_t n = std::min(count - first, uint32_t(binding.registerCount));
                if (n) SetFloatRegister(vertex, reg, static_cast<const float*>(slot.data) + size_t(first) * 4, n);
                break;
            }
            case kValueTexture: BindTextureToSampler(reg, static_cast<const Texture*>(slot.data)); break;
            case kValueTextureArray: {
                const auto& t = slot.inl.textures;
                uint32_t first = std::max(1u, t.stride) * k;
                for (uint32_t i = 0; first + i < t.count && i < binding.registerCount; ++i)
                    if (!BindTextureToSampler(reg + i, t.elements[first + i])) SetTextureCached(reg + i, plat::kNoGpuHandle);
                break;
            }
            default: break;  // table-driven values join with the value tables
        }
    }
}

}  // namespace vk2::rend
