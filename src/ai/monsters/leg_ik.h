#pragma once
// Foot placement: after a think, each leg whose ankle would sink into the
// ground, or that the animation planted, is bent by a two-bone solve so that
// the ankle rests on the surface found by a short ray under it. The chains
// come from the model's legs; frame commands plant and release legs; the
// console variable ik_leg switches the whole feature.
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/vec3.h"

namespace vk2::rend {
class RenderModel;
}

namespace vk2::ai {

class BaseEntity;
class MemberSerializer;
class SaveGame;

struct LegIK {
    static constexpr int kMaxLegs = 4;
    // Bone slots of one leg.
    enum { kHip = 0, kKnee = 1, kAnkle = 2, kToe = 3 };

    int32_t count = 0;
    int32_t legs[kMaxLegs][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}};
    uint8_t planted[kMaxLegs] = {};

    // The model's foot chains, each planted (none without a model).
    void RebuildFromModel(const rend::RenderModel* model);
    // index >= count: nothing; index < 0: every leg.
    void SetPlanted(int index, bool value);
    // The frame command's parameter text is the leg index (empty: 0).
    void SetPlantedFromText(const char* text, bool value);
    // Bends every leg that solves; the toe keeps its local transform.
    void Apply(BaseEntity& owner, uint32_t traceMask);
    // The new local transforms of the leg's hip, knee, ankle and toe; false
    // keeps the animated pose.
    bool SolveLeg(BaseEntity& owner, int leg, uint32_t traceMask, Matrix44 out[4]) const;
    // The knee of a two-bone chain from the hip (origin) toward the offset
    // target, nearest to the old knee offset; false when out of reach or
    // degenerate.
    static bool SolveTwoBoneKnee(const Vec3& target, const Vec3& oldKnee, float upper, float lower, Vec3& knee);

    // u32 count, then per leg u8 planted and i32 hip, knee, ankle, toe.
    void Save(SaveGame& save) const;
    // Each piece only while the image holds all of it; of a longer list the
    // first four legs stay and the rest is read past.
    void Load(SaveGame& save);
    static const MemberSerializer& Serializer();
};

}  // namespace vk2::ai
