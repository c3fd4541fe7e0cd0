#pragma once
// Materials and material instances. A material is made from a pattern and
// holds its per-material value slots, a pin word and one sort key per
// technique of its pattern; an instance (taken from a pool of fixed pages)
// holds the material, its own pin word and per-instance value slots, and
// caches the techniques selected for its pins.
#include <atomic>
#include <cstdint>
#include <vector>

#include "render/material/technique.h"

namespace vk2 {
class Lexan;
}

namespace vk2::rend {

// The per-technique key the render queue sorts by. Word a: bits 24-31 kept
// from creation, 14-23 the texture sort id of sampler stage 2, 4-13 of
// stage 3, 0-3 one flag per stage 0-3 holding a loaded texture. Word b:
// bits 20-31 the material sort id, 10-19 the texture of stage 0, 0-9 of
// stage 1. As a 64-bit key, b is the high word.
struct MaterialKey {
    uint32_t a = 0xFFFFFFFFu;
    uint32_t b = 0xFFFFFFFFu;
    uint64_t Value() const { return (uint64_t(b) << 32) | a; }
};

struct Material {
    std::vector<MaterialParamValue> slots;  // one per per-material declaration
    uint8_t maxInstances = 0;
    uint32_t pinWord = 0;
    MaterialPattern* pattern = nullptr;
    std::atomic<int32_t> refCount{0};
    std::vector<MaterialKey> techniqueKeys;
    uint16_t sortId = 0;

    void Init(MaterialPattern* from);
    // Frees keys and slots and unlists the material from its pattern; the
    // caller frees the record.
    void Destroy();
    MaterialParamValue* GetParam(uint32_t commonId);
    // A "{ param ... pins { ... } }" block of a model or effect description.
    bool ParseDefaults(Lexan& lexer);
    bool ParsePins(Lexan& lexer);
    // Loads every texture of the declarations and slots, then recomputes
    // the keys of the valid techniques.
    void Prepare();
    void UpdateTechniqueKey(int technique);
};

struct MaterialInstance {
    std::vector<MaterialParamValue> slots;  // one per per-instance declaration
    uint32_t pinWord = 0;
    Material* material = nullptr;
    MaterialPattern* pattern = nullptr;
    std::atomic<int32_t> refCount{0};
    uint16_t selected[kMaxSelectedTechniques] = {};
    uint8_t selectedCount = 0;
    uint8_t slotCount = 0;
    uint8_t stamp = 255;  // 255: select again at the next use

    MaterialInstance() = default;
    MaterialInstance(const MaterialInstance&) = delete;
    MaterialInstance& operator=(const MaterialInstance&) = delete;

    // Copies the material's slots, prepares the material, selects and adds
    // a reference to the material.
    MaterialInstance* Init(Material* from);
    // Releases the slots and the material's reference (the material is
    // destroyed with its last one).
    void Release();
    // The instance's slot of a common parameter, or null.
    MaterialParamValue* GetParam(uint32_t id);
    // Selects the techniques again when the stamp is not the current one.
    void RefreshTechniques();
    // Selects for the pin word with the mask's pins replaced by the value's.
    int SelectTechniquesMasked(uint32_t mask, uint32_t value, uint16_t* out) const;
};

// The stamp of the current technique selections; moving it on makes every
// instance select again.
uint8_t MaterialSelectionStamp();
void AdvanceMaterialSelectionStamp();
// The instance's pin word with its ViewMode pin taken from r_viewMode.
uint32_t InstanceDrawPins(const MaterialInstance& instance);

// --- the instance pool ------------------------------------------------------------
constexpr uint32_t kInstancePageBytes = 18000;
// A record from the free list, else from the newest page (a new page is
// linked in front when the newest one is full). The record is constructed.
MaterialInstance* AllocMaterialInstance();
// Gives a released record back to the free list.
void FreeMaterialInstance(MaterialInstance* instance);
void FreeMaterialInstancePool();
// Makes the first page when there is none.
void EnsureMaterialInstancePool();
int MaterialInstancePoolPages();
uint32_t MaterialInstancesPerPage();

// Holder operations: AddInstanceRef takes a reference; ReleaseInstanceRef
// drops one, and the drop that finds the count at zero releases the
// instance and returns the record to the pool.
void AddInstanceRef(MaterialInstance* instance);
void ReleaseInstanceRef(MaterialInstance* instance);

}  // namespace vk2::rend
