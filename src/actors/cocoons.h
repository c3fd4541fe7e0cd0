#pragma once
// The cocoons the player harvests: health, energy and gene units given
// out while it animates and fades, "OnHarvested" when emptied, regrowth
// after a timeout. The guard cocoon holds a harvest puzzle (run by the UI
// scripts), gives nothing until it is solved and never regrows.
#include <cstdint>

#include "entity/action_events.h"
#include "entity/animated_entity.h"

namespace vk2::ai {

// What GetUseableType answers for a cocoon (the harvestable kind).
constexpr int kUseableCocoon = 3;

namespace CocoonState {
constexpr int kReady = 0;
constexpr int kHarvestStarted = 1;
constexpr int kHarvesting = 2;
constexpr int kEmptied = 3;
constexpr int kRegrowing = 4;
}  // namespace CocoonState

class Cocoon : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static Cocoon* Cast(BaseEntity* entity);

    Cocoon();
    ~Cocoon() override;

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void Think() override;
    void DrawDebugInfo(bool selected, uint32_t word0, uint32_t word1, float alpha) override;
    int GetUseableType() override { return kUseableCocoon; }
    // A static body.
    bool CreatePhysics() override;

    // --- Operations added by the cocoons, in this order.
    // Bit 28 of the render pins for level 2 or more.
    virtual void SetPinFlag(int level);
    // The harvest's end: emptied (the cocoon stops being usable and fires
    // "OnHarvested").
    virtual void OnHarvested(BaseEntity* harvester, bool puzzleComplete);
    virtual int GetPuzzleType() { return 0; }
    virtual int GetHarvestPuzzleId() { return 0; }

    // --- The player's harvest.
    static void StartHarvest(Cocoon* cocoon);
    // progress 0..1: the fade of the cocoon's material.
    static void SetHarvestProgress(Cocoon* cocoon, float progress);
    static int GetGeneCount(const Cocoon* cocoon);
    // The up axis more than 45 degrees from vertical.
    static bool IsTilted(Cocoon* cocoon);

    // The units from the def's charges and the current player's harvest
    // levels (nothing when already given or for a puzzle cocoon).
    void ComputeUnits();
    // A render pin and a material parameter of the cocoon's instance.
    void SetRenderPin(int pin, bool on);
    void SetMaterialParameter(int slot, float value);
    float MaterialParameter(int slot) const { return slot >= 0 && slot < 2 ? m_materialParams[slot] : 0.0f; }

    ActionList m_onHarvestedEvent;
    float m_regenTimeout = -1.0f;
    int32_t m_state = CocoonState::kReady;
    int32_t m_healthUnit = 0;
    int32_t m_energyUnit = 0;
    int32_t m_geneUnit = 0;

protected:
    // The reset to ready after a refused or a grown-back harvest.
    void MakeUsable(bool on) { SetFlag(EntityFlags::kUsable, on); }
    float m_materialParams[2] = {1.0f, 0.0f};
};

class GuardCocoon : public Cocoon {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    GuardCocoon();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    bool PostSpawn() override;
    // Refused (the cocoon ready again) until the puzzle is solved.
    void OnHarvested(BaseEntity* harvester, bool puzzleComplete) override;
    // 2 for an alien reactor cocoon, else 1.
    int GetPuzzleType() override;
    int GetHarvestPuzzleId() override { return m_harvestPuzzleId; }

    int32_t m_harvestPuzzleId = 0;
};

// Fills the two cocoon records with their script methods.
void RegisterCocoonClasses();

}  // namespace vk2::ai
