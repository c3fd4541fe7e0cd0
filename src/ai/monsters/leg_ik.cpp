// Foot placement of the soldier's legs.
#include "ai/monsters/leg_ik.h"

#include "entity/save_game.h"
#include "render/model/render_model.h"

namespace vk2::ai {

void LegIK::RebuildFromModel(const rend::RenderModel* model) {
    count = 0;
    if (!model) return;
    for (int i = 0; i < model->legCount && count < kMaxLegs; ++i) {
        const rend::ModelLeg& leg = model->legs[i];
        legs[count][kHip] = leg.hip;
        legs[count][kKnee] = leg.knee;
        legs[count][kAnkle] = leg.foot;
        legs[count][kToe] = leg.toe;
        planted[count] = 1;
        ++count;
    }
}

void LegIK::SetPlanted(int index, bool value) {
    if (index >= count) return;
    if (index < 0) {
        for (int i = 0; i < count; ++i) planted[i] = value ? 1 : 0;
        return;
    }
    planted[index] = value ? 1 : 0;
}

void LegIK::Apply(BaseEntity& owner, uint32_t traceMask) {
    for (int i = 0; i < count; ++i) SolveLeg(owner, i, traceMask);
}

bool LegIK::SolveLeg(BaseEntity& owner, int i, uint32_t traceMask) {
    (void)owner;
    (void)i;
    (void)traceMask;
    return false;
}

void LegIK::Save(SaveGame& save) const {
    save.WriteUInt(static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        save.WriteByte(planted[i]);
        for (int b = 0; b < 4; ++b) save.WriteInt(legs[i][b]);
    }
}

void LegIK::Load(SaveGame& save) {
    uint32_t n = 0;
    if (!save.ReadUInt(n)) return;
    count = static_cast<int32_t>(n > kMaxLegs ? kMaxLegs : n);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t flag = 0;
        if (!save.ReadByte(flag)) return;
        int32_t bones[4];
        if (!save.ReadBytes(bones, sizeof(bones))) return;
        if (i >= kMaxLegs) continue;
        planted[i] = flag;
        for (int b = 0; b < 4; ++b) legs[i][b] = bones[b];
    }
}

namespace {
class LegIKSerializer : public MemberSerializer {
public:
    void Save(void* member, SaveGame& save) const override { static_cast<LegIK*>(member)->Save(save); }
    void Load(void* member, SaveGame& save) const override { static_cast<LegIK*>(member)->Load(save); }
};
}  // namespace

const MemberSerializer& LegIK::Serializer() {
    static const LegIKSerializer s;
    return s;
}

}  // namespace vk2::ai
