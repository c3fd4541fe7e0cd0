#pragma once
// Foot placement: up to four two-bone leg chains taken from the model's foot
// chains. After each think a planted leg, or one whose ankle would sink into
// the ground, is bent so that the ankle rests on the surface under it.
#include <cstdint>

#include "entity/class_desc.h"

namespace vk2::rend {
class RenderModel;
}

namespace vk2::ai {

class BaseEntity;
class SaveGame;

struct LegIK {
    static constexpr int kMaxLegs = 4;
    // Bone order inside a leg.
    static constexpr int kHip = 0;
    static constexpr int kKnee = 1;
    static constexpr int kAnkle = 2;
    static constexpr int kToe = 3;

    int32_t count = 0;
    int32_t legs[kMaxLegs][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}};
    uint8_t planted[kMaxLegs] = {};

    // count = 0, then one planted leg per foot chain of the model (null: none).
    void RebuildFromModel(const rend::RenderModel* model);
    // index >= count: nothing; below 0: every leg; else that leg.
    void SetPlanted(int index, bool value);
    // Bends every leg whose solve succeeds (the soldier's bones).
    void Apply(BaseEntity& owner, uint32_t traceMask);
    // The two-bone solve of leg i; false keeps the animated pose.
    bool SolveLeg(BaseEntity& owner, int i, uint32_t traceMask);

    // u32 count, then per leg u8 planted and four i32 bones.
    void Save(SaveGame& save) const;
    // Each piece only while the image holds it whole.
    void Load(SaveGame& save);

    // The save handler of a reflected LegIK member.
    static const MemberSerializer& Serializer();
};

}  // namespace vk2::ai
