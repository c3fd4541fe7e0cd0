/*
 * Saves a light by its description rather than its index and registers it again on load, so the
 * member may hold a different index afterwards. Save and Load share a presence byte and a fixed
 * field order.
 */
#include "entity/scene_light_serializer.h"

#include <cstdint>

#include "entity/save_game.h"
#include "world/drawing/scene_lights.h"

namespace vk2::ai {

void SceneLightSerializer::Save(void* member, SaveGame& save) const {
    const uint8_t index = *static_cast<uint8_t*>(member);
    if (index == rend::kNoLight || !rend::Scene::GetLight(index)) {
        save.WriteByte(0);
        return;
    }
    const rend::LightDesc d = rend::Scene::GetLightDesc(index);
    save.WriteByte(1);
    save.WriteVec3(d.position);
    save.WriteFloat(d.innerRadius);
    save.WriteFloat(d.outerRadius);
    save.WriteUInt(d.diffuseColor);
    save.WriteUInt(d.specularColor);
    save.WriteFloat(d.intensity);
}

void SceneLightSerializer::Load(void* member, SaveGame& save) const {
    uint8_t& index = *static_cast<uint8_t*>(member);
    // Set before anything is read, so each early return leaves the member without a light.
    index = rend::kNoLight;
    uint8_t present = 0;
    if (!save.ReadByte(present) || present == 0) return;
    rend::LightDesc d;
    // Checked up front so that a cut description is not partly consumed.
    if (save.Remaining() < sizeof d) return;
    const bool ok = save.ReadVec3(d.position) && save.ReadFloat(d.innerRadius) && save.ReadFloat(d.outerRadius) &&
                    save.ReadUInt(d.diffuseColor) && save.ReadUInt(d.specularColor) && save.ReadFloat(d.intensity);
    if (ok) index = rend::Scene::AddLight(d);
}

const SceneLightSerializer& SceneLightSerializer::Instance() {
    static const SceneLightSerializer s;
    return s;
}

}  // namespace vk2::ai
