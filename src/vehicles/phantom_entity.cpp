// PhantomEntity: an animated entity whose draws go to its UI object's
// sub-queue of the render queue, so that a window shows it.
#include "render/queue/render_queue.h"
#include "script/script_dict.h"
#include "vehicles/race_entities.h"

namespace vk2::ai {

ClassInfo* PhantomEntity::s_record = nullptr;

PhantomEntity* PhantomEntity::Cast(BaseEntity* e) {
    return e && s_record && e->IsKindOf(*s_record) ? static_cast<PhantomEntity*>(e) : nullptr;
}

PhantomEntity::PhantomEntity() {
    if (s_record) SetClassInfo(s_record);
    // A UI object shows it wherever the camera looks.
    SetFlag(EntityFlags::kAlwaysVisible, true);
}

void PhantomEntity::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    SetAlwaysVisible(true);
    if (!def.IsValid()) return;
    bool wrap = false;
    if (def.GetBool("wrap_world_transform", wrap)) m_wrapWorldTransform = wrap;
    def.GetInt("uiObjectIdx", uiObjectIndex);
}

void PhantomEntity::PrepareRender() {
    // The queue's offset is the sub-queue every draw lands in.
    rend::RenderQueueCubeFaceOffset() = uint32_t(uiObjectIndex);
    BaseEntity::PrepareRender();
    rend::RenderQueueCubeFaceOffset() = 0;
}

}  // namespace vk2::ai
