#pragma once
// The save form of a monster kind's melee swing record (a reflected member
// of the Hunter and the Terminator).
#include "entity/class_desc.h"
#include "entity/melee_attack.h"

namespace vk2::ai {

class MeleeAttackSerializer : public MemberSerializer {
public:
    void Save(void* member, SaveGame& save) const override { static_cast<MeleeAttack*>(member)->Save(save); }
    void Load(void* member, SaveGame& save) const override { static_cast<MeleeAttack*>(member)->Load(save); }
    static const MeleeAttackSerializer& Instance() {
        static const MeleeAttackSerializer s;
        return s;
    }
};

}  // namespace vk2::ai
