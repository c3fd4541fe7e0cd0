#pragma once
// The save-image handler of a scene-light member: one byte holding the
// index of a dynamic light of the scene, 255 for none. The image keeps the
// light's description, and a load registers the light anew.
#include "entity/class_desc.h"

namespace vk2::ai {

class SceneLightSerializer : public MemberSerializer {
public:
    // 255: one byte 0; otherwise one byte 1 and the light's 32 bytes.
    void Save(void* member, SaveGame& save) const override;
    // A light read whole is added to the scene; 255 when there is none or
    // the image ends early.
    void Load(void* member, SaveGame& save) const override;
    static const SceneLightSerializer& Instance();
};

}  // namespace vk2::ai
