/*
 * Wires the widget library into the UI core with one function, which first registers the factory
 * for the resource store and then installs the class records in turn, from resources, sounds and
 * cursors through frames, layers, drawers, controls and lists to effects and animations.
 */
#include "ui/widgets/ui_widgets.h"

#include "ui/manager/ui_resources.h"
#include "ui/widgets/animation/ui_animation.h"
#include "ui/widgets/controls/ui_controls.h"
#include "ui/widgets/cursor/ui_cursor.h"
#include "ui/widgets/drawing/ui_drawer.h"
#include "ui/widgets/effects/ui_effect.h"
#include "ui/widgets/frames/border_frame.h"
#include "ui/widgets/layers/ui_layers.h"
#include "ui/widgets/lists/list_widgets.h"
#include "ui/widgets/resources/ui_resource_kinds.h"
#include "ui/widgets/resources/ui_resource_store.h"
#include "ui/widgets/sound/ui_sound_cue.h"

namespace vk2 {

void RegisterUiWidgets() {
    SetUiResourceManagerFactory(CreateUiResourceStore);
    InstallUiResourceClassRecords();
    InstallUiSoundClass();
    InstallCursorClass();
    InstallFrameClasses();
    InstallLayerClasses();
    InstallUiDrawerClass();
    InstallControlClasses();
    InstallListWidgetClasses();
    InstallEffectClasses();
    InstallAnimationClass();
}

}  // namespace vk2
