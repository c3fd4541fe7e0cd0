#include "render/camera/active_camera.h"

namespace vk2::rend {

namespace {
Camera* g_active = nullptr;
}

Camera* GetActiveCamera() { return g_active; }
void SetActiveCamera(Camera* camera) { g_active = camera; }

}  // namespace vk2::rend
