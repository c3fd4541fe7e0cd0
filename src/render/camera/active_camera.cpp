/*
 * Holds three unowned camera pointers, null until published; publishing the active camera also
 * replaces the view camera, while the second view's pointer is set separately.
 */
#include "render/camera/active_camera.h"

namespace vk2::rend {

namespace {
Camera* g_activeCamera = nullptr;
Camera* g_viewCamera = nullptr;
Camera* g_secondViewCamera = nullptr;
}  // namespace

Camera* GetActiveCamera() { return g_activeCamera; }
Camera* GetViewCamera() { return g_viewCamera; }

void PublishActiveCamera(Camera* camera) {
    g_activeCamera = camera;
    g_viewCamera = camera;
}

Camera* GetSecondViewCamera() { return g_secondViewCamera; }
void PublishSecondViewCamera(Camera* camera) { g_secondViewCamera = camera; }

}  // namespace vk2::rend
