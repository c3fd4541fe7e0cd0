/*
 * Fills the class records of TriggerHurt and BaseClip together; the TriggerHurt constructor calls
 * this when its own record is still null.
 */
#include "entity/entity_classes.h"
#include "level/clip.h"
#include "level/hurt_trigger.h"
#include "level/level_register.h"

namespace vk2::ai {

void RegisterHurtClipClasses() {
    TriggerHurt::s_record =
        FillEntityClassRecord("TriggerHurt", sizeof(TriggerHurt), &CreateClassInstance<TriggerHurt>, nullptr);
    BaseClip::s_record = FillEntityClassRecord("BaseClip", sizeof(BaseClip), &CreateClassInstance<BaseClip>, nullptr);
}

}  // namespace vk2::ai
