#pragma once
// The application's own script natives: the animated cameras' times and the
// language of the texts.
#include "script/native_args.h"

namespace vk2 {

class ScriptServer;

// GetCameraAnimationLeftTime, GetCameraAnimationFullTime, SetLanguage and
// GetLanguage with their signature and description texts; a name already
// registered stays as it was.
void RegisterGameNatives(ScriptServer& server);

}  // namespace vk2
