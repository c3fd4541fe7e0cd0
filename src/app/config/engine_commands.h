#pragma once
// Engine-level console commands: cfg_forceSave, cfg_forceSaveNonDefaults,
// testCrash, r_reloadLandSurfaces and quit.

namespace vk2 {

// Bus message sent before the main thread uses the render device outside
// the frame.
constexpr int kMsgDeviceSync = 125;

void RegisterEngineCommands();

// The landscape's surface reload, installed by the world when a landscape
// with a surface description is loaded (null removes it). r_reloadLandSurfaces
// calls it after the device sync.
using LandSurfaceReloader = void (*)();
void SetLandSurfaceReloader(LandSurfaceReloader reloader);

}  // namespace vk2
